/*
 * Checks which state an Animator is in and what its layers add up to: conditions, triggers, exit
 * times, fades, Any State, layer weights, written defaults and clip events. The tests build a
 * small controller from JSON, set parameters, step time by hand and then read the state, its
 * normalized time and Body's position. The clips hold mostly constant positions, so the position
 * shows which state or mix is being applied. Tests that loop over cases reset the engine or rebind
 * the animator between them, so that time, parameters and weights from one case do not leak into
 * the next.
 */
#include <functional>

#include "AnimFixture.h"
#include "engine/core/Registry.h"

using namespace engine;

// Clip events name their target by string, as in "function": "Hit", so the names here must match
// those used in the clips below.
FB_REGISTER_COMPONENT(AnimProbe) {
  t.Operation("Hit", &AnimProbe::Hit);
  t.Operation("Count", &AnimProbe::Count);
  t.Operation("Take", &AnimProbe::Take);
  t.Operation("Say", &AnimProbe::Say);
}

namespace {

// Two looping one-second states; A -> B by whatever condition the case puts in.
std::string TwoStates(const std::string& conditions, const std::string& extra = "") {
  // The conditions argument must be a complete JSON array. The extra text lands right after it
  // inside the same transition object, so it has to begin with a comma, as in , "exitTime": 0.75.
  // ClipA holds x at 0 and ClipB at 10, so the position alone tells which state is playing.
  return R"({
    "parameters": [
      {"name": "go", "type": "trigger"}, {"name": "i", "type": "int"}, {"name": "f", "type": "float"},
      {"name": "b", "type": "bool"}, {"name": "b2", "type": "bool"}
    ],
    "clips": {
      "ClipA": {"wrap": "loop", "length": 1, "curves": [{"path": "Body", "property": "position.x", "keys": [[0, 0], [1, 0]]}]},
      "ClipB": {"wrap": "loop", "length": 1, "curves": [{"path": "Body", "property": "position.x", "keys": [[0, 10], [1, 10]]}]}
    },
    "layers": [{"name": "Base", "states": [
      {"name": "A", "clip": "ClipA", "transitions": [{"to": "B", "conditions": )" +
         conditions + extra + R"(}]},
      {"name": "B", "clip": "ClipB"}
    ]}]
  })";
}

}  // namespace

TEST_F(AnimTest, TransitionConditionsOnEveryParameterType) {
  struct Case {
    const char* cond;
    std::function<void(Animator*)> set;
    bool moves;
  };
  // Greater and Less are strict, which is why the threshold itself appears as a case that must not
  // move: 2 against 2, and 0.5 against 0.5. Cases with an empty setter rely on the parameters
  // starting at 0 and false.
  const Case cases[] = {
      {R"([{"parameter": "i", "mode": "Equals", "threshold": 2}])", [](Animator* a) { a->SetInteger("i", 2); }, true},
      {R"([{"parameter": "i", "mode": "Equals", "threshold": 2}])", [](Animator* a) { a->SetInteger("i", 3); }, false},
      {R"([{"parameter": "i", "mode": "NotEqual", "threshold": 0}])", [](Animator* a) { a->SetInteger("i", 1); }, true},
      {R"([{"parameter": "i", "mode": "NotEqual", "threshold": 0}])", [](Animator*) {}, false},
      {R"([{"parameter": "i", "mode": "Greater", "threshold": 2}])", [](Animator* a) { a->SetInteger("i", 3); }, true},
      {R"([{"parameter": "i", "mode": "Greater", "threshold": 2}])", [](Animator* a) { a->SetInteger("i", 2); }, false},
      {R"([{"parameter": "i", "mode": "Less", "threshold": 2}])", [](Animator* a) { a->SetInteger("i", 1); }, true},
      {R"([{"parameter": "i", "mode": "Less", "threshold": 2}])", [](Animator* a) { a->SetInteger("i", 2); }, false},
      {R"([{"parameter": "f", "mode": "Greater", "threshold": 0.5}])", [](Animator* a) { a->SetFloat("f", 0.6f); }, true},
      {R"([{"parameter": "f", "mode": "Greater", "threshold": 0.5}])", [](Animator* a) { a->SetFloat("f", 0.5f); }, false},
      {R"([{"parameter": "f", "mode": "Less", "threshold": 0.5}])", [](Animator* a) { a->SetFloat("f", 0.4f); }, true},
      {R"([{"parameter": "f", "mode": "Less", "threshold": 0.5}])", [](Animator* a) { a->SetFloat("f", 0.5f); }, false},
      {R"([{"parameter": "b"}])", [](Animator* a) { a->SetBool("b", true); }, true},
      {R"([{"parameter": "b", "mode": "If"}])", [](Animator*) {}, false},
      {R"([{"parameter": "b", "mode": "IfNot"}])", [](Animator*) {}, true},
      {R"([{"parameter": "b", "mode": "IfNot"}])", [](Animator* a) { a->SetBool("b", true); }, false},
      // All conditions must hold.
      {R"([{"parameter": "b"}, {"parameter": "b2"}])", [](Animator* a) { a->SetBool("b", true); }, false},
      {R"([{"parameter": "b"}, {"parameter": "b2"}])",
       [](Animator* a) {
         a->SetBool("b", true);
         // The hash of a name reaches the same parameter as the name itself.
         a->SetBool(Animator::StringToHash("b2"), true);
       },
       true},
  };
  for (const Case& c : cases) {
    Engine::Get().Reset();
    Animator* a = Make(TwoStates(c.cond));
    c.set(a);
    // These transitions have no duration, so one step both takes the transition and writes the new
    // state's pose; x is already 10 when it is read.
    a->Update(0.1f);
    EXPECT_EQ(State(a), c.moves ? "B" : "A") << c.cond;
    EXPECT_FLOAT_EQ(body->transform.localPosition().x, c.moves ? 10.f : 0.f) << c.cond;
  }
}

