// The boot screen, the loading overlay and the dialogs with the shipped content, frame by frame.
#include <algorithm>

#include "GameFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/services/AdService.h"
#include "engine/ui/Widgets.h"
#include "game/flow/CacheScene.h"
#include "game/flow/ComfortSettings.h"
#include "game/flow/TaskUtil.h"
#include "game/scoring/CoinManager.h"
#include "game/screens/AutoDisableObject.h"
#include "game/screens/ButtonChoice.h"
#include "game/screens/ButtonONOFF.h"
#include "game/screens/ButtonTwoSprite.h"
#include "game/screens/DialogHub.h"
#include "game/screens/GUIManager.h"
#include "game/screens/PreloadControl.h"
#include "game/screens/ScrollViewMap.h"
#include "game/screens/ScrollViewScript.h"
#include "game/screens/UILoading.h"
#include "game/screens/UINotEnoughCoin.h"
#include "game/screens/UINotInternet.h"
#include "game/screens/UIRateUS.h"
#include "game/screens/UISetting.h"
#include "game/screens/btnStar.h"

using namespace engine;

namespace {
// Short adverts for tests that care whether one runs, not for how long: 0.2 s to load plus 1 s to
// show fits well inside the 3 s that the skipping test waits per attempt.
constexpr const char* kFast = R"({"adSeconds": 1, "interstitialCloseAfter": 0, "loadSeconds": 0.2, "autoClose": true})";
}

// ---------------------------------------------------------------- boot screen

class Boot : public GameAdsTest, public ::testing::WithParamInterface<float> {};

// Steps the boot scene frame by frame until the active scene changes, keeping the last state seen
// before the switch. The parameter is the runner's speed, so the expected duration differs from
// run to run.
TEST_P(Boot, SwitchesOnlyAfterTheSecondRunnerHasArrived) {
  // Starts at a value other than the expected 1, so the check after the switch proves that the
  // boot wrote it.
  CacheScene::IdScene = 100;
  Write("ads.json", "{}");
  SceneManager::LoadScene(0);
  auto* pc = Object::FindObjectOfType<PreloadControl>();
  ASSERT_NE(pc, nullptr);
  pc->fSpeed = GetParam();
  Transform* end = pc->posStarts[2].get();
  ASSERT_NE(end, nullptr);
  // The end position is copied as a number because the boot scene's objects do not outlive the
  // switch, while the sums after the loop still need it.
  float endX = end->position().x;
  bool activeBefore = false, secondThere = false, firstHidden = false;
  float maxBarBefore = 0;
  int frames = 0;
  // The limit is one minute of frames at 60 per second. A boot that never switches then fails the
  // assertion below instead of hanging the test.
  while (SceneManager::activeSceneIndex() == 0 && frames < 60 * 60) {
    // The control is looked up again on each pass and sampled before the frame runs, as it may be
    // gone afterwards. The flags therefore describe the frame just before the switch.
    if (auto* p = Object::FindObjectOfType<PreloadControl>()) {
      activeBefore = p->_bActiveScene;
      // Only progress from before the activation flag counts here, so the 0.99 ceiling says
      // nothing about the bar once the scene is released.
      if (!activeBefore) maxBarBefore = std::max(maxBarBefore, p->progress());
      secondThere = p->sim1.get() && std::abs(p->sim1->position().x - endX) < 1e-4f;
      firstHidden = p->sim.get() && !p->sim->gameObject()->activeSelf();
    }
    Frames(1, 1.0 / 60);
    ++frames;
  }
  ASSERT_EQ(SceneManager::activeSceneIndex(), 1);
  EXPECT_EQ(CacheScene::IdScene, 1);
  EXPECT_TRUE(activeBefore) << "the switch came before the second runner had arrived";
  EXPECT_TRUE(secondThere);
  EXPECT_TRUE(firstHidden);
  EXPECT_LE(maxBarBefore, 0.99f);
  EXPECT_GT(maxBarBefore, 0.5f);
  // The run: 0.3 s, then 0.7 s, then the distance at 1.1 x the speed (real frame time).
  float startX = -5.f - endX;
  // The distance is endX - (-5 - endX) = 2 endX + 5. At speed 20 it is covered at 22 units a
  // second, at speed 6 at 6.6, so the last leg takes over three times as long. The tolerance of
  // 0.1 s is six frames.
  double expected = 0.3 + 0.7 + (endX - startX) / (GetParam() * 1.1);
  EXPECT_NEAR(frames / 60.0, expected, 0.1);
  EXPECT_NE(AllInOne::Instance, nullptr) << "the gate survives the switch";
}

