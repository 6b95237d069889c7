/*
 * Checks how an Animator turns clip curves into values on scene objects, and how it finds and
 * gives back their resting values. Curves are first evaluated alone; the later tests build an
 * animator from JSON with Make, step it with Update or Frames, and read the result off the body,
 * arm and probe that the tests share through the AnimTest fixture. Expected values follow from the
 * time summed over the steps, so adding, removing or resizing an Update shifts what comes after
 * it.
 */
#include "AnimFixture.h"

using namespace engine;

TEST_F(AnimTest, CurvesInterpolateLinearConstantAndSmooth) {
  // All four curves run from 0 to 1 over one second, so only the interpolation tells them apart.
  // The smooth one is 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625. The last adds its
  // leaving slope of 2 times t³ - 2t² + t, which is 2 * 0.140625, giving 0.4375.
  auto clip = AnimationClip::Parse(Json::parse(R"({"curves": [
      {"property": "position.x", "keys": [[0, 0], [1, 1]]},
      {"property": "position.x", "interp": "constant", "keys": [[0, 0], [1, 1]]},
      {"property": "position.x", "interp": "smooth", "keys": [[0, 0], [1, 1]]},
      {"property": "position.x", "keys": [{"time": 0, "value": 0, "interp": "smooth", "out": 2}, [1, 1]]}]})"),
                                   "t.clip.json", "", "t");
  struct Case {
    int curve;
    float t, v;
  };
  const Case cases[] = {
      {0, 0.25f, 0.25f}, {0, -1.f, 0.f}, {0, 2.f, 1.f},         // linear, held before and after
      {1, 0.99f, 0.f},   {1, 1.f, 1.f},                          // constant steps at the key
      {2, 0.25f, 0.15625f}, {2, 0.5f, 0.5f},                     // flat tangents ease in and out
      {3, 0.25f, 0.4375f},                                       // a given slope leaving the first key
  };
  for (const Case& c : cases) EXPECT_NEAR(clip->curves[c.curve].Evaluate(c.t), c.v, 1e-5f) << c.curve << " at " << c.t;
  // The JSON names no length, so it comes from the last key, at 1.
  EXPECT_FLOAT_EQ(clip->length, 1.f);
}

TEST_F(AnimTest, ClipsDriveActivationColourScaleFloatsAndEnabledFlags) {
  // Filled by the setup callback handed to Make, since the component has to exist on Body before
  // the enabled.AnimProbe curve can find it.
  AnimProbe* bodyProbe = nullptr;
  Animator* a = Make(R"({
    "clips": {"C": {"length": 2, "curves": [
      {"path": "Body/ArmL", "property": "active", "keys": [[0, true], [1, false]]},
      {"path": "", "property": "color", "keys": [[0, [1, 0, 0, 1]], [2, "#0000ff00"]]},
      {"path": "Body", "property": "scale", "keys": [[0, 1], [2, 3]]},
      {"path": "", "property": "float.amount", "keys": [[0, 0], [2, 1]]},
      {"path": "Body", "property": "enabled.AnimProbe", "keys": [[0, false], [1, true]]}]}},
    "layers": [{"states": [{"name": "A", "clip": "C"}]}]
  })",
                     [&] { bodyProbe = body->AddComponent<AnimProbe>(); });
  // Half a second into two-second curves is a quarter of the way: red falls from 1 to 0.75, and
  // scale goes from 1 to 1.5 on y and z alike, because a single number drives the axes together.
  // The flags do not blend and still hold their first key.
  a->Update(0.5f);
  EXPECT_FALSE(bodyProbe->enabled());
  EXPECT_TRUE(arm->activeSelf());
  EXPECT_NEAR(probe->color.r, 0.75f, 1e-5f);
  EXPECT_NEAR(probe->color.b, 0.25f, 1e-5f);
  EXPECT_NEAR(probe->color.a, 0.75f, 1e-5f);
  EXPECT_NEAR(body->transform.localScale().y, 1.5f, 1e-5f);
  EXPECT_NEAR(body->transform.localScale().z, 1.5f, 1e-5f);
  EXPECT_NEAR(probe->amount, 0.25f, 1e-5f);
  // The total is now exactly 1 s, the time of the second flag keys, so a key already counts at its
  // own time.
  a->Update(0.5f);
  EXPECT_FALSE(arm->activeSelf()) << "activation steps at its key";
  EXPECT_TRUE(bodyProbe->enabled());
  a->Rebind();
  EXPECT_TRUE(arm->activeSelf());
  EXPECT_TRUE(bodyProbe->enabled()) << "enabled at rest";
  EXPECT_EQ(probe->color, Color::white());
  EXPECT_FLOAT_EQ(probe->amount, 0.f);
}