TEST_F(AnimTest, TriggerIsConsumedOnlyByTheTransitionThatTakesIt) {
  Animator* a = Make(TwoStates(R"([{"parameter": "go"}])"));
  a->Update(0.1f);
  a->SetTrigger("go");
  // GetBool also reads a trigger, which shows whether it is still waiting to be taken.
  EXPECT_TRUE(a->GetBool("go"));
  a->Update(0.1f);
  EXPECT_EQ(State(a), "B");
  EXPECT_FALSE(a->GetBool("go")) << "taken, so consumed";
  // B has no transition on it: a trigger set there stays set until reset.
  a->SetTrigger("go");
  a->Update(0.5f);
  EXPECT_TRUE(a->GetBool("go"));
  a->ResetTrigger("go");
  EXPECT_FALSE(a->GetBool("go"));
}

TEST_F(AnimTest, ExitTimeCarriesTheRestOfTheStepIntoTheNextState) {
  // With an empty condition list the exit time alone decides. The clip lasts one second, so
  // normalized time and seconds are the same number here.
  Animator* a = Make(TwoStates("[]", R"(, "exitTime": 0.75)"));
  a->Update(0.5f);
  EXPECT_EQ(State(a), "A");
  a->Update(0.3f);  // crosses 0.75 with 0.05 s to spare
  ASSERT_EQ(State(a), "B");
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.05f, 1e-5f);
}

TEST_F(AnimTest, ExitTimeUpToOneIsOfferedEveryPassAboveOneOnce) {
  // b is false while 0.5, 1.0 and 1.2 go by, then true; the state after reaching 1.6, 2.1, 4.1.
  struct Case {
    const char* exitTime;
    const char* at16;
    const char* at21;
    const char* at41;
  };
  // At 1.6 the step from 1.3 has crossed 1.5, the second pass of 0.5, so that case leaves. Exit
  // time 1 comes round again at 2.0, inside the step to 2.1. Exit time 1.2 went by once while b
  // was false and is not offered at 2.2 or 3.2, so A is kept to the end.
  for (const Case& c : {Case{"0.5", "B", "B", "B"}, Case{"1", "A", "B", "B"}, Case{"1.2", "A", "A", "A"}}) {
    Engine::Get().Reset();
    Animator* a = Make(TwoStates(R"([{"parameter": "b"}])", std::string(", \"exitTime\": ") + c.exitTime));
    // This single step runs past 0.5, 1.0 and 1.2 with b still false; b must be set only after it,
    // or the first offer would be taken.
    a->Update(1.3f);
    a->SetBool("b", true);
    a->Update(0.3f);
    EXPECT_EQ(State(a), c.at16) << c.exitTime;
    a->Update(0.5f);
    EXPECT_EQ(State(a), c.at21) << c.exitTime;
    if (std::string(c.exitTime) == "1") {
      EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f, 1e-5f) << "the rest of the step after 2.0";
    }
    a->Update(2.f);
    EXPECT_EQ(State(a), c.at41) << c.exitTime;
  }
}

