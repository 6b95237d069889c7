/*
 * Drives AdService on a simulated clock and checks what a caller sees: callbacks, screen state and
 * log entries. A typical test writes ads.json, sets the key, calls Initialize and subscribes, then
 * alternates service calls with Frames or Seconds, because callbacks arrive in a later frame and
 * not inside the call that caused them. The callbacks append short strings to seen, while events
 * also has entries for the calls themselves, such as Load and Show. The last tests turn to the
 * settings parser and the build's own ids.
 */
#include <algorithm>
#include <cctype>

#include "ServicesFixture.h"
#include "engine/services/BuildSettings.h"

using namespace engine;

namespace {
// Sixteen lower-case hex digits, the form BuildSettingsHaveTheServiceFormat requires of the
// build's units. The form matters: LoadFailuresFollowTheSettings gets InvalidAdUnitId for
// "not-a-unit".
constexpr const char* kInter = "00000000000000aa";
constexpr const char* kVideo = "00000000000000bb";
constexpr const char* kBanner = "00000000000000cc";
}  // namespace

// Records what the game's driver would see, in order.
class AdTest : public ServicesTest {
 protected:
  AdService& ads = AdService::Get();
  // An entry is the kind and the event, plus the error code's name for the two failure events.
  // Tests mostly compare the whole vector, so a repeated or misplaced callback fails them too.
  std::vector<std::string> seen;
  // Written only by the Initialize callback, so false means either no answer yet or an
  // unsuccessful one.
  bool initialised = false;

  // The lambdas copy k, which ends with this call, but hold the test object by pointer, so the
  // service must not run them after the test is gone.
  void Subscribe(AdKind kind) {
    std::string k = AdKindName(kind);
    AdEvents e;
    e.onLoaded = [this, k](const std::string&, const AdInfo&) { seen.push_back(k + " loaded"); };
    e.onLoadFailed = [this, k](const std::string&, const AdError& err) {
      seen.push_back(k + " load_failed " + AdErrorCodeName(err.code));
    };
    e.onDisplayed = [this, k](const std::string&, const AdInfo&) { seen.push_back(k + " displayed"); };
    e.onDisplayFailed = [this, k](const std::string&, const AdError& err, const AdInfo&) {
      seen.push_back(k + " display_failed " + AdErrorCodeName(err.code));
    };
    e.onHidden = [this, k](const std::string&, const AdInfo&) { seen.push_back(k + " hidden"); };
    e.onClicked = [this, k](const std::string&, const AdInfo&) { seen.push_back(k + " clicked"); };
    e.onRewardReceived = [this, k](const std::string&, const AdReward&, const AdInfo&) {
      seen.push_back(k + " reward");
    };
    e.onRevenuePaid = [this, k](const std::string&, const AdInfo&) { seen.push_back(k + " revenue"); };
    ads.SetEvents(kind, e);
  }

  // ads.json, then the driver's start-up: key, initialise, subscribe.
  void Start(const std::string& settings) {
    // Has to be on disk before the calls below, or the service would start without these settings.
    Write("ads.json", settings);
    ads.SetSdkKey(AdBuildSettings::SdkKey());
    ads.Initialize([this](const SdkConfiguration& c) { initialised = c.isSuccessfullyInitialized; });
    // Subscribing after Initialize loses nothing, since results are delivered in later frames.
    Subscribe(AdKind::Interstitial);
    Subscribe(AdKind::Rewarded);
    Subscribe(AdKind::Banner);
    // Waits by the loaded setting, not a fixed time, so a test may change initSeconds freely; the
    // extra 0.1 s carries the clock past the deadline.
    Seconds(ads.settings().initSeconds + 0.1);
    ASSERT_TRUE(initialised);
  }
  // Checks no result, so it serves loads that should fail as well. With loadSeconds at 0.3 it
  // waits 0.4 s; with 0 the remaining 0.1 s still leaves frames for the callback.
  void LoadAndWait(AdKind kind, const char* unit) {
    ads.Load(kind, unit);
    Seconds(ads.settings().loadSeconds + 0.1);
  }
};

