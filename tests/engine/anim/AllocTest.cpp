// Steady play must not touch the heap: every global allocation in this binary is counted.
#include <string>

#include "AllocCounter.h"
#include "AnimFixture.h"


using namespace engine;

TEST_F(AnimTest, SteadyPlayAllocatesNothing) {
  if (!FB_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  Animator* a = Make(R"({
    "parameters": [{"name": "go", "type": "trigger"}, {"name": "fSpeed", "type": "float", "default": 1}],
    "clips": {
      "Loop": {"wrap": "loop", "length": 0.5, "curves": [
        {"path": "Body", "property": "position", "keys": [[0, [0, 0]], [0.25, [1, 2]], [0.5, [0, 0]]]},
        {"path": "Body/ArmL", "property": "rotation", "interp": "smooth", "keys": [[0, -30], [0.5, 30]]},
        {"path": "", "property": "color.a", "keys": [[0, 1], [0.5, 0]]}],
        "events": [{"time": 0.1, "function": "Hit", "int": 3}]},
      "Kick": {"length": 0.4, "curves": [{"path": "Body", "property": "position.x", "keys": [[0, 5], [0.4, 6]]}],
               "events": [{"time": 0.2, "function": "Hit", "float": 1.5}]}
    },
    "layers": [
      {"states": [
        {"name": "A", "clip": "Loop", "speedParameter": "fSpeed",
         "transitions": [{"to": "B", "conditions": [{"parameter": "go"}], "duration": 0.1}]},
        {"name": "B", "clip": "Kick", "transitions": [{"to": "A", "exitTime": 1, "duration": 0.05}]}]},
      {"name": "Over", "weight": 0.5, "states": [{"name": "A", "clip": "Kick"}]}]
  })");
  const int go = Animator::StringToHash("go");
  const int fSpeed = Animator::StringToHash("fSpeed");
  auto play = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      // The trigger moves A to B, and Kick ends after 0.4 s (24 frames) and returns to A before
      // the next trigger at 40, so crossfades keep happening while allocations are counted.
      if (i % 40 == 0) a->SetTrigger(go);
      a->SetFloat(fSpeed, 1.f + (i % 3) * 0.25f);
      a->Advance(1.f / 60);
      if (i % 100 == 0) a->Update(0.f);
    }
  };
  // Four seconds with six triggers take both states, their transitions and their events through
  // once, so whatever is allocated on first use exists before counting starts.
  play(240);  // warm up
  int hits = probe->hits;
  alloccount::Scope counting;
  long before = alloccount::Total();
  play(600);
  long during = alloccount::Total() - before;
  EXPECT_EQ(during, 0);
  // A counter stuck at one value would also pass the check above, so a deliberate allocation must
  // raise the total.
  auto* probeString = new std::string(64, 'x');  // the counter does see allocations
  EXPECT_GT(alloccount::Total() - before, during);
  delete probeString;
  // Ten seconds of play must add more than 20 hits; a count of zero allocations would prove little
  // if the animation had stalled.
  EXPECT_GT(probe->hits, hits + 20) << "events kept firing";
}
