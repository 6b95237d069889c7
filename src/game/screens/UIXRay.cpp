/*
 * Draws the last attempt over the level with tables of its points, and keeps each level's best
 * run. BestRun::OnAttemptEnd loads the stored best into shared state before it may replace it, so
 * the view compares against the earlier best. UIXRay::ClickOpen hides the panels, fills the
 * tables, frames the camera and draws; Restore undoes this on closing or disabling. GhostPath
 * shows the stored best path during an attempt and reloads it when the level or BestRun's version
 * changes.
 */
#include "game/screens/UIXRay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/core/Events.h"
#include "engine/render/Camera.h"
#include "engine/render/Lines.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelData.h"
#include "game/flow/RunRecorder.h"
#include "game/flow/TaskUtil.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/Parallax.h"
#include "game/presentation/SoundScript.h"
#include "game/scoring/AttemptTrace.h"

using namespace engine;

// ------------------------------------------------------------------------------------- the best

namespace {

// Level 12 keeps its best under BestScore_12, BestCode_12 and BestPath_12.
std::string Key(const char* what, int level) { return std::string(what) + std::to_string(level); }

// compared is the best as it stood before the last ended attempt; version rises with each new best
// saved in this run.
struct BestState {
  BestRun compared;
  int version = 0;
};
BestState& B() {
  static BestState b;
  return b;
}

// These helpers accept a null object or an absent child, so a row without one of its labels is
// filled as far as it goes.
Transform* Child(GameObject* g, const char* name) { return g ? g->transform.Find(name) : nullptr; }
template <class T>
T* ChildComponent(GameObject* g, const char* name) {
  Transform* t = Child(g, name);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}
void SetText(GameObject* row, const char* name, const std::string& s) {
  if (auto* t = ChildComponent<Text>(row, name)) t->text = s;
}

}  // namespace

BestRun BestRun::Load(int level) {
  BestRun b;
  b.score = TaskUtil::GetInt(Key("BestScore_", level), 0);
  b.code = TaskUtil::GetString(Key("BestCode_", level), "");
  // A damaged path reads as no best at all rather than a wrong line.
  if (b.score <= 0 || !AttemptTrace::ParsePathText(TaskUtil::GetString(Key("BestPath_", level), ""), b.path)) {
    b.score = 0;
    b.path.clear();
  }
  return b;
}

void BestRun::OnAttemptEnd(const std::string& code) {
  const AttemptTrace& t = AttemptTrace::Last();
  // A trace without a level leaves the earlier comparison as it was.
  if (t.level < 0) return;
  BestState& s = B();
  // Must come before the writes below, or a new best would be compared with itself.
  s.compared = Load(t.level);
  // A replay plays the viewer's saved game in a scratch copy: it sets no best.
  if (RunReplay::active() || t.score <= s.compared.score || t.path.size() < 2) return;
  TaskUtil::SetString(Key("BestPath_", t.level), AttemptTrace::PathText(t.path));
  TaskUtil::SetString(Key("BestCode_", t.level), code);
  TaskUtil::SetInt(Key("BestScore_", t.level), t.score);
  // Tells GhostPath that the path it loaded is out of date, even on the same level.
  ++s.version;
}

const BestRun& BestRun::Compared() { return B().compared; }
int BestRun::version() { return B().version; }

// ------------------------------------------------------------------------------------- the view

const char* UIXRay::KindName(int kind) {
  // Indexed by the kind's number, so the order must match AttemptTrace's kinds. A kind added there
  // without a name here would leave a null entry at the end.
  static const char* const kNames[AttemptTrace::kKinds] = {
      "Ground", "Obstacle", "Saw",    "Fan",   "Block",  "Bumper", "Pull",    "Wind",
      "Arrow",  "Rocket",   "Bullet", "Shard", "Pusher", "Vehicle", "Ultimate"};
  return kind >= 0 && kind < AttemptTrace::kKinds ? kNames[kind] : "?";
}

void UIXRay::OnEnable() {
  // Each result screen opens on its panels; the control shows when there is a flight to see.
  _open = false;
  view->SetActive(false);
  if (auto* w = world.get()) w->SetActive(false);
  btnXRay->SetActive(AttemptTrace::Last().path.size() >= 2);
}

// Leaving the result screen with the view open must also give back the camera, the sky layers and
// the panels.
void UIXRay::OnDisable() {
  if (_open) {
    Restore();
    EventLog::Emit("xray", {{"action", "close"}});
  }
  _open = false;
}