// Repeats the start-up steps by hand because Start waits until initialisation is over, and this
// test must look before that: at 0.2 s of 0.3, then at 0.4 s.
TEST_F(AdTest, InterstitialEventOrderAndCloseRule) {
  Write("ads.json", R"({"initSeconds": 0.3, "loadSeconds": 0.5, "adSeconds": 2, "interstitialCloseAfter": 1})");
  ads.SetSdkKey(AdBuildSettings::SdkKey());
  ads.Initialize([this](const SdkConfiguration& c) { initialised = c.isSuccessfullyInitialized; });
  Subscribe(AdKind::Interstitial);
  EXPECT_FALSE(initialised);  // never inside the call
  Seconds(0.2);
  EXPECT_FALSE(initialised);
  Seconds(0.2);
  ASSERT_TRUE(initialised);

  ads.Load(AdKind::Interstitial, kInter);
  EXPECT_FALSE(ads.IsReady(AdKind::Interstitial, kInter));
  // Straddles the 0.5 s load time: not ready at 0.4 s, ready at 0.6 s.
  Seconds(0.4);
  EXPECT_FALSE(ads.IsReady(AdKind::Interstitial, kInter));
  Seconds(0.2);
  ASSERT_TRUE(ads.IsReady(AdKind::Interstitial, kInter));
  EXPECT_FALSE(ads.IsReady(AdKind::Interstitial, kVideo));  // another unit

  ads.Show(AdKind::Interstitial, kInter);
  EXPECT_EQ(seen, (std::vector<std::string>{"interstitial loaded"}));  // nothing during Show
  EXPECT_TRUE(ads.screen().showing);
  EXPECT_FALSE(ads.IsReady(AdKind::Interstitial, kInter));
  Frames(1);
  // The countdown begins at adSeconds (2), not at interstitialCloseAfter (1).
  EXPECT_EQ(ads.screen().countdown, 2);
  EXPECT_FALSE(ads.Close());  // before its close time
  // One frame plus 0.6 s is short of the 1 s close time. The next 0.4 s passes it but stays below
  // the 2 s length, so the advert can be closed without being finished.
  Seconds(0.6);
  EXPECT_FALSE(ads.screen().canClose);
  Seconds(0.4);
  EXPECT_TRUE(ads.screen().canClose);
  EXPECT_FALSE(ads.screen().finished);
  ads.ClickAd();
  Frames(1);
  EXPECT_TRUE(ads.Close());
  EXPECT_FALSE(ads.screen().showing);
  EXPECT_EQ(seen.back(), "interstitial clicked");  // hidden waits for the next frame
  Frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"interstitial loaded", "interstitial displayed", "interstitial revenue",
                                            "interstitial clicked", "interstitial hidden"}));
  // Load and Show add entries of their own here, which seen does not have.
  EXPECT_EQ(events,
            (std::vector<std::string>{"ad interstitial load ok", "ad interstitial loaded ok", "ad interstitial show ok",
                                      "ad interstitial displayed ok", "ad interstitial revenue ok",
                                      "ad interstitial clicked ok", "ad interstitial hidden ok"}));
  // Used up: a new load is needed.
  EXPECT_FALSE(ads.IsReady(AdKind::Interstitial, kInter));
  // Showing with nothing loaded is reported through onDisplayFailed in the next frame, not by the
  // call.
  ads.Show(AdKind::Interstitial, kInter);
  Frames(1);
  EXPECT_EQ(seen.back(), "interstitial display_failed FullscreenAdNotReady");
}

TEST_F(AdTest, RewardedPaysOnlyWhenWatchedToTheEnd) {
  // 2.9 and 3.0 straddle adSeconds (3): reaching the end exactly is enough for the reward. At 8.0
  // the advert is still open for Close, as autoClose is not set here.
  struct Case {
    double closeAt;  // seconds after the show
    bool reward;
  } cases[] = {{0.5, false}, {2.9, false}, {3.0, true}, {8.0, true}};
  Start(R"({"adSeconds": 3, "loadSeconds": 0.2})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closeAt);
    // The cases share one service and one fixture, so both lists start empty for each; otherwise
    // the exact comparison would include earlier rounds.
    seen.clear();
    events.clear();
    LoadAndWait(AdKind::Rewarded, kVideo);
    ASSERT_TRUE(ads.IsReady(AdKind::Rewarded, kVideo));
    ads.Show(AdKind::Rewarded, kVideo);
    Seconds(c.closeAt);
    ASSERT_TRUE(ads.Close());  // closing a video is allowed at any time
    Frames(2);
    std::vector<std::string> want = {"rewarded loaded", "rewarded displayed", "rewarded revenue"};
    // The reward has to come before hidden, so a caller that resumes on hidden already knows
    // whether to pay.
    if (c.reward) want.push_back("rewarded reward");
    want.push_back("rewarded hidden");
    EXPECT_EQ(seen, want);
    // The hidden entry itself tells whether the reward was earned: ok or no.
    EXPECT_EQ(events.back(), c.reward ? "ad rewarded hidden ok" : "ad rewarded hidden no");
  }
}