TEST_F(AnimTest, CrossFadeBlendsKeyedValuesMidway) {
  // Rotation blends the short way round: 170 to -170 passes 180, not 0.
  const char* json = R"({
    "parameters": [{"name": "go", "type": "trigger"}],
    "clips": {
      "ClipA": {"length": 2, "curves": [
        {"path": "Body", "property": "position", "keys": [[0, [0, 4]], [2, [0, 4]]]},
        {"path": "Body", "property": "rotation", "keys": [[0, 170]]}]},
      "ClipB": {"length": 2, "curves": [
        {"path": "Body", "property": "position", "keys": [[0, [10, 8]], [2, [10, 8]]]},
        {"path": "Body", "property": "rotation", "keys": [[0, -170]]}]}
    },
    "layers": [{"states": [
      {"name": "A", "clip": "ClipA", "transitions": [
        {"to": "B", "conditions": [{"parameter": "go"}], "duration": %s, "fixedDuration": %s}]},
      {"name": "B", "clip": "ClipB"}
    ]}]
  })";
  // One second either way: in seconds, or as half of the two-second source clip.
  for (auto [duration, fixed] : {std::pair{"1", "true"}, std::pair{"0.5", "false"}}) {
    Engine::Get().Reset();
    // The buffer must hold the whole controller text, because snprintf cuts off what does not fit
    // and the JSON would end in the middle. The text may contain no percent sign other than the
    // placeholders.
    char buf[2048];
    std::snprintf(buf, sizeof buf, json, duration, fixed);
    Animator* a = Make(buf);
    a->SetTrigger("go");
    // Half of a one-second fade weighs both clips equally: x is (0 + 10) / 2 = 5, y is (4 + 8) / 2
    // = 6, and the angle is halfway from 170 to 190.
    a->Update(0.5f);
    ASSERT_TRUE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("B"));
    Vec3 p = body->transform.localPosition();
    EXPECT_NEAR(p.x, 5.f, 1e-4f) << duration;
    EXPECT_NEAR(p.y, 6.f, 1e-4f);
    EXPECT_NEAR(body->transform.localEulerAngles().z, 180.f, 1e-3f);
    a->Update(0.5f);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_EQ(State(a), "B");
    EXPECT_NEAR(body->transform.localPosition().x, 10.f, 1e-5f);
    // B's clock started with the fade, so it has run 1 s of its two-second clip.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f) << "B played through the fade";
  }
}

TEST_F(AnimTest, AnyStateHasPriorityAndSelfTransitionIsOptional) {
  const char* json = R"({
    "parameters": [{"name": "hit", "type": "trigger"}],
    "clips": {"C": {"wrap": "loop", "length": 1, "curves": [{"path": "Body", "property": "position.y", "keys": [[0, 0], [1, 1]]}]}},
    "layers": [{"states": [
        {"name": "A", "clip": "C", "transitions": [{"to": "B", "conditions": [{"parameter": "hit"}]}]},
        {"name": "B", "clip": "C"},
        {"name": "Hit", "clip": "C"}],
      "anyState": [{"to": "Hit", "conditions": [{"parameter": "hit"}], "canTransitionToSelf": %s}]}]
  })";
  for (bool self : {false, true}) {
    Engine::Get().Reset();
    char buf[2048];
    std::snprintf(buf, sizeof buf, json, self ? "true" : "false");
    Animator* a = Make(buf);
    // One trigger satisfies both A's transition to B and the Any State transition to Hit, so the
    // state reached shows which is looked at first.
    a->SetTrigger("hit");
    a->Update(0.1f);
    ASSERT_EQ(State(a), "Hit") << "Any State comes before the state's own transitions";
    // Brings Hit to 0.4, so that a restart (0.1 after the next step) and plain playing on (0.5)
    // give different times.
    a->Update(0.3f);
    a->SetTrigger("hit");
    a->Update(0.1f);
    EXPECT_EQ(State(a), "Hit");
    if (self) {
      EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f, 1e-5f) << "restarted";
      EXPECT_FALSE(a->GetBool("hit"));
    } else {
      EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f) << "kept playing";
      EXPECT_TRUE(a->GetBool("hit")) << "not taken, not consumed";
    }
  }
}

