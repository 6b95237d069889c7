// The impact X-ray and the ghost in the real game scene: the trace of a full strike holds what its
// "points" events say, the X-ray draws it over the level framed in its part of the screen and
// gives the view back on closing, and the level's best attempt is kept, shown as a ghost in the
// next attempt and compared with.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Events.h"
#include "engine/render/Camera.h"
#include "engine/render/Lines.h"
#include "game/flow/LevelData.h"
#include "game/flow/NewBar.h"
#include "game/flow/TaskUtil.h"
#include "game/hazards/HitKind.h"
#include "game/scoring/AttemptTrace.h"
#include "game/presentation/Parallax.h"
#include "game/screens/UIXRay.h"

#include "GameFixture.h"

using namespace engine;

namespace {

class XRay : public GameSceneTest<> {
 protected:
  struct Points {
    int part = -1, points = 0;
    std::string by;
  };
  void OnEvent(std::string_view type, const EventField* f, size_t n) override {
    if (type == "points") {
      Points p;
      for (size_t i = 0; i < n; ++i) {
        if (f[i].key == "part") p.part = static_cast<int>(f[i].i);
        if (f[i].key == "points") p.points = static_cast<int>(f[i].i);
        if (f[i].key == "by") p.by = std::string(f[i].s);
      }
      points.push_back(p);
    }
    if (type == "xray")
      for (size_t i = 0; i < n; ++i)
        if (f[i].key == "action") xray.emplace_back(f[i].s);
    if (type == "result") ++results;
  }
  // A strike at the bar's top, then frames until the result screen opens.
  void FullStrike() {
    NewBar* bar = pcm->newBar.get();
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 600 && !(bar->IsSwinging() && bar->GetRatio() >= 0.95f); ++i) Frames(1);
    ASSERT_GE(bar->GetRatio(), 0.95f) << "the bar never swung high";
    pcm->OnFinishPress();
    for (int i = 0; i < 60 * 60 && results == 0; ++i) Frames(1);
    ASSERT_EQ(results, 1) << "no result screen within a minute";
  }
  static int ActiveChildren(Transform* t) {
    int n = 0;
    for (int i = 0; i < t->childCount(); ++i) n += t->GetChild(i)->gameObject()->activeSelf();
    return n;
  }

  std::vector<Points> points;
  std::vector<std::string> xray;
  int results = 0;
};

TEST_F(XRay, TheTraceHoldsWhatThePointsEventsSay) {
  FullStrike();
  const AttemptTrace& t = AttemptTrace::Last();
  ASSERT_FALSE(points.empty());
  ASSERT_EQ(t.hits.size(), points.size());
  std::array<int, AttemptTrace::kParts> byPart{};
  std::map<std::string, int> byKind;
  int sum = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const Points& p = points[i];
    ASSERT_TRUE(p.part >= 0 && p.part < AttemptTrace::kParts);
    byPart[static_cast<size_t>(p.part)] += p.points;
    byKind[p.by] += p.points;
    sum += p.points;
    EXPECT_EQ(t.hits[i].part, p.part);
    EXPECT_EQ(t.hits[i].points, p.points);
    EXPECT_EQ(HitByName(t.hits[i].by), p.by);
  }
  EXPECT_EQ(t.byPart, byPart);
  for (int k = 0; k < AttemptTrace::kKinds; ++k)
    EXPECT_EQ(t.byKind[static_cast<size_t>(k)], byKind[HitByName(static_cast<HitBy>(k))]) << HitByName(static_cast<HitBy>(k));
  EXPECT_EQ(t.score, sum);
  // The path runs from the stand along the flight to where the body came to rest.
  ASSERT_GE(t.path.size(), 20u);
  EXPECT_GT(t.path.back().x - t.path.front().x, 20.f);
}