// With rewardedCloseAfter set, a video refuses an early Close, unlike in the previous test, which
// leaves the setting out.
TEST_F(AdTest, AutoCloseAndCloseDelayForVideos) {
  Start(R"({"adSeconds": 1, "rewardedCloseAfter": 0.5, "autoClose": true, "loadSeconds": 0})");
  LoadAndWait(AdKind::Rewarded, kVideo);
  ads.Show(AdKind::Rewarded, kVideo);
  Frames(1);
  EXPECT_FALSE(ads.Close());
  // One frame plus 1.2 s passes adSeconds (1). The only Close call was refused, so autoClose ended
  // the show, and the reward is still paid before hidden.
  Seconds(1.2);
  EXPECT_FALSE(ads.screen().showing);
  EXPECT_EQ(seen, (std::vector<std::string>{"rewarded loaded", "rewarded displayed", "rewarded revenue",
                                            "rewarded reward", "rewarded hidden"}));
}

TEST_F(AdTest, LoadFailuresFollowTheSettings) {
  Start(R"({"failFirstLoads": {"interstitial": 3}, "failCodes": ["NetworkError", 204], "loadSeconds": 0.3,
            "fill": {"rewarded": 0}})");
  // The code list wraps around: the first three loads take NetworkError, 204 (reported as NoFill)
  // and NetworkError again. The fourth is past the failFirstLoads count of 3 and succeeds.
  for (int i = 0; i < 4; ++i) LoadAndWait(AdKind::Interstitial, kInter);
  EXPECT_EQ(seen, (std::vector<std::string>{"interstitial load_failed NetworkError", "interstitial load_failed NoFill",
                                            "interstitial load_failed NetworkError", "interstitial loaded"}));
  // Index 0 is the entry for the Load call, index 1 its outcome.
  EXPECT_EQ(events[1], "ad interstitial load_failed no NetworkError");
  // A load while one is ready is ignored.
  seen.clear();
  // The ignored call gets no callback, neither loaded nor load_failed; only the log shows it, as
  // "load no".
  ads.Load(AdKind::Interstitial, kInter);
  Seconds(0.5);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(events.back(), "ad interstitial load no");

  seen.clear();
  // The position in failCodes is shared between kinds. Three codes went to interstitials, so this
  // fourth failure takes 204, NoFill; a separate list for rewarded would begin with NetworkError.
  LoadAndWait(AdKind::Rewarded, kVideo);  // no fill: the code list continues
  // A fill of 0 would fail this load too, so the code shows that the unit id is judged first.
  LoadAndWait(AdKind::Rewarded, "not-a-unit");
  EXPECT_EQ(seen, (std::vector<std::string>{"rewarded load_failed NoFill", "rewarded load_failed InvalidAdUnitId"}));
}

TEST_F(AdTest, LoadsBeforeInitialisationOrWithABadKeyFail) {
  // Loading comes before subscribing on purpose: the failure waits for the next frame, so a
  // subscriber added in between still hears it.
  ads.Load(AdKind::Interstitial, kInter);
  Subscribe(AdKind::Interstitial);
  Frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"interstitial load_failed Unspecified"}));

  seen.clear();
  ads.SetSdkKey("short-key");
  ads.Initialize([this](const SdkConfiguration& c) { initialised = c.isSuccessfullyInitialized; });
  Seconds(1);
  EXPECT_FALSE(initialised);
  // After a refused key, loads fail with the same code as before initialisation.
  LoadAndWait(AdKind::Interstitial, kInter);
  EXPECT_EQ(seen, (std::vector<std::string>{"interstitial load_failed Unspecified"}));
  // The key never reaches the log.
  for (const auto& w : warnings) EXPECT_EQ(w.find("short-key"), std::string::npos) << w;
}

