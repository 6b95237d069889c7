// The home screen's guide lines from the two skin buttons to the characters, in the real game
// scene: where they run, when they show (and the home buttons with them), and the buttons' place
// in vehicle levels.
#include <cmath>

#include "GameFixture.h"
#include "game/collections/PoseSimManager.h"
#include "engine/render/Lines.h"
#include "game/collections/LineUI.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelData.h"
#include "game/flow/NewBar.h"
#include "game/flow/PlayerControlManager.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/pusher/SimPart.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/screens/GUIManager.h"

using namespace engine;

namespace {
float Dist(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Half the skin button's width in world units at the rest view (150 of 1920 canvas pixels).
constexpr float kButtonRadius = 1.8f;

template <class Base = ::testing::Test>
class LinesBase : public GameSceneTest<Base> {
 protected:
  GUIManager* gui() const { return GUIManager::Instance; }
  LineRenderer* Line(int i) const { return gui()->lineUI->linesUI[static_cast<size_t>(i)].get(); }
  bool LinesShown() const {
    return gui()->lineUI->gameObject()->activeInHierarchy() && Line(0)->gameObject()->activeInHierarchy() &&
           Line(1)->gameObject()->activeInHierarchy();
  }
  bool LinesOff() const { return !Line(0)->gameObject()->activeInHierarchy() && !Line(1)->gameObject()->activeInHierarchy(); }
  Vec3 PusherHead() const { return this->pcm->playerSimulator->simParts[0]->transform().position(); }
  Vec3 RagdollHead() const { return this->pcm->playerMovement->collisionControls[0]->transform().position(); }
  Vec3 Button(int i) const { return (i == 0 ? gui()->btnSkinSim : gui()->btnSinPlayer)->transform.position(); }
  // A line runs from under its button to its character's head, long enough to read past the
  // button, and its outline takes the same points.
  void ExpectLine(int i, Vec3 head) const {
    LineRenderer* l = Line(i);
    ASSERT_EQ(l->positionCount(), 2);
    EXPECT_LT(Dist(l->GetPosition(1), head), 0.05f) << "line " << i << " ends at its character's head";
    EXPECT_LT(Dist(l->GetPosition(0), Button(i)), kButtonRadius) << "line " << i << " starts under its button";
    EXPECT_GT(Dist(Button(i), head) - kButtonRadius, 1.5f) << "line " << i << " shows beyond its button";
    GameObject* outline = l->gameObject()->childAt(0);
    auto* o = outline ? outline->GetComponent<LineRenderer>() : nullptr;
    ASSERT_NE(o, nullptr) << "line " << i << " has its outline";
    ASSERT_EQ(o->positionCount(), 2);
    EXPECT_EQ(Dist(o->GetPosition(0), l->GetPosition(0)) + Dist(o->GetPosition(1), l->GetPosition(1)), 0.f);
  }
};

using GuideLines = LinesBase<>;

class GuideLinesVehicle : public LinesBase<> {
 protected:
  void BeforeScene() override {
    LevelData::SetMaxLevelUnlocked(30);
    LevelData::SetCurLevel(30);
  }
};
}  // namespace

TEST_F(GuideLines, RunFromTheButtonsToTheHeadsAndGoInFlightAndUnderAShop) {
  Frames(60);
  ASSERT_TRUE(LinesShown()) << "home screen";
  ExpectLine(0, PusherHead());
  ExpectLine(1, RagdollHead());
  // The strike: the flight shows no lines.
  for (int i = 0; i < 300 && !pcm->newBar->IsSwinging(); ++i) Frames(1);
  ASSERT_TRUE(pcm->Strike(1.0f));
  Frames(2);
  EXPECT_TRUE(LinesOff()) << "at the strike";
  Frames(120);
  EXPECT_TRUE(LinesOff()) << "in flight";
  // Nor the home screen's buttons: the skin buttons and the row of shop buttons.
  EXPECT_FALSE(gui()->btnSkinSim->activeInHierarchy() || gui()->btnSinPlayer->activeInHierarchy()) << "in flight";
  ASSERT_FALSE(gui()->homeExtras.empty());
  for (auto& e : gui()->homeExtras) EXPECT_FALSE(e->activeInHierarchy()) << e->name << " in flight";
  // The end of the attempt closes the playing screen, which switches both lines back on.
  gui()->OnEndGame();
  Frames(2);
  EXPECT_TRUE(Line(0)->gameObject()->activeSelf() && Line(1)->gameObject()->activeSelf()) << "result screen";
  // The next attempt's home screen has them again, on the characters where they now stand.
  gui()->EndWin();
  for (int i = 0; i < 300 && !(pcm->newBar->IsSwinging() && !BadLogic::pause); ++i) Frames(1);
  Frames(2);
  ASSERT_TRUE(LinesShown()) << "next attempt";
  ExpectLine(0, PusherHead());
  ExpectLine(1, RagdollHead());
  // A shop over the home screen puts them away and brings them back on closing.
  gui()->ShowPoseSim(true);
  Frames(2);
  EXPECT_TRUE(LinesOff()) << "pose shop open";
  EXPECT_FALSE(pcm->posBar->activeInHierarchy()) << "nor the gauge over the posing pusher";
  // Closed as its close control does it: the shop's exit, then the screen.
  for (PoseSimManager* m : Object::FindObjectsOfType<PoseSimManager>(true)) m->Exit();
  gui()->ShowPoseSim(false);
  Frames(2);
  EXPECT_TRUE(LinesShown()) << "pose shop closed";
  for (int i = 0; i < 120 && !pcm->newBar->IsSwinging(); ++i) Frames(1);
  EXPECT_TRUE(pcm->posBar->activeInHierarchy() && pcm->newBar->gameObject()->activeInHierarchy() &&
              pcm->newBar->IsSwinging())
      << "the gauge back and swinging for the strike";
}

TEST_F(GuideLinesVehicle, TheOutfitButtonStandsOverTheSeatedRagdollWithItsLine) {
  ASSERT_EQ(pcm->modePlay, ModePlay::BreakCar);
  Frames(240);
  ASSERT_TRUE(LinesShown());
  Vec3 head = RagdollHead(), button = Button(1);
  EXPECT_GT(button.y - head.y, 2 * kButtonRadius) << "above the head, clear of the vehicle";
  EXPECT_LT(std::fabs(button.x - head.x), 3.f) << "over the seat";
  ExpectLine(1, head);
  ExpectLine(0, PusherHead());
}