INSTANTIATE_TEST_SUITE_P(Speeds, Boot, ::testing::Values(20.f, 6.f));

// ---------------------------------------------------------------- game-scene dialogs

class Dialogs : public GameAdsTest {
 protected:
  // Tests that need adverts call StartGate before this. The manager is created ahead of the dialog
  // content, and the closing frame lets the new components run once before a test touches them.
  void MakeDialogs() {
    auto* gui = GameObject::Create("GUI");
    gm = gui->AddComponent<GUIManager>();
    Content::Instantiate(Content::Load("Managers/Dialogs"));
    hub = Object::FindObjectOfType<DialogHub>();
    ASSERT_NE(hub, nullptr);
    Frames(1);
  }
  GUIManager* gm = nullptr;
  DialogHub* hub = nullptr;
};

TEST_F(Dialogs, EveryOtherFailedAttemptSkipsTheAdvert) {
  AllInOne* gate = StartGate(kFast);
  ASSERT_NE(gate, nullptr);
  MakeDialogs();
  // A level well past the first two, since levels 0 and 1 end without an advert and would hide the
  // alternation.
  LevelData::SetCurLevel(12);
  UILoading* loading = hub->loading.get();
  // Five failed attempts, then a passed one; 46 s apart so that the cool-down never decides.
  struct Case {
    bool lose;
    bool advert;
  } cases[] = {{true, false}, {true, true}, {true, false}, {true, true}, {true, false}, {false, true}};
  int shows = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Set again for each attempt because closing the overlay clears it, as checked at the end of
    // the pass.
    BadLogic::bLose = cases[i].lose;
    gm->EndWin();
    EXPECT_TRUE(BadLogic::bLoading);
    EXPECT_TRUE(loading->gameObject()->activeSelf());
    Seconds(3);
    // Count covers the whole test, so it is compared with a running total: 0, 1, 1, 2, 2, 3. The
    // last advert follows a passed attempt directly after a failed one that was skipped.
    shows += cases[i].advert ? 1 : 0;
    EXPECT_EQ(Count("interstitial", "show"), shows) << "attempt " << i + 1;
    EXPECT_FALSE(loading->gameObject()->activeSelf()) << "attempt " << i + 1;
    EXPECT_FALSE(BadLogic::bLoading);
    EXPECT_FALSE(BadLogic::bLose);
    Seconds(46);
  }
}

TEST_F(Dialogs, TheOverlayWaitsForTheAdvertThenFades) {
  StartGate(R"({"adSeconds": 2, "interstitialCloseAfter": 0, "loadSeconds": 0.2, "autoClose": true})");
  MakeDialogs();
  LevelData::SetCurLevel(12);
  gm->EndWin();
  // Steps of 0.05 s limit how exactly the event times can be known; the 0.11 tolerance below
  // allows for about two of them.
  Seconds(6, 0.05);
  auto hidden = Ads("interstitial", "hidden");
  ASSERT_EQ(hidden.size(), 1u);
  double closed = -1;
  for (auto& e : events)
    if (e.type == "screen" && e.name == "loading" && !e.active) closed = e.t;
  // The wait is measured from the advert's end, not from the opening: 0.75 s of hold and 0.5 s of
  // fade after it is hidden.
  EXPECT_NEAR(closed - hidden[0].t, 0.75 + 0.5, 0.11);
  // Levels 0 and 1: the overlay goes at once (0.75 s + the fade).
  events.clear();
  LevelData::SetCurLevel(0);
  // With no advert to wait for, the same 1.25 s runs from the opening, so that moment is noted
  // just before EndWin.
  double opened = Time::unscaledTime;
  gm->EndWin();
  Seconds(3, 0.05);
  closed = -1;
  for (auto& e : events)
    if (e.type == "screen" && e.name == "loading" && !e.active) closed = e.t;
  EXPECT_NEAR(closed - opened, 1.25, 0.11);
  EXPECT_EQ(Count("interstitial", "show"), 0);
}

