#pragma once
// The advert mediation service: a local stand-in with the operations and event order of a real
// mediation SDK. Interstitials and rewarded videos are loaded, asked whether they are ready and
// shown; a banner is created at a position, shown and hidden.
//
// Event delivery: every event reaches its subscriber on the main thread, from the frame loop's
// input phase, never inside the call that caused it (a show, a load, a close). An event is
// delivered at the first frame whose real clock has reached its time; events raised while other
// events are being delivered wait for the next frame. Order per show:
//   interstitial: displayed, revenue paid, [clicked...], hidden
//   rewarded:     displayed, revenue paid, [clicked...], [reward received], hidden
//   failure:      display failed (no hidden)
// "reward received" comes only when the video ran to its end, and always before "hidden".
//
// Timing uses the real clock of the frame loop (Time::unscaledTime), so a paused game still sees
// its adverts finish, and a headless run with a fixed frame length is deterministic. Fill rate,
// failures, load time and advert length come from ads.json in the save directory (see
// AdSettings and the README).
//
// While a full-screen advert shows, the placeholder overlay (a canvas above everything) blocks
// input; its close control is the object "btnAdClose", interactable only while Close() would
// succeed. The service never changes the time scale: the game pauses itself if it wants to.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace engine {

enum class AdKind : uint8_t { Interstitial = 0, Rewarded = 1, Banner = 2 };
inline constexpr int kAdKindCount = 3;
// "interstitial", "rewarded", "banner".
const char* AdKindName(AdKind kind);

// Error codes in the numbering of the real service.
enum class AdErrorCode : int {
  Unspecified = -1,
  NoFill = 204,
  AdLoadFailed = -5001,
  AdDisplayFailed = -4205,
  NetworkError = -1000,
  NetworkTimeout = -1001,
  NoNetwork = -1009,
  FullscreenAdAlreadyShowing = -23,
  FullscreenAdNotReady = -24,
  InvalidAdUnitId = -5603,
};
// The code's name ("NoFill"); "Unspecified" for an unknown value.
const char* AdErrorCodeName(AdErrorCode code);
// By name ("NoFill") or by number ("204"); false when neither matches.
bool ParseAdErrorCode(std::string_view text, AdErrorCode& out);

struct AdInfo {
  AdKind kind = AdKind::Interstitial;
  std::string adUnitIdentifier;
  std::string networkName = "LocalStandIn";
  double revenue = 0;  // revenue of one impression (revenue paid events)
};

struct AdError {
  AdErrorCode code = AdErrorCode::Unspecified;
  std::string message;
};

struct AdReward {
  std::string label = "reward";
  int amount = 1;
};

struct SdkConfiguration {
  bool isSuccessfullyInitialized = false;
  std::string countryCode = "ZZ";
  bool isTestMode = true;
};

enum class BannerPosition : uint8_t { TopCenter, BottomCenter };

// Subscribers of one advert kind. The first argument is the advert unit identifier.
struct AdEvents {
  std::function<void(const std::string&, const AdInfo&)> onLoaded;
  std::function<void(const std::string&, const AdError&)> onLoadFailed;
  std::function<void(const std::string&, const AdInfo&)> onDisplayed;
  std::function<void(const std::string&, const AdError&, const AdInfo&)> onDisplayFailed;
  std::function<void(const std::string&, const AdInfo&)> onHidden;
  std::function<void(const std::string&, const AdInfo&)> onClicked;
  std::function<void(const std::string&, const AdReward&, const AdInfo&)> onRewardReceived;
  std::function<void(const std::string&, const AdInfo&)> onRevenuePaid;
};

// ads.json. Every key is optional; a missing key keeps its default.
struct AdSettings {
  float fill[kAdKindCount] = {1, 1, 1};                        // chance that a load finds an advert
  float loadSeconds = 0.5f;                                    // time from a load request to its result
  float loadJitterSeconds = 0;                                 // plus a random [0, jitter]
  float initSeconds = 0.25f;                                   // time from Initialize to the initialised callback
  std::vector<AdErrorCode> failCodes = {AdErrorCode::NoFill};  // codes of failed loads, in turn
  int failFirstLoads[kAdKindCount] = {0, 0, 0};                // that many loads fail before fill applies
  float displayFail[kAdKindCount] = {0, 0, 0};                 // chance that a show fails to display
  int failFirstShows[kAdKindCount] = {0, 0, 0};                // that many shows fail to display
  float adSeconds = 5;                                         // length of a full-screen advert
  float interstitialCloseAfter = 5;                            // close allowed after this long (capped at adSeconds)
  float rewardedCloseAfter = 0;                                // close allowed (early = no reward) after this long
  bool autoClose = false;                                      // an advert that has run to its end closes itself
  float bannerRetrySeconds = 10;                               // a banner whose load failed tries again after this
  double revenue = 0.002;                                      // revenue reported per impression
  uint64_t seed = 1;                                           // of the service's own random stream