TEST_F(AnimTest, HigherLayerOverridesByWeightAndOnlyWhatItKeys) {
  Animator* a = Make(R"({
    "clips": {
      "Base": {"curves": [{"path": "Body", "property": "position", "keys": [[0, [0, 7]]]}]},
      "Over": {"curves": [{"path": "Body", "property": "position.x", "keys": [[0, 10]]}],
               "events": [{"time": 0, "function": "Hit"}]}
    },
    "layers": [
      {"name": "Base", "states": [{"name": "A", "clip": "Base"}]},
      {"name": "Top", "weight": 0, "states": [{"name": "A", "clip": "Over"}]}]
  })");
  ASSERT_EQ(a->layerCount(), 2);
  EXPECT_EQ(a->GetLayerIndex("Top"), 1);
  // Weight 0 has to come first. Top's only event sits at time 0, and the first step passes it
  // while the layer is silent; starting with another weight would fire it and spoil the zero count
  // below. The x values are 10 times the weight, as the base layer holds x at 0.
  for (auto [w, x] : {std::pair{0.f, 0.f}, std::pair{0.25f, 2.5f}, std::pair{1.f, 10.f}}) {
    a->SetLayerWeight(1, w);
    a->Update(0.1f);
    EXPECT_NEAR(body->transform.localPosition().x, x, 1e-5f) << w;
    EXPECT_NEAR(body->transform.localPosition().y, 7.f, 1e-5f) << "y is the base layer's";
  }
  a->SetLayerWeight(0, 0.f);
  EXPECT_EQ(a->GetLayerWeight(0), 1.f) << "the base layer always counts fully";
  // Puts Top back to its own weight of 0 and its clip back to the start, so the event is passed in
  // silence once more.
  a->Rebind();
  a->Update(0.1f);
  EXPECT_EQ(probe->hits, 0) << "a layer at weight 0 fires no events";
  a->SetLayerWeight(1, 0.5f);
  // The explicit time rewinds the state so that the event at 0 is met again, now with weight.
  // Without a time, Play on the running state would keep its position past the event.
  a->Play("A", 1, 0.f);
  a->Update(0.1f);
  EXPECT_EQ(probe->hits, 1);
}

TEST_F(AnimTest, WriteDefaultsPutsUnkeyedChannelsBackToRest) {
  const char* json = R"({
    "parameters": [{"name": "go", "type": "trigger"}],
    "clips": {
      "XY": {"curves": [{"path": "Body", "property": "position", "keys": [[0, [5, 5]]]}]},
      "X": {"curves": [{"path": "Body", "property": "position.x", "keys": [[0, 9]]}]}
    },
    "layers": [{"states": [
      {"name": "A", "clip": "XY", "transitions": [{"to": "B", "conditions": [{"parameter": "go"}]}]},
      {"name": "B", "clip": "X", "writeDefaults": %s}]}]
  })";
  for (bool wd : {true, false}) {
    Engine::Get().Reset();
    char buf[2048];
    std::snprintf(buf, sizeof buf, json, wd ? "true" : "false");
    Animator* a = Make(buf);
    a->Update(0.1f);
    EXPECT_FLOAT_EQ(body->transform.localPosition().y, 5.f);
    a->SetTrigger("go");
    // B keys x but not y. Writing defaults returns y to its rest value of 0; without it, y keeps
    // the 5 that A wrote last.
    a->Update(0.1f);
    EXPECT_FLOAT_EQ(body->transform.localPosition().x, 9.f);
    EXPECT_FLOAT_EQ(body->transform.localPosition().y, wd ? 0.f : 5.f) << "writeDefaults " << wd;
  }
}