TEST_F(Dialogs, NotEnoughCoinsOffersTheVideoAtOpenings1_4_7) {
  StartGate(R"({"adSeconds": 1, "loadSeconds": 0.2, "autoClose": true})");
  MakeDialogs();
  UINotEnoughCoin* d = hub->notEnoughCoin.get();
  std::vector<int> offered;
  // Each pass closes the dialog again, and the offer returns with every third opening after the
  // first.
  for (int opening = 1; opening <= 7; ++opening) {
    gm->ShowCoin("100", "50", 50);
    if (d->videoOffered()) offered.push_back(opening);
    d->ClickExit();
  }
  EXPECT_EQ(offered, (std::vector<int>{1, 4, 7}));
  // 801 missing: no video, but the opening counts (the next offer moves to the third opening).
  gm->ShowCoin("0", "801", 801);
  EXPECT_FALSE(d->videoOffered());
  // Reading with a default of 3 means that a missing entry could not pass for the expected 1.
  EXPECT_EQ(TaskUtil::GetInt(StoreKeys::CountVideoNotEnoughCoin, 3), 1);
  // Openings 9 and 10, made without closing the dialog in between; they count all the same. By the
  // rhythm of 1, 4, 7 the tenth is the one due for an offer.
  gm->ShowCoin("0", "801", 801);
  gm->ShowCoin("0", "801", 801);
  EXPECT_FALSE(d->videoOffered()) << "a due offer is lost to a shortfall over 800";
  // Openings 11 to 13. The tenth used up its turn without a video, so the count starts over and
  // the offer comes at the thirteenth, not at the eleventh.
  gm->ShowCoin("150", "120", 120);
  gm->ShowCoin("150", "120", 120);
  gm->ShowCoin("150", "120", 120);
  ASSERT_TRUE(d->videoOffered());
  EXPECT_EQ(d->textVideo->text, "+120");
  EXPECT_EQ(d->textCoinCur->text, "150");
  EXPECT_EQ(d->textCoinNeed->text, "120");
  // The video pays exactly the shortfall and closes the dialog; a second tap while it runs is
  // ignored.
  int before = CoinManager::Instance()->coin();
  d->ClickVideo();
  d->ClickVideo();
  Seconds(2);
  EXPECT_EQ(Count("rewarded", "show"), 1);
  // Also proves a single payment: if the second tap had paid too, the balance would be up by 240.
  EXPECT_EQ(CoinManager::Instance()->coin(), before + 120);
  EXPECT_FALSE(d->ui->activeSelf());
}

TEST_F(Dialogs, NoVideoOpensTheNoticeWhichPausesUntilClosed) {
  // With a fill of 0 no advert can be had, so the request is refused within the call itself: the
  // callback's false is checked before a frame has run.
  StartGate(R"({"fill": 0})");
  MakeDialogs();
  std::vector<bool> got;
  AllInOne::Instance->ShowVideoReward([&](bool b) { got.push_back(b); }, true);
  EXPECT_EQ(got, std::vector<bool>{false});
  UINotInternet* notice = hub->notAds.get();
  EXPECT_TRUE(notice->gameObject()->activeSelf());
  EXPECT_EQ(Time::timeScale, 0.f);
  notice->Hide();
  EXPECT_FALSE(notice->gameObject()->activeSelf());
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_FALSE(BadLogic::pause);
  // Over the paused result screen it gives the pause back: the game stays paused.
  BadLogic::PauseGame();
  AllInOne::Instance->ShowVideoReward([&](bool b) { got.push_back(b); }, true);
  EXPECT_TRUE(notice->gameObject()->activeSelf());
  // Hide restores the state the notice found. Above it opened over a running game and the time
  // scale went back to 1; here the game was already paused, so it must stay at 0.
  notice->Hide();
  EXPECT_FALSE(notice->gameObject()->activeSelf());
  EXPECT_TRUE(BadLogic::pause);
  EXPECT_EQ(Time::timeScale, 0.f);
  BadLogic::UnPauseGame();
  got.clear();
  // Not allowed to show it: nothing opens.
  AllInOne::Instance->ShowVideoReward([&](bool b) { got.push_back(b); }, false);
  EXPECT_FALSE(notice->gameObject()->activeSelf());
}

TEST_F(Dialogs, InternetCheckSendsEverySecondCallAndAFailureShowsTheNotice) {
  StartGate(kFast);
  MakeDialogs();
  UINotInternet* notice = hub->notInternet.get();
  // The simulated network is switched off before the calls, so the one request that goes out is
  // bound to fail.
  WebRequest::Settings offline;
  offline.mode = WebRequest::Mode::Offline;
  WebRequest::SetSettings(offline);
  gm->CheckInterNet();
  EXPECT_EQ(WebRequest::pendingCount(), 0) << "the first call only counts";
  Frames(3);
  EXPECT_FALSE(notice->gameObject()->activeSelf());
  gm->CheckInterNet();
  EXPECT_EQ(WebRequest::pendingCount(), 1);
  Frames(3);
  EXPECT_TRUE(notice->gameObject()->activeSelf());
  EXPECT_TRUE(BadLogic::pause);
  // Closed here so that the last check, which expects a hidden notice, can only fail through the
  // online calls.
  notice->Hide();

  WebRequest::Settings online;
  online.mode = WebRequest::Mode::Online;
  WebRequest::SetSettings(online);
  // Calls three and four: the third only counts and the fourth sends. A single call would leave
  // the notice hidden without testing the online answer.
  gm->CheckInterNet();
  gm->CheckInterNet();
  Frames(3);
  EXPECT_FALSE(notice->gameObject()->activeSelf());
  // The network settings are shared by the whole process, so they are put back for the tests that
  // follow.
  WebRequest::Reset();
}