void UIXRay::ClickOpen() {
  if (_open || AttemptTrace::Last().path.size() < 2) return;
  if (auto* s = SoundScript::Instance) s->Click();
  _open = true;
  for (auto& h : hide)
    if (auto* g = h.get()) g->SetActive(false);
  if (auto* d = dim.get()) {
    // The colour is saved before its alpha is cleared, because Restore puts back the whole colour.
    _dimColor = d->color;
    d->color.a = 0.f;
  }
  view->SetActive(true);
  Fill();
  // Frame must run before Draw, which uses the camera position and _viewScale that Frame sets.
  Frame();
  Draw();
  EventLog::Emit("xray", {{"action", "open"}});
}

void UIXRay::ClickClose() {
  if (!_open) return;
  if (auto* s = SoundScript::Instance) s->Click();
  Restore();
  _open = false;
  EventLog::Emit("xray", {{"action", "close"}});
}

// Puts back what ClickOpen and Frame changed. Callers check _open first, since the saved values
// mean something just while the view is open.
void UIXRay::Restore() {
  view->SetActive(false);
  if (auto* w = world.get()) w->SetActive(false);
  for (auto& h : hide)
    if (auto* g = h.get()) g->SetActive(true);
  if (auto* d = dim.get()) d->color = _dimColor;
  // _camSize above 0 means Frame saved a camera state; it is reset to 0 below so that an old state
  // is not applied again.
  if (Camera* cam = Camera::main(); cam && _camSize > 0) {
    cam->transform().SetPosition(_camPos);
    cam->orthographicSize = _camSize;
  }
  if (auto* cc = CameraControl::Instance) cc->SetEnabled(_camControl);
  for (const Stretched& st : _stretched)
    if (Parallax* layer = st.layer.get()) {
      layer->transform().SetPosition(st.position);
      layer->transform().SetLocalScale(st.scale);
      layer->SetEnabled(st.enabled);
    }
  _stretched.clear();
  _camSize = 0;
}

// The tables: kinds of hit and body parts that scored, most points first; parts that tore off.
void UIXRay::Fill() {
  const AttemptTrace& t = AttemptTrace::Last();
  const BestRun& best = BestRun::Compared();
  char buf[160];
  std::snprintf(buf, sizeof buf, "SCORE %d   ·   %d HITS   ·   %d TORN OFF", t.score, static_cast<int>(t.hits.size()),
                static_cast<int>(t.tears.size()));
  textSummary->text = buf;
  if (auto* b = textBest.get()) {
    if (best.exists() && !RunReplay::active()) {
      int d = t.score - best.score;
      // The sign of a gain is added by hand, as %d prints none: 1500 against 1200 reads (+300),
      // 1200 against 1500 reads (-300).
      std::snprintf(buf, sizeof buf, "BEST BEFORE: %d   (%s%d)", best.score, d >= 0 ? "+" : "", d);
      b->text = buf;
    } else {
      b->text = "FIRST SCORE ON THIS LEVEL";
    }
  }

  // The first nk entries list the kinds that scored, and just those are sorted. The stable sort
  // keeps equal kinds in their numeric order.
  std::array<int, AttemptTrace::kKinds> kinds{};
  int nk = 0;
  for (int k = 0; k < AttemptTrace::kKinds; ++k)
    if (t.byKind[static_cast<size_t>(k)] > 0) kinds[static_cast<size_t>(nk++)] = k;
  std::stable_sort(kinds.begin(), kinds.begin() + nk,
                   [&](int a, int b) { return t.byKind[static_cast<size_t>(a)] > t.byKind[static_cast<size_t>(b)]; });
  // Rows past the last scoring kind are hidden; with more kinds than rows, those with the fewest
  // points are left out.
  for (size_t i = 0; i < kindRows.size(); ++i) {
    GameObject* row = kindRows[i].get();
    if (!row) continue;
    bool on = static_cast<int>(i) < nk;
    row->SetActive(on);
    if (!on) continue;
    int k = kinds[i];
    SetText(row, "Name", KindName(k));
    SetText(row, "Points", std::to_string(t.byKind[static_cast<size_t>(k)]));
    if (auto* sw = ChildComponent<Image>(row, "Swatch"))
      sw->color = k < static_cast<int>(kindColors.size()) ? kindColors[static_cast<size_t>(k)] : Color::white();
  }

  // A part that tore off is listed even when it scored nothing, so the tears are gathered before
  // the rows are chosen.
  std::array<bool, AttemptTrace::kParts> torn{};
  for (const auto& tear : t.tears)
    if (tear.part >= 0 && tear.part < AttemptTrace::kParts) torn[static_cast<size_t>(tear.part)] = true;
  std::array<int, AttemptTrace::kParts> parts{};
  int np = 0;
  for (int p = 0; p < AttemptTrace::kParts; ++p)
    if (t.byPart[static_cast<size_t>(p)] > 0 || torn[static_cast<size_t>(p)]) parts[static_cast<size_t>(np++)] = p;
  std::stable_sort(parts.begin(), parts.begin() + np,
                   [&](int a, int b) { return t.byPart[static_cast<size_t>(a)] > t.byPart[static_cast<size_t>(b)]; });
  for (size_t i = 0; i < partRows.size(); ++i) {
    GameObject* row = partRows[i].get();
    if (!row) continue;
    bool on = static_cast<int>(i) < np;
    row->SetActive(on);
    if (!on) continue;
    int p = parts[i];
    SetText(row, "Name", AttemptTrace::PartName(p));
    SetText(row, "Points", std::to_string(t.byPart[static_cast<size_t>(p)]));
    if (Transform* tr = Child(row, "Torn")) tr->gameObject()->SetActive(torn[static_cast<size_t>(p)]);
  }
}