TEST_F(XRay, DrawsTheFlightOverTheLevelInItsFrameAndGivesTheViewBack) {
  FullStrike();
  const AttemptTrace& t = AttemptTrace::Last();
  UIXRay* x = Object::FindObjectOfType<UIXRay>(true);
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(x->btnXRay->activeSelf());
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  const Vec3 camAt = cam->transform().position();
  const float camSize = cam->orthographicSize;
  // The level's sky (the backdrop that stays behind the whole view) and where it stands.
  struct Sky {
    Parallax* layer;
    Vec3 position, scale;
  };
  std::vector<Sky> skies;
  for (Parallax* p : Object::FindObjectsOfType<Parallax>())
    if (p->factor.x == 1 && p->factor.y == 1) skies.push_back({p, p->transform().position(), p->transform().localScale()});
  ASSERT_FALSE(skies.empty());

  x->ClickOpen();
  Frames(1);
  // Zoomed out past the flight's widest view, the sky (which covered the flight's view) still
  // lies behind all of it: centred on the view and grown at least as much as the view.
  ASSERT_GT(cam->orthographicSize, camSize);
  for (const Sky& s : skies) {
    EXPECT_LT(Vec2::Distance(s.layer->transform().position().xy(), cam->transform().position().xy()), 1e-3f);
    EXPECT_GE(s.layer->transform().localScale().x / s.scale.x, cam->orthographicSize / camSize);
    EXPECT_GE(s.layer->transform().localScale().y / s.scale.y, cam->orthographicSize / camSize);
  }
  EXPECT_TRUE(x->view->activeSelf());
  for (auto& h : x->hide) EXPECT_FALSE(h->activeSelf());
  GameObject* w = x->world.get();
  ASSERT_TRUE(w && w->activeInHierarchy());
  auto* path = w->transform.Find("Path")->gameObject()->GetComponent<LineRenderer>();
  EXPECT_EQ(path->positionCount(), static_cast<int>(t.path.size()));
  // A marker on each scoring contact (as many as there are markers), each at one of them.
  Transform* markers = w->transform.Find("Markers");
  EXPECT_EQ(ActiveChildren(markers), std::min<int>(static_cast<int>(t.hits.size()), markers->childCount()));
  for (int i = 0; i < markers->childCount(); ++i) {
    GameObject* m = markers->GetChild(i)->gameObject();
    if (!m->activeSelf()) continue;
    Vec2 p = m->transform.position().xy();
    bool onHit = false;
    for (const auto& h : t.hits) onHit |= Vec2::Distance(h.pos, p) < 1e-3f;
    EXPECT_TRUE(onHit) << "marker " << i << " is on no hit";
  }
  EXPECT_EQ(ActiveChildren(w->transform.Find("Tears")), static_cast<int>(t.tears.size()));
  // The table: one row per kind that scored, their points adding up to the score.
  int kinds = 0, tableSum = 0;
  for (int k = 0; k < AttemptTrace::kKinds; ++k) kinds += t.byKind[static_cast<size_t>(k)] > 0;
  int shown = 0;
  for (auto& r : x->kindRows)
    if (r->activeSelf()) {
      ++shown;
      tableSum += std::stoi(r->transform.Find("Points")->gameObject()->GetComponent<Text>()->text);
    }
  EXPECT_EQ(shown, kinds);
  EXPECT_EQ(tableSum, t.score);
  // Every point of the path lies in the frame left of the table, below the top strip.
  const float l = x->frame[0] / 1920, top = x->frame[1] / 1080, r = x->frame[2] / 1920, bot = x->frame[3] / 1080;
  for (Vec2 p : t.path) {
    Vec3 v = cam->WorldToViewportPoint({p.x, p.y, 0});
    EXPECT_TRUE(v.x >= l && v.x <= r && v.y >= 1 - bot && v.y <= 1 - top) << p.x << ", " << p.y << " at " << v.x << ", " << v.y;
  }

  x->ClickClose();
  Frames(1);
  EXPECT_FALSE(x->view->activeSelf());
  EXPECT_FALSE(w->activeSelf());
  for (auto& h : x->hide) EXPECT_TRUE(h->activeSelf());
  EXPECT_FLOAT_EQ(cam->orthographicSize, camSize);
  EXPECT_LT((cam->transform().position() - camAt).magnitude(), 1e-4f);
  for (const Sky& s : skies) {
    EXPECT_EQ(s.layer->transform().position(), s.position);
    EXPECT_EQ(s.layer->transform().localScale(), s.scale);
    EXPECT_TRUE(s.layer->enabled()) << "the sky follows the camera again";
  }
  EXPECT_EQ(xray, (std::vector<std::string>{"open", "close"}));
}

