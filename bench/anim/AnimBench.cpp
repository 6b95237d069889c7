// Cost of advancing animators: a character rig of 14 parts (rotation and position keyed on
// every part), five pose layers with one weighted in, cross-fades and events.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"

using namespace engine;

namespace {

// Stands in for a game script on the rig's root: the Strike clip's event names AdForce, and the
// registration below ties that name to this method.
struct Receiver : Component {
  int hits = 0;
  void AdForce() { ++hits; }
  unsigned frameCalls() const override { return 0; }
};

// Returns two comma-joined curve objects per part, without enclosing brackets, so the caller
// supplies them. Rotation peaks halfway: Curves(60, 0.5f) takes Part3 from 0 to 63 at 0.25 s and
// back to 0 at 0.5 s. The paths must match the child names MakeRig creates.
std::string Curves(float amp, float len) {
  std::string s;
  for (int i = 0; i < 14; ++i) {
    std::string p = "Part" + std::to_string(i);
    if (!s.empty()) s += ",";
    s += R"({"path": ")" + p + R"(", "property": "rotation", "interp": "smooth", "keys": [[0, 0], [)" +
         std::to_string(len / 2) + ", " + std::to_string(amp + i) + "], [" + std::to_string(len) + ", 0]]}";
    s += R"(,{"path": ")" + p + R"(", "property": "position", "keys": [[0, [0, 0]], [)" + std::to_string(len) +
         R"(, [0.1, 0.2]]]})";
  }
  return s;
}

std::string RigController() {
  std::string clips = R"("Stand": {"wrap": "loop", "length": 1.2, "curves": [)" + Curves(10, 1.2f) + "]}," +
                      R"("Strike": {"length": 0.5, "curves": [)" + Curves(60, 0.5f) +
                      R"(], "events": [{"time": 0.25, "function": "AdForce"}]})";
  std::string layers;
  for (int l = 0; l < 5; ++l) {
    if (l) layers += ",";
    // All five layers carry the same two-state graph, but only layer 2 gets weight 1; the rest
    // stay at 0.
    layers += R"({"name": "Pose)" + std::to_string(l) + R"(", "weight": )" + (l == 2 ? "1" : "0") + R"(, "states": [
      {"name": "Stand", "clip": "Stand", "transitions": [{"to": "Strike", "conditions": [{"parameter": "Attack", "mode": "Equals", "threshold": 2}], "duration": 0.1}]},
      {"name": "Strike", "clip": "Strike", "speedParameter": "fSpeed", "transitions": [{"to": "Stand", "exitTime": 1, "duration": 0.1}]}]})";
  }
  return R"({"parameters": [{"name": "Attack", "type": "int", "default": 1}, {"name": "fSpeed", "type": "float", "default": 1}],
    "clips": {)" + clips + R"(}, "layers": [)" + layers + "]}";
}

// Builds the rig while its root is inactive and activates it last, so the Animator goes live with
// its parts, receiver and controller already in place.
Animator* MakeRig(const std::shared_ptr<const AnimatorController>& c) {
  GameObject* root = GameObject::Create("Rig");
  root->SetActive(false);
  for (int i = 0; i < 14; ++i) GameObject::Create("Part" + std::to_string(i), &root->transform);
  root->AddComponent<Receiver>();
  auto* a = root->AddComponent<Animator>();
  a->controller.asset = c;
  root->SetActive(true);
  return a;
}

void Drive(Animator* a, int frame) {
  static const int attack = Animator::StringToHash("Attack");
  // At 1/60 s a frame, Attack holds 2 for 0.5 s and then 1 for 1 s; frame 0 already asks for the
  // strike.
  a->SetInteger(attack, frame % 90 < 30 ? 2 : 1);
}

}  // namespace

// The string must equal the event's "function" in RigController.
FB_REGISTER_COMPONENT(Receiver) { t.Operation("AdForce", &Receiver::AdForce); }

static void BM_AnimatorAdvance(benchmark::State& state) {
  Log::SetQuiet(true);
  Engine::Get().Reset();
  auto c = AnimatorController::Parse(RigController(), "bench.controller.json");
  Animator* a = MakeRig(c);
  int frame = 0;
  for (auto _ : state) {
    // The parameter write is inside the timed loop, so its cost counts too.
    Drive(a, frame++);
    a->Advance(1.f / 60);
  }
  state.SetItemsProcessed(state.iterations());
  Engine::Get().Reset();
}
BENCHMARK(BM_AnimatorAdvance);

static void BM_SystemFrame(benchmark::State& state) {
  Log::SetQuiet(true);
  Engine::Get().Reset();
  auto c = AnimatorController::Parse(RigController(), "bench.controller.json");
  std::vector<Animator*> rigs;
  // Every rig shares the one parsed controller.
  for (int i = 0; i < state.range(0); ++i) rigs.push_back(MakeRig(c));
  int frame = 0;
  for (auto _ : state) {
    for (auto* a : rigs) Drive(a, frame);
    ++frame;
    AnimationSystem::Get().OnAnimate(1.f / 60);
  }
  // One iteration counts as one item per rig, so the item rate compares with BM_AnimatorAdvance.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  Engine::Get().Reset();
}
BENCHMARK(BM_SystemFrame)->Arg(10)->Arg(100);

static void BM_LoadController(benchmark::State& state) {
  std::string text = RigController();
  // The text is built once beforehand; each iteration times the parse and the release of its
  // result.
  for (auto _ : state) benchmark::DoNotOptimize(AnimatorController::Parse(text, "bench.controller.json"));
}
BENCHMARK(BM_LoadController);

BENCHMARK_MAIN();