// Over the level: the path, the best before it, a marker per scoring contact (the biggest on top)
// and a cross per torn-off part.
void UIXRay::Draw() {
  GameObject* w = world.get();
  if (!w) return;
  w->SetActive(true);
  const AttemptTrace& t = AttemptTrace::Last();
  // Lines and markers keep their size on the screen however far the view is zoomed out.
  if (Transform* film = Child(w, "Film"))
    if (Camera* cam = Camera::main()) {
      Vec3 c = cam->transform().position();
      film->SetPosition({c.x, c.y, 0});
      // An orthographic view is twice its size high, and that times the aspect wide; 2.2 in place
      // of 2 leaves a tenth to spare.
      film->SetLocalScale({2.2f * cam->orthographicSize * cam->aspect(), 2.2f * cam->orthographicSize, 1});
    }
  if (auto* bl = ChildComponent<LineRenderer>(w, "Best")) bl->widthMultiplier = _viewScale;
  if (auto* line = ChildComponent<LineRenderer>(w, "Path")) {
    line->widthMultiplier = _viewScale;
    line->SetPositionCount(static_cast<int>(t.path.size()));
    for (size_t i = 0; i < t.path.size(); ++i) line->SetPosition(static_cast<int>(i), {t.path[i].x, t.path[i].y, 0});
  }
  const BestRun& best = BestRun::Compared();
  // A replay is not compared with a best, so the best line and its legend are hidden then.
  const bool compared = best.exists() && !RunReplay::active();
  for (auto& g : bestLegend)
    if (auto* o = g.get()) o->SetActive(compared);
  if (Transform* bt = Child(w, "Best")) {
    bool on = compared;
    bt->gameObject()->SetActive(on);
    if (auto* line = bt->gameObject()->GetComponent<LineRenderer>(); line && on) {
      line->SetPositionCount(static_cast<int>(best.path.size()));
      for (size_t i = 0; i < best.path.size(); ++i)
        line->SetPosition(static_cast<int>(i), {best.path[i].x, best.path[i].y, 0});
    }
  }
  // The biggest hits are drawn last, on top; with more hits than markers the smallest go.
  std::array<int, AttemptTrace::kMaxHits> order{};
  const int n = static_cast<int>(t.hits.size());
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.begin() + n,
                   [&](int a, int b) { return t.hits[static_cast<size_t>(a)].points > t.hits[static_cast<size_t>(b)].points; });
  if (Transform* markers = Child(w, "Markers")) {
    const int slots = markers->childCount();
    const int shown = std::min(n, slots);
    for (int i = 0; i < slots; ++i) {
      GameObject* m = markers->GetChild(i)->gameObject();
      bool on = i < shown;
      m->SetActive(on);
      if (!on) continue;
      // Reads the sorted list backwards. With 5 hits and 3 markers, marker 0 takes order[2], the
      // third biggest, marker 2 takes order[0], the biggest, and the two smallest are not drawn.
      const AttemptTrace::Hit& h = t.hits[static_cast<size_t>(order[static_cast<size_t>(shown - 1 - i)])];
      // The square root makes a marker's area, not its width, follow the points: four times the
      // points doubles the scale, up to markerMax. The floor of 1 keeps the root valid for zero or
      // negative points.
      float s = _viewScale * std::min(markerMax, markerScale * std::sqrt(static_cast<float>(std::max(1, h.points))));
      m->transform.SetPosition({h.pos.x, h.pos.y, 0});
      m->transform.SetLocalScale({s, s, 1});
      if (auto* sr = m->GetComponent<SpriteRenderer>()) {
        int k = static_cast<int>(h.by);
        sr->color = k < static_cast<int>(kindColors.size()) ? kindColors[static_cast<size_t>(k)] : Color::white();
        // Later markers hold bigger hits, so the rising order puts those on top.
        sr->sortingOrder = 10 + i;
      }
    }
  }
  // Tears beyond the number of crosses placed in the scene are not marked.
  if (Transform* tears = Child(w, "Tears")) {
    for (int i = 0; i < tears->childCount(); ++i) {
      GameObject* m = tears->GetChild(i)->gameObject();
      bool on = i < static_cast<int>(t.tears.size());
      m->SetActive(on);
      if (!on) continue;
      m->transform.SetPosition({t.tears[static_cast<size_t>(i)].pos.x, t.tears[static_cast<size_t>(i)].pos.y, 0});
      m->transform.SetLocalScale({_viewScale, _viewScale, 1});
    }
  }
}