TEST_F(AdTest, DisplayFailuresEndTheShowWithoutHidden) {
  Start(R"({"failFirstShows": {"rewarded": 1}, "loadSeconds": 0})");
  LoadAndWait(AdKind::Rewarded, kVideo);
  ads.Show(AdKind::Rewarded, kVideo);
  // A failed show never occupies the screen, so displayed, revenue and hidden are all absent
  // below. It still uses up the loaded advert.
  EXPECT_FALSE(ads.screen().showing);
  Frames(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"rewarded loaded", "rewarded display_failed AdDisplayFailed"}));
  EXPECT_FALSE(ads.IsReady(AdKind::Rewarded, kVideo));

  // One full-screen advert at a time.
  seen.clear();
  // failFirstShows allowed one failure, already spent, so this rewarded advert is displayed.
  LoadAndWait(AdKind::Rewarded, kVideo);
  LoadAndWait(AdKind::Interstitial, kInter);
  ads.Show(AdKind::Rewarded, kVideo);
  // Refused because the rewarded advert holds the screen. Unlike the failed display above, this
  // refusal keeps the loaded advert.
  ads.Show(AdKind::Interstitial, kInter);
  Frames(1);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"rewarded loaded", "interstitial loaded", "rewarded displayed",
                                      "rewarded revenue", "interstitial display_failed FullscreenAdAlreadyShowing"}));
  EXPECT_TRUE(ads.IsReady(AdKind::Interstitial, kInter));  // still there for later
}

TEST_F(AdTest, FillIsSeededAndDeterministic) {
  // One full session from Start to Shutdown, giving 40 load results as a string of 1s and 0s.
  auto run = [&] {
    Start(R"({"fill": 0.5, "loadSeconds": 0, "seed": 7})");
    std::string outcomes;
    for (int i = 0; i < 40; ++i) {
      seen.clear();
      LoadAndWait(AdKind::Interstitial, kInter);
      bool ok = !seen.empty() && seen.back() == "interstitial loaded";
      outcomes += ok ? '1' : '0';
      // A filled advert must be shown and closed before the next round, because a load while one
      // is ready is ignored and would be counted as a 0.
      if (ok) {
        ads.Show(AdKind::Interstitial, kInter);
        Seconds(ads.settings().adSeconds + 0.1);
        ads.Close();
        Frames(1);
      }
    }
    // Ends the session so that the second run starts again from seed 7 and not from where the
    // first one stopped.
    Services::Shutdown();
    return outcomes;
  };
  std::string a = run();
  std::string b = run();
  EXPECT_EQ(a, b);
  auto filled = std::count(a.begin(), a.end(), '1');
  // Equality alone would also hold if every load gave the same result. With a fill of 0.5 about 20
  // of 40 are expected, so 9 to 31 is a loose check that the chance is applied.
  EXPECT_GT(filled, 8);
  EXPECT_LT(filled, 32);
}

TEST_F(AdTest, BannerShowsHidesAndRetriesAfterAFailedLoad) {
  Start(R"({"failFirstLoads": {"banner": 1}, "loadSeconds": 0.2, "bannerRetrySeconds": 1})");
  ads.ShowBanner(kBanner);  // before creation: nothing
  EXPECT_EQ(events.back(), "ad banner banner_show no");
  // Creation also starts the load: no test line calls Load for the banner, and the failure arrives
  // by 0.3 s.
  ads.CreateBanner(kBanner, BannerPosition::TopCenter);
  ads.SetBannerBackgroundColor(kBanner, Color{0, 0, 0, 0});
  ads.ShowBanner(kBanner);
  Seconds(0.3);
  EXPECT_EQ(seen, (std::vector<std::string>{"banner load_failed NoFill"}));
  EXPECT_FALSE(ads.banner().visible);
  // The retry comes from the service itself, and the earlier ShowBanner still holds, so the banner
  // appears without another call.
  Seconds(1.0);
  EXPECT_EQ(seen, (std::vector<std::string>{"banner load_failed NoFill", "banner loaded", "banner revenue"}));
  EXPECT_TRUE(ads.banner().visible);
  EXPECT_EQ(ads.banner().position, BannerPosition::TopCenter);
  ads.HideBanner(kBanner);
  EXPECT_FALSE(ads.banner().visible);
  ads.ShowBanner(kBanner);  // the same load: no second impression
  Frames(2);
  EXPECT_TRUE(ads.banner().visible);
  // Revenue is tied to the load, not to becoming visible, so hiding and showing again must not add
  // a second entry.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "banner revenue"), 1);
  ads.ClickBanner();
  Frames(1);
  EXPECT_EQ(seen.back(), "banner clicked");
}

