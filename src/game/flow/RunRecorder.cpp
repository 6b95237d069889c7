#include "game/flow/RunRecorder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/app/App.h"
#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/flow/Cinematic.h"
#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/TaskUtil.h"
#include "game/flow/ModePlay.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/scoring/AttemptTrace.h"
#include "game/scoring/ScoreManager.h"
#include "game/vehicles/CarControl.h"
#include "game/vehicles/VehicleManager.h"

using namespace engine;

namespace {

constexpr int kGameScene = 1;  // build index of the game scene

struct State {
  // The attempt being recorded.
  bool begun = false;  // the bar has started since the last reset
  uint32_t sceneFrames = 0;  // unpaused frames since the scene's start or reset, up to the bar's
  uint32_t introSkip = 0;    // as RunCode::introSkip
  uint32_t vehicleChosen = 0;  // as RunCode::vehicleChosen
  bool struck = false;
  uint32_t frame = 0;
  RunCode record;
  bool overflow = false;  // more inputs than a code holds
  // The code is written when it is read (after the flight), not at each input: writing it makes
  // strings, and inputs come in flight.
  std::string code;
  bool codeStale = false;
  // The replay.
  bool replay = false;
  bool quitAtEnd = false;
  bool replayStruck = false;
  bool replayVehicle = false;  // the code's vehicle and seat are in place
  size_t nextInput = 0;
  RunCode replayCode;
  std::string replayText;
  bool slow = false;
  bool endPending = false;  // the replay's result screen has opened
  double barPhase = 0;      // the physics step phase at the bar's start
  double replayPhase = -1;  // the original's, when the replay comes from this session
  int listener = 0;
  std::function<void(int)> handlers[3];
};

State& S() {
  static State s;
  return s;
}

// A replay's vehicle and seat, put in place as the vehicle shop's close does: another vehicle is
// built in place of the level's; the same one seats the ragdoll again on the code's seat (the
// scratch store holds it) and swings the bar anew.
void ReplayVehicle() {
  const RunCode& c = S().replayCode;
  auto* pcm = PlayerControlManager::Instance;
  VehicleManager* vm = pcm ? pcm->vehicleManager.get() : nullptr;
  if (c.format < RunCode::kFormat || !vm || !vm->carControl || pcm->modePlay != ModePlay::BreakCar) return;
  if (vm->carControl->idVehicle - 1 != c.vehicle) {
    vm->UseVehicle(c.vehicle);
    return;
  }
  vm->carControl->SeatPlayer();
  pcm->ShowBar(true);
}

// Counts the attempt's frames and, in a replay, strikes and feeds the inputs at theirs. It runs in
// the input phase just before the widgets, where a tap on the strike button is handled.
class RunClock : public EngineSystem {
 public:
  int order() const override { return 1099; }
  void OnFrameBegin() override {
    State& s = S();
    if (s.endPending) {
      s.endPending = false;
      EventLog::Emit("replay", {{"action", "end"}, {"code", s.replayText}});
      if (s.quitAtEnd) Engine::Get().Quit(0);
    }
    if (!s.begun) {
      if (Time::timeScale <= 0) return;
      ++s.sceneFrames;
      // A replay skips the intro on the frame the original did (before the widgets, where the
      // original's tap was handled).
      if (s.replay && s.replayCode.introSkip == s.sceneFrames + 1)
        if (auto* pcm = PlayerControlManager::Instance; pcm && pcm->cinematic && pcm->cinematic->playing())
          pcm->cinematic->SkipNow();
      return;
    }
    if (Time::timeScale > 0) {
      ++s.frame;
      AttemptTrace::Frame();
    }
    if (!s.replay) return;
    const RunCode& c = s.replayCode;
    if (!s.replayVehicle && !s.replayStruck && c.vehicleChosen > 0 && s.frame + 1 >= c.vehicleChosen) {
      s.replayVehicle = true;
      ReplayVehicle();
    }
    if (!s.replayStruck && s.frame >= c.strikeFrame) {
      s.replayStruck = true;
      auto* pcm = PlayerControlManager::Instance;
      if (!pcm || !pcm->Strike(RunCodePower(c.powerStep))) {
        std::fprintf(stderr, "flingbody: the replay could not strike at frame %u: the bar was not swinging\n",
                     static_cast<unsigned>(c.strikeFrame));
        EventLog::Emit("replay", {{"action", "refused"}, {"code", s.replayText}});
        Engine::Get().Quit(1);
        return;
      }
    }
    while (s.nextInput < c.inputs.size() && c.inputs[s.nextInput].frame <= s.frame) {
      const RunInput& in = c.inputs[s.nextInput++];
      if (auto& h = s.handlers[static_cast<int>(in.kind)]) h(in.value);
    }
  }
};

void EnsureClock() {
  static RunClock clock;
  static bool added = false;
  if (!added) {
    Engine::Get().AddSystem(&clock);
    added = true;
  }
}

uint64_t Fnv(uint64_t h, const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(p[i]);
    h *= 1099511628211ull;
  }
  return h;
}