TEST_F(Dialogs, MusicSwitchTwiceReturnsAndStoresEachTime) {
  MakeDialogs();
  UISetting* s = hub->setting.get();
  gm->ShowSetting(true);
  Frames(1);
  ButtonONOFF* music = s->btnMusic.get();
  ASSERT_NE(music, nullptr);
  // The button's state is the reverse of the stored value: true means music on, shown by face 0,
  // while the store keeps whether it is muted.
  EXPECT_TRUE(music->state()) << "not muted after install";
  EXPECT_TRUE(music->ts[0]->activeSelf());
  std::vector<std::string> writes;
  // The listener refers to a local vector, so it has to be removed before the test returns.
  // Recording the keys shows one write per click and no others.
  Store::Main().SetWriteListener([&](std::string_view key) { writes.emplace_back(key); });
  music->Click();
  EXPECT_TRUE(LevelData::MuteMusic());
  EXPECT_FALSE(music->ts[0]->activeSelf());
  EXPECT_TRUE(music->ts[1]->activeSelf());
  music->Click();
  EXPECT_FALSE(LevelData::MuteMusic());
  EXPECT_TRUE(music->ts[0]->activeSelf());
  s->btnSound->Click();
  EXPECT_TRUE(LevelData::MuteSound());
  Store::Main().SetWriteListener(nullptr);
  EXPECT_EQ(writes, (std::vector<std::string>{"MUSIC", "MUSIC", "SOUND"}));
  s->ClickExit();
  EXPECT_FALSE(s->gameObject()->activeSelf());
}

TEST_F(Dialogs, ComfortRowsStepThroughTheirValuesAndStoreEach) {
  MakeDialogs();
  UISetting* s = hub->setting.get();
  gm->ShowSetting(true);
  Frames(1);
  // The values are indices into the setting's list. The blood row passes through 0, 1 and 2; in
  // the other rows a click on 1 leads back to 0.
  struct Row {
    const char* path;
    ComfortSettings::Which which;
    std::vector<int> afterClicks;  // the value after each click, from a fresh install
  } rows[] = {{"Panel/Blood/btn", ComfortSettings::kBlood, {0, 1, 2}},
              {"Panel/Flashes/btn", ComfortSettings::kFlashes, {1, 0}},
              {"Panel/BarSpeed/btn", ComfortSettings::kBarSpeed, {1, 0}},
              {"Panel/Gauge/btn", ComfortSettings::kGauge, {1, 0}}};
  for (auto& r : rows) {
    Transform* go = s->transform().Find(r.path);
    ASSERT_NE(go, nullptr) << r.path;
    auto* b = go->gameObject()->GetComponent<ButtonChoice>();
    ASSERT_NE(b, nullptr) << r.path;
    const auto& info = ComfortSettings::info(r.which);
    EXPECT_EQ(b->value(), info.def) << r.path;
    for (int v : r.afterClicks) {
      b->Click();
      EXPECT_EQ(ComfortSettings::Get(r.which), v) << r.path;
      // The store holds the value's text from the list, not its index, so both forms are checked
      // after a click.
      EXPECT_EQ(TaskUtil::GetString(info.key), info.values[v]) << r.path;
      for (size_t i = 0; i < b->faces.size(); ++i) EXPECT_EQ(b->faces[i]->activeSelf(), (int)i == v) << r.path;
    }
    // By now blood stands at 2 and the others at 0, so 1 is a change for all four rows. Seeing it
    // after reopening proves that the buttons read the setting again.
    ComfortSettings::Set(r.which, 1);  // changed elsewhere: the dialog shows it when it opens again
  }
  gm->ShowSetting(false);
  Frames(1);
  gm->ShowSetting(true);
  Frames(1);
  for (auto& r : rows) EXPECT_EQ(s->transform().Find(r.path)->gameObject()->GetComponent<ButtonChoice>()->value(), 1) << r.path;
}