// The camera frames the whole flight (and the best) in the left part of the screen.
void UIXRay::Frame() {
  Camera* cam = Camera::main();
  if (!cam) return;
  const AttemptTrace& t = AttemptTrace::Last();
  // Needs a path that is not empty; ClickOpen has checked for at least two points.
  Vec2 lo = t.path.front(), hi = t.path.front();
  auto grow = [&](Vec2 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  };
  for (Vec2 p : t.path) grow(p);
  for (const auto& h : t.hits) grow(h.pos);
  const BestRun& best = BestRun::Compared();
  if (best.exists() && !RunReplay::active())
    for (Vec2 p : best.path) grow(p);
  const float pad = 3.f;
  lo = lo - Vec2{pad, pad};
  hi = hi + Vec2{pad, pad};
  if (auto* cc = CameraControl::Instance) {
    // The state is saved for Restore, then the control is switched off so that it does not move
    // the camera away from this view.
    _camControl = cc->enabled();
    cc->SetEnabled(false);
  }
  _camPos = cam->transform().position();
  _camSize = cam->orthographicSize;
  // The frame is given in pixels of a 1920 by 1080 canvas, y down, and becomes fractions of the
  // screen; a missing entry falls back to the screen's edge.
  const float l = frame.size() > 0 ? frame[0] / 1920.f : 0.f, top = frame.size() > 1 ? frame[1] / 1080.f : 0.f;
  const float r = frame.size() > 2 ? frame[2] / 1920.f : 1.f, bot = frame.size() > 3 ? frame[3] / 1080.f : 1.f;
  // The floor of a tenth keeps the divisions below from blowing up on a very narrow frame.
  const float wf = std::max(0.1f, r - l), hf = std::max(0.1f, bot - top);
  const float aspect = cam->aspect();
  // The larger need of width and height wins, and never under 8, so a short flight is not
  // magnified too far. At aspect 16:9, a box 60 by 20 in a frame 0.625 wide and of full height
  // needs 27 for its width and 10 for its height, so size is 27.
  float size = std::max({(hi.x - lo.x) / (2 * aspect * wf), (hi.y - lo.y) / (2 * hf), 8.f});
  Vec2 c = (lo + hi) * 0.5f;
  // The frame's middle, in the viewport's terms (y up).
  float fx = (l + r) / 2, fy = 1 - (top + bot) / 2;
  Vec3 p = cam->transform().position();
  // Shifts the camera so that the box's middle lands on the frame's middle. In the same example fx
  // is 0.3125 and the view 96 units wide, so the camera goes 18 units right of the box's middle
  // and the flight appears on the left.
  p.x = c.x - (fx - 0.5f) * 2 * size * aspect;
  p.y = c.y - (fy - 0.5f) * 2 * size;
  cam->transform().SetPosition(p);
  cam->orthographicSize = size;
  // Grows with the zoom, so Draw can multiply widths and scales by it to cancel the zoom.
  _viewScale = size / kRestSize;
  // The sky covers the widest flight view around the game's camera, which stays where it was:
  // it is put round this view and grown with the zoom (with room to spare).
  _stretched.clear();
  // With the game's view at 10 and this one at 27 the stretch is 3.24; zooming in never takes it
  // under 1.2. The 0.01 guards against dividing by zero.
  const float stretch = 1.2f * std::max(1.f, size / std::max(_camSize, 0.01f));
  for (Parallax* layer : Object::FindObjectsOfType<Parallax>()) {
    // Layers with any other factor are left where they are.
    if (layer->factor.x != 1 || layer->factor.y != 1) continue;
    Transform& tr = layer->transform();
    // Recorded before the layer is disabled, moved and scaled, or Restore would bring back the
    // changed values.
    _stretched.push_back({layer->ref<Parallax>(), tr.position(), tr.localScale(), layer->enabled()});
    layer->SetEnabled(false);
    tr.SetPosition({p.x, p.y, tr.position().z});
    Vec3 s = tr.localScale();
    tr.SetLocalScale({s.x * stretch, s.y * stretch, s.z});
  }
}