// The number of entries of a list field of the first component of a type, searched through the
// game scene and every template its nodes come from.
int ListLength(const Json& node, const std::string& type, const char* field, int depth = 0) {
  if (depth > 16 || !node.is_object()) return -1;
  if (auto c = node.find("components"); c != node.end() && c->is_array())
    for (const Json& comp : *c)
      if (comp.is_object() && comp.value("type", std::string()) == type) {
        auto f = comp.find(field);
        if (f != comp.end() && f->is_array()) return static_cast<int>(f->size());
      }
  if (auto t = node.find("template"); t != node.end() && t->is_string())
    if (const Template* tp = Content::TryLoad(t->get<std::string>()))
      if (int n = ListLength(tp->root(), type, field, depth + 1); n >= 0) return n;
  for (const char* kids : {"children", "objects"})
    if (auto k = node.find(kids); k != node.end() && k->is_array())
      for (const Json& ch : *k)
        if (int n = ListLength(ch, type, field, depth + 1); n >= 0) return n;
  return -1;
}

}  // namespace

// ------------------------------------------------------------------------------------- recording

void RunRecorder::OnAttemptReset() {
  EnsureClock();
  State& s = S();
  s.begun = false;
  s.sceneFrames = 0;
  s.introSkip = 0;
  s.vehicleChosen = 0;
  s.struck = false;
  s.frame = 0;
  s.code.clear();
  s.codeStale = false;
  // The inputs' room is kept from attempt to attempt (made once, for as many as a code holds).
  std::vector<RunInput> inputs = std::move(s.record.inputs);
  inputs.clear();
  inputs.reserve(RunCode::kMaxInputs);
  s.record = RunCode{};
  s.record.inputs = std::move(inputs);
  s.overflow = false;
  s.replayStruck = false;
  s.replayVehicle = false;
  s.nextInput = 0;
}

void RunRecorder::OnBarStart() {
  State& s = S();
  if (s.begun) return;
  EnsureClock();
  s.begun = true;
  s.frame = 0;
  uint32_t seed = s.replay ? s.replayCode.seed : Random::Stream().NextU32() & RunCode::kSeedMask;
  Random::InitState(seed);
  // A replay from the result screen comes after a scene load at another moment: the physics steps
  // are put back on the frames they fell on in the original. (A fresh program's first attempt
  // needs nothing: its steps fall alike from the start.)
  if (s.replay && s.replayPhase >= 0) Engine::Get().SetStepPhase(s.replayPhase);
  s.barPhase = Engine::Get().stepPhase();
  s.record.seed = seed;
  if (s.replay) {
    auto* pcm = PlayerControlManager::Instance;
    if (pcm && pcm->playerSimulator && static_cast<int>(pcm->playerSimulator->poseStart) != s.replayCode.pose)
      pcm->playerSimulator->SetPoseStart(static_cast<PoseStart>(s.replayCode.pose), false);
    // A vehicle kept from an earlier attempt's choice is there before the bar swings.
    if (s.replayCode.vehicleChosen == 0 && !s.replayVehicle) {
      s.replayVehicle = true;
      VehicleManager* vm = pcm ? pcm->vehicleManager.get() : nullptr;
      if (vm && vm->carControl && vm->carControl->idVehicle - 1 != s.replayCode.vehicle) ReplayVehicle();
    }
  }
}