// Covers range, unknown key, wrong type, empty list, non-integer count, wrong root and cut-off
// text. Nested fields are named by their path, such as fill.video or failCodes[0].
TEST_F(AdTest, MalformedSettingsNameFileAndFieldAndKeepDefaults) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {R"({"fill": 2})", "\"fill\""},
      {R"({"fill": {"video": 1}})", "fill.video"},
      {R"({"failCodes": ["Bogus"]})", "failCodes[0]"},
      {R"({"failCodes": []})", "failCodes"},
      {R"({"adSeconds": "five"})", "adSeconds"},
      {R"({"failFirstLoads": {"interstitial": 1.5}})", "failFirstLoads.interstitial"},
      {R"({"adSecs": 3})", "adSecs"},
      {R"({"autoClose": 1})", "autoClose"},
      {R"([1, 2])", "JSON object"},
      {R"({"fill": )", "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write("ads.json", c.text);
    AdSettings s;
    // A marker value: finding the default afterwards proves that a failed read resets the output
    // and does not leave the caller's old values.
    s.adSeconds = 99;
    std::string error;
    EXPECT_FALSE(AdSettings::FromFile(dir / "ads.json", s, &error));
    EXPECT_NE(error.find("ads.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
    EXPECT_EQ(s.adSeconds, AdSettings{}.adSeconds);
  }
  // The service warns and runs on the defaults.
  Write("ads.json", R"({"loadSeconds": -1})");
  ads.SetSdkKey(AdBuildSettings::SdkKey());
  ads.Initialize([](const SdkConfiguration&) {});
  // No frame has run since Initialize, so the warning must exist by the time that call returns.
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.back().find("loadSeconds"), std::string::npos);
  EXPECT_EQ(ads.settings().loadSeconds, AdSettings{}.loadSeconds);
}

TEST_F(AdTest, SettingsAtTheirBoundsAreAccepted) {
  // Each bound as the messages state it; just past it is refused.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {R"({"bannerRetrySeconds": 0.1})", true},     {R"({"bannerRetrySeconds": 3600})", true},
      {R"({"bannerRetrySeconds": 0.0999})", false}, {R"({"bannerRetrySeconds": 3600.01})", false},
      {R"({"loadSeconds": 0, "adSeconds": 3600})", true}, {R"({"fill": 0, "displayFail": 1})", true},
  };
  // The lower bound is delicate: 0.1 has no exact binary form, and as a float it is slightly
  // larger than as a double. A check mixing the two widths would refuse 0.1 itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write("ads.json", c.text);
    AdSettings s;
    std::string error;
    EXPECT_EQ(AdSettings::FromFile(dir / "ads.json", s, &error), c.ok) << error;
  }
  Write("ads.json", R"({"bannerRetrySeconds": 0.1})");
  AdSettings s;
  // The error string is optional: null is passed here.
  ASSERT_TRUE(AdSettings::FromFile(dir / "ads.json", s, nullptr));
  EXPECT_FLOAT_EQ(s.bannerRetrySeconds, 0.1f);
}

TEST_F(AdTest, BuildSettingsHaveTheServiceFormat) {
  std::string key = AdBuildSettings::SdkKey();
  EXPECT_EQ(key.size(), 86u);
  EXPECT_TRUE(std::all_of(key.begin(), key.end(),
                          [](char c) { return std::isalnum((unsigned char)c) || c == '-' || c == '_'; }));
  for (AdKind k : {AdKind::Interstitial, AdKind::Rewarded, AdKind::Banner}) {
    std::string unit = AdBuildSettings::AdUnit(k);
    EXPECT_EQ(unit.size(), 16u);
    EXPECT_TRUE(std::all_of(unit.begin(), unit.end(),
                            [](char c) { return std::isdigit((unsigned char)c) || (c >= 'a' && c <= 'f'); }));
  }
  // With a std::string on one side the texts are compared, not pointers.
  EXPECT_NE(std::string(AdBuildSettings::AdUnit(AdKind::Interstitial)), AdBuildSettings::AdUnit(AdKind::Rewarded));
}