// ------------------------------------------------------------------------------------- the ghost

void GhostPath::Awake() {
  // Room is made up front so that setting up to that many positions later need not allocate.
  if (auto* l = line.get()) l->positions.reserve(static_cast<size_t>(std::max(2, points)));
}

bool GhostPath::shown() const { return line && line->gameObject()->activeSelf(); }

void GhostPath::Update() {
  LineRenderer* l = line.get();
  if (!l) return;
  // From the bar's start to the attempt's end (a replay shows the flight as it was, alone).
  const bool attempt = !RunReplay::active() && RunRecorder::Frame() > 0 && (BadLogic::playing || RunRecorder::Code().empty());
  // True just for the frame in which the attempt starts, so a best saved at the end of one attempt
  // is picked up at the start of the next.
  const bool begins = attempt && !_inAttempt;
  _inAttempt = attempt;
  // The level's best is read as its attempt begins (in flight nothing is read or made).
  if (begins && (LevelData::CurLevel() != _level || BestRun::version() != _version)) {
    const int level = LevelData::CurLevel();
    _level = level;
    _version = BestRun::version();
    BestRun best = BestRun::Load(level);
    // A path longer than points is cut to its first part; without a best the count is 0 and the
    // line stays hidden.
    l->SetPositionCount(best.exists() ? static_cast<int>(std::min(best.path.size(), static_cast<size_t>(points))) : 0);
    for (int i = 0; i < l->positionCount(); ++i)
      l->SetPosition(i, {best.path[static_cast<size_t>(i)].x, best.path[static_cast<size_t>(i)].y, 0});
  }
  // One point makes no line, so at least two are needed to show it.
  bool on = attempt && l->positionCount() >= 2;
  if (l->gameObject()->activeSelf() != on) l->gameObject()->SetActive(on);
}

FB_REGISTER_COMPONENT(UIXRay) {
  t.Field("view", &UIXRay::view);
  t.Field("hide", &UIXRay::hide);
  t.Field("dim", &UIXRay::dim);
  t.Field("btnXRay", &UIXRay::btnXRay);
  t.Field("world", &UIXRay::world);
  t.Field("textSummary", &UIXRay::textSummary);
  t.Field("textBest", &UIXRay::textBest);
  t.Field("bestLegend", &UIXRay::bestLegend);
  t.Field("kindRows", &UIXRay::kindRows);
  t.Field("partRows", &UIXRay::partRows);
  t.Field("kindColors", &UIXRay::kindColors);
  t.Field("markerScale", &UIXRay::markerScale);
  t.Field("markerMax", &UIXRay::markerMax);
  t.Field("frame", &UIXRay::frame);
  for (const char* f : {"view", "btnXRay", "textSummary", "kindRows", "partRows"}) t.Require(f);
  // Checks what Require cannot: a colour for each kind, as the tables and markers index kindColors
  // by kind, and a frame with positive width and height for Frame to fit the flight into.
  t.Check([](const UIXRay& x, std::string& field, std::string& err) {
    if (x.kindColors.size() < static_cast<size_t>(AttemptTrace::kKinds)) {
      field = "kindColors";
      err = "needs a colour for each of the " + std::to_string(AttemptTrace::kKinds) + " kinds of hit";
      return false;
    }
    if (x.frame.size() != 4 || x.frame[2] <= x.frame[0] || x.frame[3] <= x.frame[1]) {
      field = "frame";
      err = "must be left, top, right, bottom of the canvas, right of left and below top";
      return false;
    }
    return true;
  });
  t.Operation("ClickOpen", &UIXRay::ClickOpen);
  t.Operation("ClickClose", &UIXRay::ClickClose);
}

FB_REGISTER_COMPONENT(GhostPath) {
  t.Field("line", &GhostPath::line);
  t.Field("points", &GhostPath::points);
  t.Require("line");
}