void RunRecorder::OnStrike(const PlayerControlManager& pcm) {
  State& s = S();
  if (!s.begun || s.struck) return;
  s.struck = true;
  AttemptTrace::Begin();
  RunCode& c = s.record;
  c.contentVersion = RunReplay::ContentVersion();
  c.level = LevelData::CurLevel();
  c.skin = pcm.idPlayer;
  c.skinSim = pcm.idSim;
  c.pose = pcm.playerSimulator ? static_cast<int>(pcm.playerSimulator->poseStart) : 0;
  // The vehicle ridden, which a choice in the vehicle shop may have put in place of the level's own.
  VehicleManager* vm = pcm.vehicleManager.get();
  if (pcm.modePlay == ModePlay::BreakCar && vm && vm->carControl) {
    c.vehicle = vm->carControl->idVehicle - 1;
    c.seat = vm->carControl->seatIndex;
  } else {
    c.vehicle = LevelData::CurVehicle();
    c.seat = 0;
  }
  c.vehicleChosen = s.vehicleChosen;
  c.weapon = LevelData::CurWeapon();
  // Attempts are counted (and the bonus of every third level given) only on the highest unlocked
  // level; 0 stands for an attempt on a level below it.
  auto* sm = ScoreManager::Instance;
  c.attemptOnLevel = sm && sm->bPlayMaxLevel ? std::min(31, std::max(1, LevelData::GetCountLevel(c.level))) : 0;
  c.slowBar = pcm.barSlow();
  c.powerStep = RunCodePowerStep(pcm.ratio);
  c.strikeFrame = s.frame;
  c.introSkip = s.introSkip;
  // A replay's attempt is the replayed one, inputs and all (they are fed, not recorded).
  if (s.replay) {
    c.inputs = s.replayCode.inputs;
    c.introSkip = s.replayCode.introSkip;
    c.vehicleChosen = s.replayCode.vehicleChosen;
  }
  s.codeStale = true;
}

void RunRecorder::OnIntroSkip() {
  State& s = S();
  if (!s.begun && !s.replay) s.introSkip = s.sceneFrames + 1;
}

void RunRecorder::OnVehicleChosen() {
  State& s = S();
  if (s.begun && !s.struck && !s.replay) s.vehicleChosen = s.frame + 1;
}

void RunRecorder::Input(RunInput::Kind kind, int value) {
  State& s = S();
  if (!s.struck || s.replay || s.overflow) return;
  if (s.record.inputs.size() >= static_cast<size_t>(RunCode::kMaxInputs)) {
    s.overflow = true;
    s.code.clear();
    s.codeStale = false;
    Log::Warning("run code: more inputs than a code holds; this attempt gets no code");
    return;
  }
  s.record.inputs.push_back({kind, s.frame, value});
  s.codeStale = true;
}

const std::string& RunRecorder::Code() {
  State& s = S();
  if (s.codeStale) {
    s.codeStale = false;
    s.code = EncodeRunCode(s.record);
    if (s.code.empty()) Log::Warning("run code: this attempt does not fit a code");
  }
  return s.code;
}
const RunCode& RunRecorder::Record() { return S().record; }
uint32_t RunRecorder::Frame() { return S().frame; }
double RunRecorder::BarStepPhase() { return S().barPhase; }

// ------------------------------------------------------------------------------------- replay

uint32_t RunReplay::ContentVersion() {
  static uint32_t version = [] {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const char* dir : {"scenes", "resources", "animations", "sounds"}) {
      fs::path root = Content::Root() / dir;
      for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    uint64_t h = Fnv(14695981039346656037ull, kVersion, std::char_traits<char>::length(kVersion));
    std::vector<char> buf(1 << 16);
    for (const fs::path& f : files) {
      std::string rel = fs::relative(f, Content::Root(), ec).generic_string();
      h = Fnv(h, rel.data(), rel.size() + 1);
      std::ifstream in(f, std::ios::binary);
      while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        h = Fnv(h, buf.data(), static_cast<size_t>(in.gcount()));
      }
    }
    return static_cast<uint32_t>((h ^ (h >> 20) ^ (h >> 40)) & RunCode::kVersionMask);
  }();
  return version;
}

