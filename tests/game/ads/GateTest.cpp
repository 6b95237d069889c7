// The advert gate and its drivers against the local advert and analytics services, frame by
// frame: which requests show an advert, the cool-downs, the video standing in for an
// interstitial, the callbacks, the banner rule, the retry back-off and the analytics readiness.
#include "GameFixture.h"
#include "engine/services/AdService.h"
#include "game/ads/FirebaseCantro.h"
#include "game/ads/MaxMediation.h"
#include "game/ads/RewardedVideo.h"

using namespace engine;

namespace {
// Adverts load in 0.2 s, last 1 s and close by themselves, so two seconds after a request are
// enough to see it answered.
constexpr const char* kFast = R"({"adSeconds": 1, "interstitialCloseAfter": 0, "loadSeconds": 0.2, "autoClose": true})";

// Keeps the answers in a list so that a missing or repeated one shows up. The callback holds a
// pointer to this object, which therefore has to live until the advert is over.
struct Answers {
  std::vector<bool> got;
  std::function<void(bool)> cb() {
    return [this](bool b) { got.push_back(b); };
  }
};

// Something in the game that asks for a video and keeps its answers outside itself.
struct Asker : engine::Component {
  // Points outside the component so that the answers can still be read after it has been
  // destroyed.
  std::vector<bool>* got = nullptr;
  void Answer(bool ok) { got->push_back(ok); }
};
}  // namespace

// The levels sit on both sides of each step: 55 s up to level 9, 45 s from 10 to 19 and 40 s from
// 20 on.
TEST_F(GameAdsTest, CoolDownByLevel) {
  struct Case {
    int level;
    float delay;
  } cases[] = {{0, 55}, {9, 55}, {10, 45}, {12, 45}, {19, 45}, {20, 40}, {60, 40}};
  for (auto c : cases) EXPECT_EQ(AllInOne::DelayForLevel(c.level), c.delay) << "level " << c.level;
}

// Levels count from 0, so 0 and 1 are the first two. A skipped request still answers true, and at
// once, so a caller waiting for the answer can go on. Rewarded videos are counted too, because one
// can stand in for an interstitial.
TEST_F(GameAdsTest, NoInterstitialOnTheFirstTwoLevels) {
  AllInOne* gate = StartGate(kFast);
  ASSERT_NE(gate, nullptr);
  for (int level : {0, 1}) {
    LevelData::SetCurLevel(level);
    Answers a;
    gate->ShowInterstitial(a.cb());
    EXPECT_EQ(a.got, std::vector<bool>{true}) << "level " << level << ": answered at once";
    Seconds(2);
    EXPECT_EQ(Count("interstitial", "show"), 0) << "level " << level;
    EXPECT_EQ(Count("rewarded", "show"), 0) << "level " << level;
  }
  LevelData::SetCurLevel(2);
  Answers a;
  gate->ShowInterstitial(a.cb());
  EXPECT_TRUE(a.got.empty()) << "held while the advert shows";
  Seconds(2);
  EXPECT_EQ(Count("interstitial", "show"), 1);
  EXPECT_EQ(a.got, std::vector<bool>{true});
}

TEST_F(GameAdsTest, InterstitialAtLevel12BlocksTheNextFor45RealSeconds) {
  AllInOne* gate = StartGate(kFast);
  LevelData::SetCurLevel(12);
  gate->ShowInterstitial(nullptr);
  ASSERT_EQ(Count("interstitial", "show"), 1);
  double shownAt = Ads("interstitial", "show")[0].t;
  // The cool-down counts real time: a paused game does not stretch it.
  BadLogic::PauseGame();
  // 44 s lies inside the 45 s for level 12, so the request is answered without an advert. Another
  // 1.2 s makes 45.2 s, just past the limit. The tolerance of 0.11 further down allows for one
  // frame of 0.1 s.
  Seconds(44);
  Answers during;
  gate->ShowInterstitial(during.cb());
  EXPECT_EQ(during.got, std::vector<bool>{true});
  EXPECT_EQ(Count("interstitial", "show"), 1) << "still within the cool-down";
  Seconds(1.2);
  gate->ShowInterstitial(nullptr);
  ASSERT_EQ(Count("interstitial", "show"), 2);
  EXPECT_NEAR(Ads("interstitial", "show")[1].t - shownAt, 45.2, 0.11);
  // Three requests leave two events, since the blocked one posts nothing.
  std::vector<std::string> expected{"showadsinter", "showadsinter"};
  EXPECT_EQ(Analytics(), expected);
}