TEST_F(Dialogs, RatingOpensTheStorePageOnlyForFourOrFiveStars) {
  MakeDialogs();
  UIRateUS* r = hub->rateUs.get();
  // Opening the store page leaves a log line here, so the number of such lines is the number of
  // times it was opened.
  auto opened = [&] {
    int n = 0;
    for (auto& line : log)
      if (line.find("would open") != std::string::npos) ++n;
    return n;
  };
  r->Show();
  Frames(1);
  // Buttons count from 0 and stars from 1, so index 2 gives a rating of 3 and leaves the fourth
  // star unlit.
  r->listBtn[2]->Click();  // three stars
  EXPECT_EQ(r->starRate(), 3);
  EXPECT_TRUE(r->listBtn[2]->rectActive->activeSelf());
  EXPECT_FALSE(r->listBtn[3]->rectActive->activeSelf());
  r->Exit();
  EXPECT_FALSE(LevelData::RateUSNow()) << "closing stores nothing";
  r->Show();
  // Confirmed without another tap. The rating is marked as done, yet no page opens, so the two
  // effects are separate.
  r->Confirm();
  EXPECT_TRUE(LevelData::RateUSNow());
  EXPECT_EQ(opened(), 0);
  EXPECT_FALSE(r->gameObject()->activeSelf());
  r->Show();
  r->listBtn[3]->Click();
  r->Confirm();
  EXPECT_EQ(opened(), 1);
}

// ---------------------------------------------------------------- small interface utilities

TEST_F(GameAdsTest, ListsSpringBackOrStayInRange) {
  auto* root = GameObject::Create("List");
  auto* content = GameObject::Create("Content", &root->transform)->AddComponent<UIRect>();
  auto* map = root->AddComponent<ScrollViewMap>();
  map->content = content->ref<UIRect>();
  map->minX = -100;
  map->maxX = 100;
  content->anchoredPosition = {350, 0};
  // 10000 units per game second: 100 per 0.01 s frame, and never past the range.
  std::vector<float> xs;
  // From 350 the content moves to 250 and 150; a full third step would reach 50, so it stops at
  // the limit of 100 and stays there.
  for (int i = 0; i < 4; ++i) {
    Frames(1, 0.01);
    xs.push_back(content->anchoredPosition.x);
  }
  EXPECT_EQ(xs, (std::vector<float>{250, 150, 100, 100}));
  content->anchoredPosition = {40, 0};
  Frames(1, 0.01);
  EXPECT_EQ(content->anchoredPosition.x, 40) << "inside the range nothing moves";
  BadLogic::PauseGame();
  content->anchoredPosition = {-300, 0};
  Frames(3, 0.01);
  EXPECT_EQ(content->anchoredPosition.x, -300) << "game time: stands still while paused";
  BadLogic::UnPauseGame();

  auto* list = GameObject::Create("VList");
  auto* vcontent = GameObject::Create("Content", &list->transform)->AddComponent<UIRect>();
  auto* v = list->AddComponent<ScrollViewScript>();
  v->content = vcontent->ref<UIRect>();
  v->min = 0;
  v->max = 800;
  // Unlike the horizontal map, this list is back in range within a single frame: -50 becomes 0,
  // 900 becomes 800, and 300 is left alone.
  for (float y : {-50.f, 900.f, 300.f}) {
    vcontent->anchoredPosition = {0, y};
    Frames(1, 0.01);
    EXPECT_EQ(vcontent->anchoredPosition.y, std::clamp(y, 0.f, 800.f));
  }
}

TEST_F(GameAdsTest, TwoSpriteButtonAndClosingAnimationEnd) {
  auto* go = GameObject::Create("Btn");
  auto* img = go->AddComponent<Image>();
  auto* two = go->AddComponent<ButtonTwoSprite>();
  two->sprs = {"ui/star", "ui/star_empty"};
  // The first sprite stands for true and the second for false. Starting with false makes both
  // calls change the picture.
  two->_Status(false);
  EXPECT_EQ(img->sprite, "ui/star_empty");
  two->_Status(true);
  EXPECT_EQ(img->sprite, "ui/star");

  auto* panel = GameObject::Create("Panel");
  auto* child = GameObject::Create("Anim", &panel->transform);
  auto* ad = child->AddComponent<AutoDisableObject>();
  // Called by its registered name, so the assertion also fails if the name is not known to the
  // registry.
  ASSERT_TRUE(Registry::Invoke(ad, "DisableParent"));  // as an animation event calls it
  EXPECT_FALSE(panel->activeSelf());
  // Only the parent is switched off. The child keeps its own active flag, so it comes back with
  // the panel when that is shown again.
  EXPECT_TRUE(child->activeSelf());
}
