/*
 * Simulates an advert service: loads, shows, rewards, clicks and a banner, with outcomes drawn
 * from settings and a seeded random generator. Load and Show move a per-kind slot from Idle
 * through Loading and Ready to Showing and back. Callbacks are not run inside the public calls:
 * these post actions with a due time, and Tick runs the due ones, so nothing is reported unless
 * Tick is called regularly. Tick also advances the advert on screen, whose state the overlay
 * reads. Initialize and a well-formed key must come before a load can succeed.
 */
#include "engine/services/AdService.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/Services.h"

namespace engine {
namespace {

constexpr const char* kSettingsFile = "ads.json";

struct CodeName {
  AdErrorCode code;
  const char* name;
};
constexpr CodeName kCodes[] = {
    {AdErrorCode::Unspecified, "Unspecified"},
    {AdErrorCode::NoFill, "NoFill"},
    {AdErrorCode::AdLoadFailed, "AdLoadFailed"},
    {AdErrorCode::AdDisplayFailed, "AdDisplayFailed"},
    {AdErrorCode::NetworkError, "NetworkError"},
    {AdErrorCode::NetworkTimeout, "NetworkTimeout"},
    {AdErrorCode::NoNetwork, "NoNetwork"},
    {AdErrorCode::FullscreenAdAlreadyShowing, "FullscreenAdAlreadyShowing"},
    {AdErrorCode::FullscreenAdNotReady, "FullscreenAdNotReady"},
    {AdErrorCode::InvalidAdUnitId, "InvalidAdUnitId"},
};

// Checks the form alone: the exact length, and letters, digits, '-' or '_'. The cast to unsigned
// char is needed because isalnum is undefined for negative char values.
bool KeyFormOk(std::string_view key) {
  if (key.size() != 86) return false;
  for (char c : key)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

// Lower-case hex digits only; an upper-case 'A' makes the unit invalid.
bool UnitFormOk(std::string_view unit) {
  if (unit.size() != 16) return false;
  for (char c : unit)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool FullScreen(AdKind k) { return k == AdKind::Interstitial || k == AdKind::Rewarded; }

// ---- settings parsing

struct SettingsReader {
  const nlohmann::json& root;
  std::string file;
  std::string error;

  bool Fail(const std::string& field, const std::string& what) {
    // Keeps the first error, so later checks can run on without hiding it. Returning false lets a
    // caller fail and report in one statement.
    if (error.empty()) error = file + ": field \"" + field + "\": " + what;
    return false;
  }
  // Bounds are doubles, compared with the value as written: a float bound such as 0.1f lies above
  // 0.1 and would refuse the documented minimum.
  bool Number(const char* key, float& out, double lo, double hi) {
    auto it = root.find(key);
    // An absent key is no error: the default already in out stays.
    if (it == root.end()) return true;
    if (!it->is_number()) return Fail(key, "must be a number");
    double v = it->get<double>();
    if (!(v >= lo && v <= hi)) return Fail(key, "must be between " + Fmt(lo) + " and " + Fmt(hi));
    out = static_cast<float>(v);
    return true;
  }
  static std::string Fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  // A number for every kind, or an object {"interstitial": x, ...}.
  template <class T>
  bool PerKind(const char* key, T (&out)[kAdKindCount], double lo, double hi) {
    auto it = root.find(key);
    if (it == root.end()) return true;
    auto one = [&](const nlohmann::json& v, const std::string& field, T& dst) {
      if (!v.is_number()) return Fail(field, "must be a number");
      double d = v.get<double>();
      if (!(d >= lo && d <= hi)) return Fail(field, "must be between " + Fmt(lo) + " and " + Fmt(hi));
      if constexpr (std::is_integral_v<T>) {
        // 2.5 is refused for an integer setting rather than cut to 2 by the cast below.
        if (d != std::floor(d)) return Fail(field, "must be a whole number");
      }
      dst = static_cast<T>(d);
      return true;
    };
    if (it->is_number()) {
      for (auto& o : out)
        if (!one(*it, key, o)) return false;
      return true;
    }
    if (!it->is_object()) return Fail(key, "must be a number or an object by advert kind");
    // Kinds that the object leaves out keep their defaults: {"rewarded": 0.5} changes that one
    // entry.
    for (auto& [k, v] : it->items()) {
      int idx = -1;
      for (int i = 0; i < kAdKindCount; ++i)
        if (k == AdKindName(static_cast<AdKind>(i))) idx = i;
      if (idx < 0) return Fail(std::string(key) + "." + k, "unknown advert kind (interstitial, rewarded, banner)");
      if (!one(v, std::string(key) + "." + k, out[idx])) return false;
    }
    return true;
  }
};

// Must list each key that FromFile reads; a setting missing here is refused as unknown even if
// there is code to parse it.
const char* const kKnownKeys[] = {"fill",
                                  "loadSeconds",
                                  "loadJitterSeconds",
                                  "initSeconds",
                                  "failCodes",
                                  "failFirstLoads",
                                  "displayFail",
                                  "failFirstShows",
                                  "adSeconds",
                                  "interstitialCloseAfter",
                                  "rewardedCloseAfter",
                                  "autoClose",
                                  "bannerRetrySeconds",
                                  "revenue",
                                  "seed"};

}  // namespace

const char* AdKindName(AdKind kind) {
  switch (kind) {
    case AdKind::Interstitial:
      return "interstitial";
    case AdKind::Rewarded:
      return "rewarded";
    case AdKind::Banner:
      return "banner";
  }
  return "interstitial";
}

const char* AdErrorCodeName(AdErrorCode code) {
  for (const auto& c : kCodes)
    if (c.code == code) return c.name;
  return "Unspecified";
}

// Takes a name, matched with its exact case, or a decimal number that belongs to a code in the
// table. out is written on success alone.
bool ParseAdErrorCode(std::string_view text, AdErrorCode& out) {
  for (const auto& c : kCodes)
    if (text == c.name) {
      out = c.code;
      return true;
    }
  // strtol would read an empty text as 0 with nothing left over, so it has to be refused first.
  // FromFile also passes an empty text for list entries that are neither strings nor integers.
  if (text.empty()) return false;
  char* end = nullptr;
  std::string s(text);
  long v = std::strtol(s.c_str(), &end, 10);
  // Refuses trailing characters, so "204x" does not pass as 204.
  if (!end || *end != '\0') return false;
  for (const auto& c : kCodes)
    if (static_cast<long>(c.code) == v) {
      out = c.code;
      return true;
    }
  return false;
}

// Starts out at the defaults and replaces them only when the whole file is accepted, so one bad
// field discards the good ones too. A file that cannot be opened is not an error and leaves the
// defaults.
bool AdSettings::FromFile(const std::filesystem::path& file, AdSettings& out, std::string* error) {
  out = AdSettings{};
  std::ifstream in(file, std::ios::binary);
  if (!in) return true;
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = file.string() + ": not valid JSON: " + e.what();
    return false;
  }
  if (!root.is_object()) {
    if (error) *error = file.string() + ": must hold a JSON object";
    return false;
  }
  AdSettings s;
  SettingsReader r{root, file.string(), {}};
  for (auto it = root.begin(); it != root.end(); ++it) {
    const std::string& key = it.key();
    if (std::find_if(std::begin(kKnownKeys), std::end(kKnownKeys), [&](const char* n) { return key == n; }) ==
        std::end(kKnownKeys))
      r.Fail(key, "unknown setting");
  }
  r.PerKind("fill", s.fill, 0, 1);
  r.Number("loadSeconds", s.loadSeconds, 0, 3600);
  r.Number("loadJitterSeconds", s.loadJitterSeconds, 0, 3600);
  r.Number("initSeconds", s.initSeconds, 0, 3600);
  r.PerKind("failFirstLoads", s.failFirstLoads, 0, 1000000);
  r.PerKind("displayFail", s.displayFail, 0, 1);
  r.PerKind("failFirstShows", s.failFirstShows, 0, 1000000);
  r.Number("adSeconds", s.adSeconds, 0, 3600);
  r.Number("interstitialCloseAfter", s.interstitialCloseAfter, 0, 3600);
  r.Number("rewardedCloseAfter", s.rewardedCloseAfter, 0, 3600);
  r.Number("bannerRetrySeconds", s.bannerRetrySeconds, 0.1, 3600);
  if (auto it = root.find("failCodes"); it != root.end()) {
    if (!it->is_array() || it->empty()) {
      r.Fail("failCodes", "must be a non-empty list of error code names or numbers");
    } else {
      // The list replaces the default codes instead of adding to them.
      s.failCodes.clear();
      for (size_t i = 0; i < it->size(); ++i) {
        const auto& v = (*it)[i];
        AdErrorCode c{};
        std::string text = v.is_string()           ? v.get<std::string>()
                           : v.is_number_integer() ? std::to_string(v.get<int64_t>())
                                                   : "";
        if (!ParseAdErrorCode(text, c)) {
          r.Fail("failCodes[" + std::to_string(i) + "]", "unknown error code (e.g. \"NoFill\", \"NetworkError\", 204)");
          break;
        }
        s.failCodes.push_back(c);
      }
    }
  }
  if (auto it = root.find("autoClose"); it != root.end()) {
    if (!it->is_boolean())
      r.Fail("autoClose", "must be true or false");
    else
      s.autoClose = it->get<bool>();
  }
  if (auto it = root.find("revenue"); it != root.end()) {
    if (!it->is_number() || it->get<double>() < 0)
      r.Fail("revenue", "must be a number of at least 0");
    else
      s.revenue = it->get<double>();
  }
  if (auto it = root.find("seed"); it != root.end()) {
    // The parser stores non-negative whole numbers as unsigned, so this refuses -1 as well as 2.0.
    if (!it->is_number_unsigned())
      r.Fail("seed", "must be a whole number of at least 0");
    else
      s.seed = it->get<uint64_t>();
  }
  if (!r.error.empty()) {
    if (error) *error = r.error;
    return false;
  }
  out = std::move(s);
  return true;
}

// ---------------------------------------------------------------- service

AdService& AdService::Get() {
  static AdService s;
  return s;
}

AdService::AdService() { _rng.Seed(_settings.seed); }

// Unscaled time, so loads and adverts go on while the game's time scale is 0.
double AdService::Now() { return Time::unscaledTime; }

void AdService::SetSettings(const AdSettings& settings) {
  _settings = settings;
  // NextFailCode takes a remainder by the size of this list, so it must not be empty.
  if (_settings.failCodes.empty()) _settings.failCodes.push_back(AdErrorCode::NoFill);
  // Seeding again and restarting the code list makes the same settings and the same calls give the
  // same outcomes.
  _rng.Seed(_settings.seed);
  _failCodeIndex = 0;
}

void AdService::Reset() {
  _settings = AdSettings{};
  _rng.Seed(_settings.seed);
  _key.clear();
  _keyValid = false;
  _initStarted = false;
  _initialized = false;
  _onInitialized = nullptr;
  for (auto& e : _events) e = AdEvents{};
  for (auto& s : _slots) s = Slot{};
  _failCodeIndex = 0;
  // Queued actions go along with the slots: a load left here would be checked against a fresh slot
  // whose serials start over.
  _pending.clear();
  _seq = 0;
  _screen = Screen{};
  _rewardGiven = false;
  _bannerView = BannerView{};
  _bannerShown = _bannerLoaded = _bannerImpression = false;
}

void AdService::SetSdkKey(std::string_view key) {
  _key = key;
  _keyValid = KeyFormOk(key);
  if (!_keyValid) Log::Warning("advert service: the service key is not in the expected form; adverts will not load");
}

void AdService::Initialize(std::function<void(const SdkConfiguration&)> onInitialized) {
  if (_initStarted) {
    // A second call only replaces the callback while the first is still on its way.
    if (!_initialized) _onInitialized = std::move(onInitialized);
    return;
  }
  _initStarted = true;
  _onInitialized = std::move(onInitialized);
  // With a save directory, the settings from the file, or the defaults if it is missing or
  // refused, replace whatever SetSettings gave before this call. Without one, the earlier settings
  // stay. This comes before the Post because initSeconds is part of them.
  if (!Services::saveDir().empty()) {
    AdSettings s;
    std::string error;
    if (!AdSettings::FromFile(Services::saveDir() / kSettingsFile, s, &error))
      Log::Warning("advert service: " + error + "; using the default settings");
    SetSettings(s);
  }
  Post(Now() + _settings.initSeconds, [this] {
    _initialized = true;
    if (_onInitialized) {
      // Moved out and cleared before the call, so the callback runs once and the member is already
      // empty while it runs.
      auto cb = std::move(_onInitialized);
      _onInitialized = nullptr;
      cb(GetSdkConfiguration());
    }
  });
}

SdkConfiguration AdService::GetSdkConfiguration() const {
  SdkConfiguration c;
  // Initialisation also completes with a malformed key; the callback then learns of it from this
  // flag.
  c.isSuccessfullyInitialized = _initialized && _keyValid;
  return c;
}

void AdService::SetEvents(AdKind kind, AdEvents events) { _events[static_cast<int>(kind)] = std::move(events); }

// The sequence number keeps actions with the same due time in the order they were posted.
void AdService::Post(double due, std::function<void()> fn) { _pending.push_back({due, _seq++, std::move(fn)}); }

AdInfo AdService::Info(AdKind kind) const {
  AdInfo i;
  i.kind = kind;
  i.adUnitIdentifier = _slots[static_cast<int>(kind)].unit;
  i.revenue = _settings.revenue;
  return i;
}

void AdService::Emit(AdKind kind, const char* action, bool ok, const char* code) {
  if (!EventLog::Active()) return;
  if (code)
    EventLog::Emit("ad", {{"kind", AdKindName(kind)}, {"action", action}, {"ok", ok}, {"code", code}});
  else
    EventLog::Emit("ad", {{"kind", AdKindName(kind)}, {"action", action}, {"ok", ok}});
}

AdErrorCode AdService::NextFailCode() {
  // Goes round the list: with two codes, the failures give the first, the second, the first again.
  AdErrorCode c = _settings.failCodes[_failCodeIndex % _settings.failCodes.size()];
  ++_failCodeIndex;
  return c;
}

void AdService::StartLoad(AdKind kind, double delay) {
  const int k = static_cast<int>(kind);
  Slot& slot = _slots[k];
  slot.state = State::Loading;
  // Marks this request, so that its action can tell later whether it is still the newest one for
  // the slot.
  uint32_t serial = ++slot.loadSerial;
  // The outcome is drawn now, so the sequence of outcomes follows the sequence of requests.
  bool fail = false;
  AdErrorCode code = AdErrorCode::NoFill;
  std::string message;
  if (!_initialized) {
    fail = true;
    code = AdErrorCode::Unspecified;
    message = "the service is not initialised";
  } else if (!_keyValid) {
    fail = true;
    code = AdErrorCode::Unspecified;
    message = "the service key is not valid";
  } else if (!UnitFormOk(slot.unit)) {
    fail = true;
    code = AdErrorCode::InvalidAdUnitId;
    message = "the advert unit is not valid";
  } else if (slot.failedLoads < _settings.failFirstLoads[k]) {
    ++slot.failedLoads;
    fail = true;
    code = NextFailCode();
  } else if (!(_rng.Value() < _settings.fill[k])) {
    fail = true;
    code = NextFailCode();
  }
  if (fail && message.empty()) message = code == AdErrorCode::NoFill ? "no advert to show" : "the load failed";
  // The jitter is added to every delay, including the 0 of a load already known to fail, and
  // without jitter no number is drawn.
  if (_settings.loadJitterSeconds > 0) delay += _rng.Value() * _settings.loadJitterSeconds;
  Post(Now() + delay, [this, kind, k, serial, fail, code, message] {
    Slot& s = _slots[k];
    // A load that was overtaken by a newer one, or whose slot is no longer loading, must not
    // change the slot or report anything.
    if (s.state != State::Loading || s.loadSerial != serial) return;
    if (fail) {
      s.state = State::Idle;
      Emit(kind, "load_failed", false, AdErrorCodeName(code));
      if (kind == AdKind::Banner) {
        // Banners try again by themselves.
        StartLoad(kind, _settings.bannerRetrySeconds);
      }
      if (_events[k].onLoadFailed) _events[k].onLoadFailed(s.unit, AdError{code, message});
      return;
    }
    s.state = State::Ready;
    if (kind == AdKind::Banner) {
      _bannerLoaded = true;
      // Each loaded banner earns one impression, so a new load allows the next one.
      _bannerImpression = false;
      _bannerView.visible = _bannerShown;
    }
    Emit(kind, "loaded", true);
    if (_events[k].onLoaded) _events[k].onLoaded(s.unit, Info(kind));
    // Tested after onLoaded because that handler may call ShowBanner or HideBanner. ShowBanner
    // would already have counted the impression and posted its revenue, and the flag prevents a
    // second payment here.
    if (kind == AdKind::Banner && _bannerShown && !_bannerImpression) {
      _bannerImpression = true;
      Emit(kind, "revenue", true);
      if (_events[k].onRevenuePaid) _events[k].onRevenuePaid(s.unit, Info(kind));
    }
  });
}

void AdService::Load(AdKind kind, std::string_view adUnitId) {
  if (!FullScreen(kind)) return;
  Slot& slot = _slots[static_cast<int>(kind)];
  // A slot that is loading, ready or showing refuses the request and keeps its unit; no callback
  // follows, just the log entry.
  if (slot.state != State::Idle) {
    Emit(kind, "load", false);
    return;
  }
  slot.unit = adUnitId;
  Emit(kind, "load", true);
  // A load that is bound to fail skips loadSeconds. StartLoad makes the same three checks again to
  // choose the error.
  bool immediate = !_initialized || !_keyValid || !UnitFormOk(slot.unit);
  StartLoad(kind, immediate ? 0 : _settings.loadSeconds);
}

bool AdService::IsReady(AdKind kind, std::string_view adUnitId) const {
  if (!FullScreen(kind)) return false;
  const Slot& s = _slots[static_cast<int>(kind)];
  return s.state == State::Ready && s.unit == adUnitId;
}

void AdService::Show(AdKind kind, std::string_view adUnitId) {
  if (!FullScreen(kind)) return;
  const int k = static_cast<int>(kind);
  Slot& slot = _slots[k];
  // Reports the unit the caller asked for, which can differ from the unit in the slot. The report
  // is posted, so onDisplayFailed comes from Tick and not from within Show.
  auto failDisplay = [&](AdErrorCode code, std::string message) {
    Emit(kind, "show", false);
    AdInfo info = Info(kind);
    info.adUnitIdentifier = std::string(adUnitId);
    Post(Now(), [this, kind, k, code, message = std::move(message), info] {
      Emit(kind, "display_failed", false, AdErrorCodeName(code));
      if (_events[k].onDisplayFailed) _events[k].onDisplayFailed(info.adUnitIdentifier, AdError{code, message}, info);
    });
  };
  if (_screen.showing) return failDisplay(AdErrorCode::FullscreenAdAlreadyShowing, "another advert is on screen");
  if (slot.state != State::Ready || slot.unit != adUnitId)
    return failDisplay(AdErrorCode::FullscreenAdNotReady, "no advert is ready");
  ++slot.shows;
  // Counts every attempt that reaches this point: with failFirstShows at 2, attempts 1 and 2 fail
  // without a random draw and later ones depend on displayFail.
  if (slot.shows <= _settings.failFirstShows[k] || _rng.Value() < _settings.displayFail[k]) {
    slot.state = State::Idle;  // the advert is used up
    return failDisplay(AdErrorCode::AdDisplayFailed, "the advert could not be displayed");
  }
  slot.state = State::Showing;
  Emit(kind, "show", true);
  _screen = Screen{};
  _screen.showing = true;
  _screen.kind = kind;
  _screen.length = _settings.adSeconds;
  float closeAfter = kind == AdKind::Interstitial ? _settings.interstitialCloseAfter : _settings.rewardedCloseAfter;
  // Closing is allowed at the end at the latest: a delay of 30 on an advert of 5 seconds becomes
  // 5.
  _screen.closeAfter = std::min(closeAfter, _settings.adSeconds);
  _screenStart = Now();
  _rewardGiven = false;
  // Fills in the countdown and canClose now, so that a reader sees correct values before the next
  // Tick.
  UpdateScreen(_screenStart);
  Post(Now(), [this, kind, k] {
    AdInfo info = Info(kind);
    Emit(kind, "displayed", true);
    if (_events[k].onDisplayed) _events[k].onDisplayed(info.adUnitIdentifier, info);
    Emit(kind, "revenue", true);
    if (_events[k].onRevenuePaid) _events[k].onRevenuePaid(info.adUnitIdentifier, info);
  });
}

void AdService::UpdateScreen(double now) {
  if (!_screen.showing) return;
  _screen.elapsed = static_cast<float>(std::max(0.0, now - _screenStart));
  // A small tolerance: frame clocks add up floats.
  _screen.finished = _screen.elapsed + 1e-4f >= _screen.length;
  _screen.canClose = _screen.finished || _screen.elapsed + 1e-4f >= _screen.closeAfter;
  // Rounds up, so an unfinished advert shows at least 1. For a length of 5, an elapsed time of 1.2
  // leaves 3.7999 and shows 4.
  _screen.countdown = _screen.finished ? 0 : static_cast<int>(std::ceil(_screen.length - _screen.elapsed - 1e-4f));
  // The flag gives one reward per advert, although Show, Tick and Close all come through here.
  if (_screen.finished && _screen.kind == AdKind::Rewarded && !_rewardGiven) {
    _rewardGiven = true;
    Post(now, [this] {
      AdInfo info = Info(AdKind::Rewarded);
      Emit(AdKind::Rewarded, "reward", true);
      auto& ev = _events[static_cast<int>(AdKind::Rewarded)];
      if (ev.onRewardReceived) ev.onRewardReceived(info.adUnitIdentifier, AdReward{}, info);
    });
  }
}

bool AdService::Close() {
  if (!_screen.showing) return false;
  // Brings the state up to the present before judging it. If this finishes a rewarded video, its
  // reward is posted ahead of the hidden event from CloseNow.
  UpdateScreen(Now());
  if (!_screen.canClose) return false;
  CloseNow();
  return true;
}

void AdService::CloseNow() {
  // Saved first, because resetting the screen below wipes the kind.
  const AdKind kind = _screen.kind;
  const int k = static_cast<int>(kind);
  // Goes into the "hidden" log entry: false when a rewarded video was closed before its reward,
  // true otherwise.
  const bool rewarded = kind == AdKind::Rewarded ? _rewardGiven : true;
  _screen = Screen{};
  // Idle at once, so onHidden can already call Load for the next advert.
  _slots[k].state = State::Idle;
  Post(Now(), [this, kind, k, rewarded] {
    AdInfo info = Info(kind);
    Emit(kind, "hidden", rewarded);
    if (_events[k].onHidden) _events[k].onHidden(info.adUnitIdentifier, info);
  });
}

void AdService::ClickAd() {
  if (!_screen.showing) return;
  const AdKind kind = _screen.kind;
  Post(Now(), [this, kind] {
    AdInfo info = Info(kind);
    Emit(kind, "clicked", true);
    auto& ev = _events[static_cast<int>(kind)];
    if (ev.onClicked) ev.onClicked(info.adUnitIdentifier, info);
  });
}

// ---- banner

void AdService::CreateBanner(std::string_view adUnitId, BannerPosition position) {
  const int k = static_cast<int>(AdKind::Banner);
  // There is one banner: a second create is refused, whatever its unit, until Reset.
  if (_bannerView.created) {
    Emit(AdKind::Banner, "banner_create", false);
    return;
  }
  _slots[k].unit = adUnitId;
  _bannerView.created = true;
  _bannerView.position = position;
  Emit(AdKind::Banner, "banner_create", true);
  bool immediate = !_initialized || !_keyValid || !UnitFormOk(_slots[k].unit);
  StartLoad(AdKind::Banner, immediate ? 0 : _settings.loadSeconds);
}

void AdService::SetBannerBackgroundColor(std::string_view adUnitId, Color color) {
  if (_bannerView.created && _slots[static_cast<int>(AdKind::Banner)].unit == adUnitId) _bannerView.background = color;
}

void AdService::ShowBanner(std::string_view adUnitId) {
  const int k = static_cast<int>(AdKind::Banner);
  bool ok = _bannerView.created && _slots[k].unit == adUnitId;
  Emit(AdKind::Banner, "banner_show", ok);
  if (!ok) return;
  _bannerShown = true;
  // A banner shown before it has loaded stays invisible here; the finished load then makes it
  // visible.
  _bannerView.visible = _bannerLoaded;
  // Hiding and showing the same loaded banner again pays no second revenue.
  if (_bannerLoaded && !_bannerImpression) {
    _bannerImpression = true;
    Post(Now(), [this] {
      AdInfo info = Info(AdKind::Banner);
      Emit(AdKind::Banner, "revenue", true);
      auto& ev = _events[static_cast<int>(AdKind::Banner)];
      if (ev.onRevenuePaid) ev.onRevenuePaid(info.adUnitIdentifier, info);
    });
  }
}

void AdService::HideBanner(std::string_view adUnitId) {
  const int k = static_cast<int>(AdKind::Banner);
  bool ok = _bannerView.created && _slots[k].unit == adUnitId;
  Emit(AdKind::Banner, "banner_hide", ok);
  if (!ok) return;
  // The loaded state is kept, so a later ShowBanner can display the banner at once.
  _bannerShown = false;
  _bannerView.visible = false;
}

void AdService::ClickBanner() {
  if (!_bannerView.visible) return;
  Post(Now(), [this] {
    AdInfo info = Info(AdKind::Banner);
    Emit(AdKind::Banner, "clicked", true);
    auto& ev = _events[static_cast<int>(AdKind::Banner)];
    if (ev.onClicked) ev.onClicked(info.adUnitIdentifier, info);
  });
}

// ---- frame

void AdService::Tick(double now) {
  // Comes before the queue, so a reward that falls due in this Tick is also delivered in it.
  if (_screen.showing) {
    UpdateScreen(now);
    if (_screen.finished && _settings.autoClose) CloseNow();
  }
  if (_pending.empty()) return;
  // Only what is due and was posted before this pass; what the handlers post waits a frame.
  std::vector<Pending> due;
  // Earliest due first, then in posting order: due times 2.0, 2.0 and 1.5 with numbers 3, 5 and 7
  // run as 7, 3, 5.
  std::stable_sort(_pending.begin(), _pending.end(),
                   [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  size_t n = 0;
  while (n < _pending.size() && _pending[n].due <= now + 1e-9) ++n;
  if (n == 0) return;
  due.reserve(n);
  // Moved to a local list before any of them runs, because handlers may post and so grow or
  // reallocate _pending.
  for (size_t i = 0; i < n; ++i) due.push_back(std::move(_pending[i]));
  _pending.erase(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(n));
  for (auto& p : due) p.fn();
}

}  // namespace engine