TEST_F(GameAdsTest, AVideoWatchedSkipsTheNextInterstitialOnce) {
  AllInOne* gate = StartGate(kFast);
  LevelData::SetCurLevel(12);
  Answers video;
  gate->ShowVideoReward(video.cb(), true);
  Seconds(2);
  EXPECT_EQ(video.got, std::vector<bool>{true});
  // The watched video has raised this flag. The next interstitial request uses it up: it answers
  // true, shows nothing and lowers the flag. As the request after that shows an advert with no
  // time passing, the video has started no cool-down either.
  EXPECT_TRUE(gate->bBlockByVideoads);
  Answers first;
  gate->ShowInterstitial(first.cb());
  EXPECT_EQ(first.got, std::vector<bool>{true});
  EXPECT_FALSE(gate->bBlockByVideoads) << "the block is used up";
  EXPECT_EQ(Count("interstitial", "show"), 0);
  gate->ShowInterstitial(nullptr);
  EXPECT_EQ(Count("interstitial", "show"), 1) << "the following request may show one";
}

TEST_F(GameAdsTest, AReadyVideoStandsInForAMissingInterstitial) {
  AllInOne* gate = StartGate(R"({"adSeconds": 1, "loadSeconds": 0.2, "autoClose": true,
                                 "fill": {"interstitial": 0, "rewarded": 1, "banner": 1}})");
  LevelData::SetCurLevel(12);
  Answers a;
  gate->ShowInterstitial(a.cb());
  Seconds(2);
  EXPECT_EQ(Count("interstitial", "show"), 0);
  EXPECT_EQ(Count("rewarded", "show"), 1);
  // With a fill of 0 no interstitial gets loaded. The event posted is the one for the video
  // actually shown, not for the interstitial that was asked for.
  EXPECT_EQ(Analytics(), std::vector<std::string>{"showadsvideo"});
  EXPECT_EQ(a.got, std::vector<bool>{true});
}

TEST_F(GameAdsTest, NothingReadyAnswersFalse) {
  AllInOne* gate = StartGate(R"({"fill": 0})");
  LevelData::SetCurLevel(12);
  Answers a;
  gate->ShowInterstitial(a.cb());
  // False means that nothing could be shown, unlike the true given for a request skipped by rule.
  // Both block flags stay down, so this failed attempt does not hold back a later request.
  EXPECT_EQ(a.got, std::vector<bool>{false});
  EXPECT_FALSE(gate->_bBlockAdsInter);
  EXPECT_FALSE(gate->bBlockByVideoads);
  EXPECT_FALSE(gate->CheckVideoAds());
  EXPECT_TRUE(Analytics().empty());
}

TEST_F(GameAdsTest, AVideoClosedEarlyReportsFalseAndAWatchedOneTrueOnce) {
  // There is no autoClose here, so the test closes the videos itself, and rewardedCloseAfter 0
  // lets it do so at any moment. The reward needs the full 2 s: closing at 0.5 s answers false,
  // closing at 2.2 s answers true.
  AllInOne* gate = StartGate(R"({"adSeconds": 2, "loadSeconds": 0.2, "rewardedCloseAfter": 0})");
  Answers early;
  gate->ShowVideoReward(early.cb(), false);
  Seconds(0.5);
  ASSERT_TRUE(AdService::Get().Close());
  Seconds(1);
  EXPECT_EQ(early.got, std::vector<bool>{false});

  Answers full;
  gate->ShowVideoReward(full.cb(), false);
  Seconds(2.2);
  ASSERT_TRUE(AdService::Get().Close());
  Seconds(2);
  EXPECT_EQ(full.got, std::vector<bool>{true}) << "reward received, then hidden: one answer";
  EXPECT_TRUE(Logged("Rewarded ad received reward"));
  EXPECT_TRUE(Logged("Rewarded ad dismissed"));
}

TEST_F(GameAdsTest, ADisplayFailureAnswersFalseAndLoadsAgain) {
  AllInOne* gate = StartGate(R"({"loadSeconds": 0.2, "failFirstShows": {"interstitial": 1}, "autoClose": true,
                                 "adSeconds": 1, "interstitialCloseAfter": 0})");
  LevelData::SetCurLevel(5);
  Answers a;
  gate->ShowInterstitial(a.cb());
  Seconds(1);
  EXPECT_EQ(a.got, std::vector<bool>{false});
  EXPECT_TRUE(Logged("Interstitial failed to display with error code: AdDisplayFailed"));
  // One load at start-up and one after the failed display make 2.
  EXPECT_EQ(Count("interstitial", "loaded"), 2) << "loaded again at once";
}