  // Reads a settings file. A missing file gives the defaults (true). A malformed file or field
  // gives the defaults too, returns false and fills error with the file and field.
  static bool FromFile(const std::filesystem::path& file, AdSettings& out, std::string* error);
};

class AdService {
 public:
  static AdService& Get();

  // Start-up: the key is checked for its form (86 letters, digits, '-' or '_'); the initialised
  // callback arrives initSeconds later on the main thread. Settings are (re)read from ads.json in
  // the save directory at Initialize.
  void SetSdkKey(std::string_view key);
  void Initialize(std::function<void(const SdkConfiguration&)> onInitialized);
  bool IsInitialized() const { return _initialized; }
  SdkConfiguration GetSdkConfiguration() const;

  void SetEvents(AdKind kind, AdEvents events);

  // Interstitials and rewarded videos. A load while one is loading, ready or on screen is
  // ignored. A load before initialisation, with a malformed unit or an invalid key fails.
  void Load(AdKind kind, std::string_view adUnitId);
  bool IsReady(AdKind kind, std::string_view adUnitId) const;
  // A show of an advert that is not ready, or while another is on screen, fails to display.
  void Show(AdKind kind, std::string_view adUnitId);

  // The banner: created (and loaded) once; shown and hidden any time after creation. It draws as
  // a strip at its position while it is shown and loaded.
  void CreateBanner(std::string_view adUnitId, BannerPosition position);
  void SetBannerBackgroundColor(std::string_view adUnitId, Color color);
  void ShowBanner(std::string_view adUnitId);
  void HideBanner(std::string_view adUnitId);

  // The full-screen placeholder, as the overlay draws it.
  struct Screen {
    bool showing = false;
    AdKind kind = AdKind::Interstitial;
    float elapsed = 0;     // real seconds since it appeared
    float length = 0;      // advert length
    float closeAfter = 0;  // close control usable from this elapsed time on
    bool canClose = false;
    bool finished = false;  // ran to its end (a rewarded video has earned its reward)
    int countdown = 0;      // whole seconds left, rounded up
  };
  const Screen& screen() const { return _screen; }
  // The close control: false (and nothing happens) while closing is not allowed.
  bool Close();
  // A tap on the advert itself (clicked event).
  void ClickAd();

  struct BannerView {
    bool created = false;
    bool visible = false;  // shown and loaded
    BannerPosition position = BannerPosition::TopCenter;
    Color background{0, 0, 0, 0};
  };
  const BannerView& banner() const { return _bannerView; }
  void ClickBanner();

  const AdSettings& settings() const { return _settings; }
  // Replaces the settings (tests); the random stream restarts from the new seed.
  void SetSettings(const AdSettings& settings);

  // Called by the frame loop with the real clock.
  void Tick(double now);
  // Back to the state before Initialize (tests, shutdown).
  void Reset();

  // Real seconds the frame loop has run (the service's clock).
  static double Now();

 private:
  AdService();
  enum class State : uint8_t { Idle, Loading, Ready, Showing };
  struct Slot {
    State state = State::Idle;
    std::string unit;
    int failedLoads = 0;  // counts toward failFirstLoads
    int shows = 0;        // counts toward failFirstShows
    uint32_t loadSerial = 0;
  };
  struct Pending {
    double due;
    uint64_t seq;
    std::function<void()> fn;
  };
  void Post(double due, std::function<void()> fn);
  void StartLoad(AdKind kind, double delay);
  AdErrorCode NextFailCode();
  void CloseNow();
  void Emit(AdKind kind, const char* action, bool ok, const char* code = nullptr);
  AdInfo Info(AdKind kind) const;
  void UpdateScreen(double now);

  AdSettings _settings;
  Rng _rng;
  std::string _key;
  bool _keyValid = false;
  bool _initStarted = false;
  bool _initialized = false;
  std::function<void(const SdkConfiguration&)> _onInitialized;
  AdEvents _events[kAdKindCount];
  Slot _slots[kAdKindCount];
  size_t _failCodeIndex = 0;
  std::vector<Pending> _pending;
  uint64_t _seq = 0;

  Screen _screen;
  double _screenStart = 0;
  bool _rewardGiven = false;

  BannerView _bannerView;
  bool _bannerShown = false;  // ShowBanner called (and not hidden)
  bool _bannerLoaded = false;
  bool _bannerImpression = false;  // revenue paid for the current load
};

}  // namespace engine