RunCodeLimits RunReplay::Limits() {
  RunCodeLimits l;
  l.contentVersion = ContentVersion();
  try {
    const auto& scenes = Content::Scenes();
    if (kGameScene < static_cast<int>(scenes.size())) {
      const SceneEntry& e = scenes[static_cast<size_t>(kGameScene)];
      Json scene = Content::ReadJsonFile(Content::Root() / e.file, e.file);
      l.levelCount = std::max(0, ListLength(scene, "MapManager", "Maps"));
      int skins = ListLength(scene, "SkinContainer", "idPefs");
      int sims = ListLength(scene, "SkinContainer", "idSimPef");
      if (skins >= 0) l.skinCount = skins;
      if (sims >= 0) l.skinSimCount = sims;
    }
  } catch (const ContentError& e) {
    Log::Warning(std::string("run code: ") + e.what());
  }
  return l;
}

RunCodeDecoded RunReplay::Check(std::string_view text) { return DecodeRunCode(text, Limits()); }

bool RunReplay::Start(const std::string& text, bool quitAtEnd, std::string& error) {
  RunCodeDecoded d = Check(text);
  if (!d.ok()) {
    error = d.message;
    EventLog::Emit("replay", {{"action", "refused"}, {"code", text}});
    return false;
  }
  Arm(d.code, text, quitAtEnd);
  return true;
}

void RunReplay::Arm(const RunCode& code, const std::string& text, bool quitAtEnd, double stepPhase) {
  State& s = S();
  s.replayPhase = stepPhase;
  EnsureClock();
  s.replay = true;
  s.quitAtEnd = quitAtEnd;
  s.replayCode = code;
  s.replayText = text;
  s.replayStruck = false;
  s.replayVehicle = false;
  s.nextInput = 0;
  s.endPending = false;
  // In a window the replay runs on the fixed clock a headless run has, frame for frame.
  Engine::Get().fixedFrameSeconds = 1.0 / 60.0;
  // The saved game stays as it is: the replay plays on a scratch copy of it.
  TaskUtil::BeginScratch();
  LevelData::SetCurLevel(code.level);
  const int levels = Limits().levelCount;
  LevelData::SetMaxLevelUnlocked(code.attemptOnLevel > 0 || code.level + 1 >= levels ? code.level : code.level + 1);
  LevelData::SetCurSkin(code.skin);
  LevelData::SetCurSkinSim(code.skinSim);
  LevelData::SetCurVehicle(code.vehicle);
  if (code.format >= RunCode::kFormat) TaskUtil::SetInt(StoreKeys::VehicleCurrentPos(code.vehicle), code.seat);
  LevelData::SetCurWeapon(code.weapon);
  LevelData::SetCountLevel(code.level, std::max(0, code.attemptOnLevel - 1));
  LevelData::SetRateUSNow(true);
  EventLog::Emit("replay", {{"action", "start"}, {"code", text}});
  if (!s.listener)
    s.listener = EventLog::AddListener([](std::string_view type, const EventField*, size_t, std::string_view) {
      if (S().replay && type == "result") S().endPending = true;
    });
}

void RunReplay::Reload() {
  RunRecorder::OnAttemptReset();
  SceneManager::LoadSceneAsync(kGameScene);
}

void RunReplay::Leave() {
  State& s = S();
  if (!s.replay) return;
  s.replay = false;
  SetSlow(false);
  Engine::Get().fixedFrameSeconds = 0;
  TaskUtil::EndScratch();
  RunRecorder::OnAttemptReset();
  SceneManager::LoadSceneAsync(kGameScene);
}

bool RunReplay::active() { return S().replay; }
const RunCode& RunReplay::code() { return S().replayCode; }
const std::string& RunReplay::text() { return S().replayText; }
void RunReplay::SetSlow(bool slow) {
  S().slow = slow;
  // Half speed for the watcher: each frame is held twice as long, and plays as it did.
  Engine::Get().minFrameWallSeconds = slow ? 1.0 / 30.0 : 0;
}
bool RunReplay::slow() { return S().slow; }

void RunReplay::SetInputHandler(RunInput::Kind kind, std::function<void(int)> handler) {
  S().handlers[static_cast<int>(kind)] = std::move(handler);
}