TEST_F(GameAdsTest, BannerOnlyOnceTheThirdLevelIsUnlocked) {
  AllInOne* gate = StartGate(kFast);
  struct Case {
    int maxUnlocked;
    int shows;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {7, 2}};
  // The counts are running totals, because recorded events are kept from case to case: the first
  // show comes at 3 unlocked levels and the one at 7 brings the total to 2.
  for (auto c : cases) {
    LevelData::SetMaxLevelUnlocked(c.maxUnlocked);
    gate->ShowBanner(true);
    Frames(2);
    EXPECT_EQ(Count("banner", "banner_show"), c.shows) << "highest unlocked level " << c.maxUnlocked;
  }
  gate->ShowBanner(false);
  Frames(2);
  EXPECT_EQ(Count("banner", "banner_hide"), 1);
  EXPECT_TRUE(Logged("Show Banner"));
}

TEST_F(GameAdsTest, FailedLoadsRetryAfterGrowingGameTimeDelays) {
  // The gate is started by hand, since StartGate would already run 1.5 s of the first 2 s wait.
  // With loadSeconds 0 a load fails without delay, so the gaps between loads are the retry waits
  // alone.
  Write("ads.json", R"({"loadSeconds": 0, "failFirstLoads": {"interstitial": 8}, "failCodes": ["NetworkError"]})");
  Write("analytics.json", "{}");
  Content::Instantiate(Content::Load("Managers/Ads"));
  MaxMediation* m = AllInOne::Instance->_maxMediation.get();
  ASSERT_NE(m, nullptr);
  // A pause in the first wait: game time stands still, so the retry waits too.
  Seconds(0.5, 0.05);
  BadLogic::PauseGame();
  Seconds(10, 0.05);
  EXPECT_EQ(Count("interstitial", "load"), 1);
  BadLogic::UnPauseGame();
  // The waits double from 2 s up to 64 s and stay there. Eight failures need eight retries, 254 s
  // in all, with 2 s to spare for the ninth load, which succeeds.
  Seconds(2 + 4 + 8 + 16 + 32 + 64 + 64 + 64 + 2, 0.05);
  auto loads = Ads("interstitial", "load");
  ASSERT_GE(loads.size(), 9u);
  const double expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
  // Measured on the game clock. On the real clock the first gap would be about 12 s, as 10 s of it
  // passed while the game was paused.
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(loads[i + 1].game - loads[i].game, expected[i], 0.11) << "retry " << i + 1;
  EXPECT_TRUE(Logged("Interstitial failed to load with error code: NetworkError"));
  EXPECT_EQ(Count("interstitial", "loaded"), 1);
  EXPECT_EQ(m->_interstitialRetryAttempt, 0) << "reset by the successful load";
  EXPECT_EQ(m->_rewardedRetryAttempt, 0);
}

TEST_F(GameAdsTest, AnalyticsEventsBeforeReadinessAreDropped) {
  Write("ads.json", "{}");
  Write("analytics.json", R"({"checkSeconds": 1})");
  Content::Instantiate(Content::Load("Managers/Ads"));
  AllInOne* gate = AllInOne::Instance;
  // Posted at 0 s and again at 0.5 s, before the readiness check at 1 s has passed. Neither event
  // is kept for later: the record and the first line of the log file both begin with Playlevel2.
  gate->PostEventCustom("Playlevel0");
  Seconds(0.5);
  gate->PostEventCustom("Playlevel1");
  EXPECT_FALSE(gate->_firebaseCantro->done());
  Seconds(1);
  EXPECT_TRUE(gate->_firebaseCantro->done());
  gate->PostEventCustom("Playlevel2");
  EXPECT_EQ(Analytics(), std::vector<std::string>{"Playlevel2"});
  std::ifstream in(dir / "analytics.log");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, R"({"event":"Playlevel2","param":"Count","value":1})");
}

TEST_F(GameAdsTest, AnUnavailableServiceDropsEverything) {
  AllInOne* gate = StartGate("{}", R"({"available": false, "checkSeconds": 0.2})");
  gate->PostEventCustom("Playlevel0");
  LevelData::SetCurLevel(12);
  gate->ShowInterstitial(nullptr);
  EXPECT_EQ(Count("interstitial", "show"), 1) << "adverts do not depend on analytics";
  EXPECT_TRUE(Analytics().empty());
}

TEST_F(GameAdsTest, TheFirstGateStaysAndLaterOnesRemoveThemselves) {
  AllInOne* first = StartGate(kFast);
  Content::Instantiate(Content::Load("Managers/Ads"));
  // Gives the second gate time to remove itself. Its mediation driver has to go with it, or two of
  // them would be loading adverts.
  Frames(2);
  EXPECT_EQ(AllInOne::Instance, first);
  EXPECT_EQ(Object::FindObjectsOfType<AllInOne>().size(), 1u);
  EXPECT_EQ(Object::FindObjectsOfType<MaxMediation>().size(), 1u);
}