// A best stored for the level before the scene: its ghost shows from the bar's start, and an
// attempt that beats it takes its place while the X-ray compares with the one it beat.
class Ghost : public XRay {
 protected:
  void BeforeScene() override {
    stored = {{-40, 1}, {-20, 6}, {0, 9}, {20, 4}, {40, 0}};
    TaskUtil::SetInt("BestScore_0", 3);
    TaskUtil::SetString("BestPath_0", AttemptTrace::PathText(stored));
    TaskUtil::SetString("BestCode_0", "old");
  }
  std::vector<Vec2> stored;
};

TEST_F(Ghost, ShowsTheBestPathInTheNextAttemptAndABetterAttemptReplacesIt) {
  ASSERT_EQ(LevelData::CurLevel(), 0);
  GhostPath* g = Object::FindObjectOfType<GhostPath>(true);
  ASSERT_NE(g, nullptr);
  NewBar* bar = pcm->newBar.get();
  for (int i = 0; i < 600 && !bar->IsSwinging(); ++i) Frames(1);
  Frames(2);
  ASSERT_TRUE(g->shown());
  ASSERT_EQ(g->line->positionCount(), static_cast<int>(stored.size()));
  for (int i = 0; i < g->line->positionCount(); ++i)
    EXPECT_LT(Vec2::Distance(g->line->GetPosition(i).xy(), stored[static_cast<size_t>(i)]), 0.051f);

  FullStrike();
  Frames(1);
  EXPECT_FALSE(g->shown()) << "the ghost stays for the attempt only";
  const AttemptTrace& t = AttemptTrace::Last();
  ASSERT_GT(t.score, 3);
  EXPECT_EQ(BestRun::Compared().score, 3);
  BestRun now = BestRun::Load(0);
  EXPECT_EQ(now.score, t.score);
  EXPECT_NE(now.code, "old");
  EXPECT_FALSE(now.code.empty());
  ASSERT_GE(now.path.size(), 2u);
  EXPECT_LT(Vec2::Distance(now.path.front(), t.path.front()), 0.051f);
  EXPECT_LT(Vec2::Distance(now.path.back(), t.path.back()), 0.051f);
}

TEST(AttemptTracePath, TextRoundTripsAndDamagedTextReadsAsNoPath) {
  std::vector<Vec2> long_path;
  for (int i = 0; i < 1000; ++i) long_path.push_back({i * 0.1f, std::sin(i * 0.01f) * 5});
  std::vector<Vec2> back;
  ASSERT_TRUE(AttemptTrace::ParsePathText(AttemptTrace::PathText(long_path, 160), back));
  ASSERT_EQ(back.size(), 160u);
  EXPECT_LT(Vec2::Distance(back.front(), long_path.front()), 0.051f);
  EXPECT_LT(Vec2::Distance(back.back(), long_path.back()), 0.051f);
  for (const char* bad : {"", "1", "1,", ",1", "1,2;3", "1;2", "nan,1", "1,inf", "1e9,0", "1,2;a,b", "1,2 ;3,4"})
    EXPECT_FALSE(AttemptTrace::ParsePathText(bad, back) && !back.empty()) << '"' << bad << '"';
  EXPECT_TRUE(back.empty());
}

}  // namespace