TEST_F(AnimTest, RebindRestoresRestPoseDefaultStateAndParameters) {
  Animator* a = Make(R"({
    "parameters": [{"name": "go", "type": "trigger"}, {"name": "n", "type": "int", "default": 3}],
    "clips": {
      "Idle": {"curves": [{"path": "Body", "property": "position.x", "keys": [[0, 1]]}]},
      "Move": {"wrap": "loop", "curves": [
        {"path": "Body", "property": "position", "keys": [[0, [5, 6]], [1, [7, 8]]]},
        {"path": "Body", "property": "rotation", "keys": [[0, 90]]},
        {"path": "Body/ArmL", "property": "active", "keys": [[0, 0]]},
        {"path": "", "property": "color.g", "keys": [[0, 0.2]]}]}
    },
    "layers": [
      {"states": [{"name": "Idle", "clip": "Idle", "transitions": [{"to": "B", "conditions": [{"parameter": "go"}]}]},
                  {"name": "B", "clip": "Move"}]},
      {"name": "Extra", "weight": 0.5, "states": [{"name": "Idle"}]}]
  })",
                     [&] {
                       body->transform.SetLocalPosition({1, 2, 0});
                       body->transform.SetLocalEulerAngles({0, 0, 15});
                     });
  // Moves state, parameter, layer weight and pose away from their starting values first; otherwise
  // the checks after Rebind would pass even if it did nothing.
  a->SetTrigger("go");
  a->Update(0.5f);
  a->SetInteger("n", 9);
  a->SetLayerWeight(1, 1.f);
  ASSERT_EQ(State(a), "B");
  ASSERT_FALSE(arm->activeSelf());
  ASSERT_NEAR(body->transform.localEulerAngles().z, 90.f, 1e-3f);
  // The rest pose is the one the animator found when it bound, not the one at Rebind.
  a->Rebind();
  EXPECT_EQ(State(a), "Idle");
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.f);
  EXPECT_EQ(a->GetInteger("n"), 3);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.5f);
  EXPECT_EQ(body->transform.localPosition(), Vec3(1, 2, 0));
  EXPECT_NEAR(body->transform.localEulerAngles().z, 15.f, 1e-3f);
  EXPECT_TRUE(arm->activeSelf());
  EXPECT_FLOAT_EQ(probe->color.g, 1.f);
  // Writing defaults in Idle: the channels it does not key go back to rest as well.
  a->SetTrigger("go");
  a->Update(0.1f);
  // Idle keys only position.x, at 1, which is also the rest value. The y of 2, the 15 degrees and
  // the active arm can therefore only come from the rest pose, after Move had driven them
  // elsewhere.
  a->Play("Idle", 0, 0.f);
  a->Update(0.1f);
  EXPECT_EQ(body->transform.localPosition(), Vec3(1, 2, 0));
  EXPECT_NEAR(body->transform.localEulerAngles().z, 15.f, 1e-3f);
  EXPECT_TRUE(arm->activeSelf());
}

TEST_F(AnimTest, MissingPathsWarnOnceAndTheRestStillPlays) {
  Animator* a = Make(R"({
    "clips": {"C": {"curves": [
      {"path": "Body/Gone", "property": "position.x", "keys": [[0, 3]]},
      {"path": "Body", "property": "position.x", "keys": [[0, 4]]}]}},
    "layers": [{"states": [{"name": "A", "clip": "C"}]}]
  })");
  a->Update(0.1f);
  // Binding again looks the missing path up again, and the count of 1 below shows that this does
  // not repeat the warning.
  a->Rebind();
  a->Update(0.1f);
  EXPECT_FLOAT_EQ(body->transform.localPosition().x, 4.f);
  EXPECT_EQ(Count("no object 'Body/Gone'"), 1);
}

TEST_F(AnimTest, DestroyedTargetsAreDroppedSafely) {
  Animator* a = Make(R"({
    "clips": {"C": {"wrap": "loop", "curves": [{"path": "Body/ArmL", "property": "position.x", "keys": [[0, 0], [1, 5]]}]}},
    "layers": [{"states": [{"name": "A", "clip": "C"}]}]
  })");
  // Two steps of 0.1 s on a slope of 5 per second put the arm at 5 * 0.2 = 1.
  Frames(2, 0.1);
  EXPECT_NEAR(arm->transform.localPosition().x, 1.f, 1e-4f);
  Object::Destroy(arm);
  Frames(3, 0.1);  // the arm is gone after the first of these; later frames must not touch it
  // Rebinding has to cope with a path that resolved the first time and no longer does.
  a->Rebind();
  a->Update(0.1f);
  EXPECT_EQ(body->transform.childCount(), 0);
}