TEST_F(GameAdsTest, EveryServiceEventLogsItsLine) {
  AllInOne* gate = StartGate(R"({"loadSeconds": 0.1, "failFirstLoads": {"interstitial": 1, "rewarded": 1, "banner": 1},
                                 "failFirstShows": {"rewarded": 1}, "bannerRetrySeconds": 1, "adSeconds": 1,
                                 "interstitialCloseAfter": 0, "autoClose": true})");
  // Start-up order: initialised, then interstitials, rewarded videos and the banner.
  std::vector<std::string> firstAds;
  // Takes the first three advert events since SetUp, which were recorded while StartGate was
  // running.
  for (auto& e : events)
    if (e.type == "ad" && firstAds.size() < 3) firstAds.push_back(e.kind + " " + e.action);
  EXPECT_EQ(firstAds, (std::vector<std::string>{"interstitial load", "rewarded load", "banner banner_create"}));
  Seconds(2.5);  // the failed loads retried after 2 s
  // The banner needs three unlocked levels and the interstitial a current level of at least 2;
  // otherwise neither would show and their lines would be missing from the log.
  LevelData::SetMaxLevelUnlocked(3);
  LevelData::SetCurLevel(5);
  gate->ShowBanner(true);
  Frames(2);
  AdService::Get().ClickBanner();
  gate->ShowInterstitial(nullptr);
  Seconds(1.5);
  std::vector<bool> got;
  gate->ShowVideoReward([&](bool b) { got.push_back(b); }, false);  // fails to display
  // Leaves time for the 0.1 s reload after the failed display, so that the second request finds a
  // video ready.
  Seconds(0.5);
  gate->ShowVideoReward([&](bool b) { got.push_back(b); }, false);
  Frames(2);
  AdService::Get().ClickAd();
  Seconds(1.5);
  EXPECT_EQ(got, (std::vector<bool>{false, true}));
  for (const char* line :
       {"Advert service initialised", "Interstitial failed to load with error code: NoFill", "Interstitial loaded",
        "Interstitial revenue paid", "Interstitial dismissed", "Rewarded ad failed to load with error code: NoFill",
        "Rewarded ad loaded", "Rewarded ad failed to display with error code: AdDisplayFailed", "Rewarded ad displayed",
        "Rewarded ad revenue paid", "Rewarded ad clicked", "Rewarded ad received reward", "Rewarded ad dismissed",
        "Banner ad failed to load with error code: NoFill", "Banner ad loaded", "Banner ad revenue paid",
        "Banner ad clicked", "Show Banner"})
    EXPECT_TRUE(Logged(line)) << line;
}

TEST_F(GameAdsTest, RewardedVideoAnswersItsOwnerOnceAndNeverAfterItHasGone) {
  // The order of the cases matters. The refusal needs a world without a gate, and once a later
  // case has started one it stays for the rest of the test. Owner and gone list the answers
  // expected on each path, at most one between them.
  struct Case {
    const char* what;
    bool gate, destroyWhilePlaying;
    std::vector<bool> owner, gone;
    int shown;
  } cases[] = {
      {"no advert gate: refused at once", false, false, {false}, {}, 0},
      {"watched to its reward", true, false, {true}, {}, 1},
      {"owner destroyed while the video plays", true, true, {}, {true}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.gate && !AllInOne::Instance) StartGate(kFast);
    if (!c.gate) {
      ASSERT_EQ(AllInOne::Instance, nullptr);
    }
    // Events pile up over the cases, so shows are counted as a difference.
    int shownBefore = Count("rewarded", "show");
    Answers owner, gone;
    GameObject* go = GameObject::Create("Asker");
    auto* asker = go->AddComponent<Asker>();
    asker->got = &owner.got;
    // Two ways out for one answer: the member function while the asker exists, the plain callback
    // once it has gone. Both lists are declared before the asker and stay valid after it is
    // destroyed.
    RewardedVideo::ShowFor(*asker, &Asker::Answer, gone.cb());
    if (c.gate) {
      EXPECT_TRUE(owner.got.empty()) << "held while the video plays";
    }
    // Destroys the asker on the spot, with the video still running, so the answer comes when there
    // is no owner left to receive it.
    if (c.destroyWhilePlaying) Object::DestroyImmediate(go);
    Seconds(2);
    EXPECT_EQ(owner.got, c.owner);
    EXPECT_EQ(gone.got, c.gone);
    EXPECT_EQ(Count("rewarded", "show") - shownBefore, c.shown);
    // In the destroy case the object is already gone, and its pointer must not be used again.
    if (!c.destroyWhilePlaying) Object::DestroyImmediate(go);
  }
}