TEST_F(AnimTest, PlayAndCrossFadeFromCode) {
  Animator* a = Make(TwoStates(R"([{"parameter": "go"}])"));
  a->Update(0.25f);
  // The state changes at the call itself, without waiting for an Update.
  a->Play("B");
  EXPECT_EQ(State(a), "B");
  a->Update(0.25f);
  a->Play("B");  // already playing: keeps its time
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-5f);
  a->Play("B", 0, 0.5f);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
  a->Update(0);
  EXPECT_FLOAT_EQ(body->transform.localPosition().x, 10.f);
  a->CrossFadeInFixedTime("A", 0.4f);
  // A quarter of the 0.4 s fade from x 10 to x 0 leaves 10 * 0.75 = 7.5.
  a->Update(0.1f);
  EXPECT_TRUE(a->IsInTransition(0));
  EXPECT_NEAR(body->transform.localPosition().x, 7.5f, 1e-4f);
  // Called while the fade to A is still running, so it also shows that a new request replaces an
  // unfinished one.
  a->CrossFade("B", 0.f);
  EXPECT_EQ(State(a), "B") << "a zero-length fade switches at once";
  // An unknown name is logged and otherwise ignored: B goes on playing.
  a->Play("Nope");
  EXPECT_EQ(Count("Play: no such state"), 1);
  EXPECT_EQ(State(a), "B");
}

TEST_F(AnimTest, UnknownParametersAndWrongTypesWarnOnce) {
  Animator* a = Make(TwoStates(R"([{"parameter": "go"}])"));
  // Repeating the calls shows that each problem is logged once, not once per call. The float
  // written to the int parameter is dropped, so i still reads 0.
  for (int k = 0; k < 3; ++k) {
    a->SetInteger("missing", 1);
    a->SetFloat("i", 1.f);
  }
  EXPECT_EQ(a->GetInteger("i"), 0);
  EXPECT_EQ(Count("no parameter"), 1);
  EXPECT_EQ(Count("'i' has another type"), 1);
}

TEST_F(AnimTest, AFullyOverriddenLayerFiresNoEvents) {
  // Base and Top key the same channel; Side keys another one and never hides Base.
  Animator* a = Make(R"({
    "clips": {
      "Base": {"curves": [{"path": "Body", "property": "position.x", "keys": [[0, 1]]}], "events": [{"time": 0, "function": "Count", "int": 0}]},
      "Top": {"curves": [{"path": "Body", "property": "position.x", "keys": [[0, 2]]}], "events": [{"time": 0, "function": "Count", "int": 1}]},
      "Side": {"curves": [{"path": "Body/ArmL", "property": "position.x", "keys": [[0, 3]]}], "events": [{"time": 0, "function": "Count", "int": 2}]}
    },
    "layers": [
      {"name": "Base", "states": [{"name": "A", "clip": "Base"}]},
      {"name": "Top", "states": [{"name": "A", "clip": "Top"}]},
      {"name": "Side", "weight": 1, "states": [{"name": "A", "clip": "Side"}]}]
  })");
  using Calls = std::vector<std::string>;
  // At weight 0 Top is silent. At 0.5 Base still shows through, so both fire. At 1 Top covers the
  // one channel Base keys, and Base goes silent, while Side at full weight hides nothing because
  // it keys the arm. The wanted calls are listed in layer order.
  for (auto [w, want] : {std::pair{0.f, Calls{"Count:0", "Count:2"}}, std::pair{0.5f, Calls{"Count:0", "Count:1", "Count:2"}},
                         std::pair{1.f, Calls{"Count:1", "Count:2"}}}) {
    // Rebind rewinds the clips so that their events at time 0 fire again, but it also resets layer
    // weights, so the weight has to be set after it.
    a->Rebind();
    a->SetLayerWeight(1, w);
    probe->calls.clear();
    a->Update(0.1f);
    EXPECT_EQ(probe->calls, want) << "Top at weight " << w;
  }
}
