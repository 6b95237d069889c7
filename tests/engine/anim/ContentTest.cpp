/*
 * Checks what the controller loader takes and how it refuses the rest. Controllers are broken at
 * one spot, loaded by name through object content, read from the content directory, and finally
 * damaged node by node. A refusal has to be a ContentError that leads to the file and field at
 * fault, and in the last two tests whatever loads must also play.
 */
#include <filesystem>

#include "AnimFixture.h"
#include "engine/core/Content.h"

using namespace engine;

namespace {

// A valid controller with one spot replaced by the case's text.
std::string With(const std::string& from, const std::string& to) {
  std::string base = R"({
    "parameters": [{"name": "go", "type": "trigger"}, {"name": "n", "type": "int"}, {"name": "f", "type": "float"}],
    "clips": {"C": {"wrap": "loop", "curves": [{"path": "Body", "property": "position.x", "keys": [[0, 0], [1, 1]]}],
                    "events": [{"time": 0.5, "function": "Hit"}]}},
    "layers": [{"name": "Base", "defaultState": "A", "states": [
      {"name": "A", "clip": "C", "speedParameter": "f",
       "transitions": [{"to": "B", "conditions": [{"parameter": "go"}], "duration": 0.1}]},
      {"name": "B", "clip": "C"}]}]
  })";
  // Only the first match is replaced, and the text must match to the space. Both states hold
  // "clip": "C", so the case for state A searches on into "speed to name its spot clearly.
  auto at = base.find(from);
  // A search text that is not in the base is reported here; replace then throws std::out_of_range
  // for npos, so the case cannot go on with an unchanged controller.
  if (at == std::string::npos) ADD_FAILURE() << "no '" << from << "' in the base controller";
  return base.replace(at, from.size(), to);
}

}  // namespace

TEST_F(AnimTest, MalformedControllersNameFileAndField) {
  // An empty text is found at 0 and replaces nothing, so this parses the base itself. If that
  // failed, the cases below would be refused for reasons other than their edit.
  ASSERT_NO_THROW(Ctrl(With("", "")));
  struct Case {
    std::string json;
    // Has to appear somewhere in the message, so a case can give just the part that matters to it.
    std::string field;
  };
  // Indexes in the paths count from 0: layers[0].states[0].transitions[0] is the move from A to B.
  // The value 1e999 is correct JSON grammar but beyond the range of a double, so it tests number
  // reading and not syntax.
  const Case cases[] = {
      {R"({"layers": [)", "test.controller.json: malformed JSON"},
      {With(R"("duration": 0.1)", R"("duration": 1e999)"),
       "test.controller.json: layers[0].states[0].transitions[0].duration: number too large (1e999)"},
      {With(R"("parameter": "go")", R"("parameter": "og")"),
       "layers[0].states[0].transitions[0].conditions[0].parameter: unknown parameter \"og\""},
      {With(R"("parameter": "go")", R"("parameter": "n", "mode": "If")"),
       "layers[0].states[0].transitions[0].conditions[0].mode"},
      {With(R"("parameter": "go")", R"("parameter": "n", "mode": "Equals")"),
       "conditions[0].threshold: missing"},
      {With(R"("parameter": "go")", R"("parameter": "go", "threshold": 1)"), "conditions[0].threshold"},
      {With(R"("to": "B")", R"("to": "Z")"), "layers[0].states[0].transitions[0].to: no state \"Z\""},
      {With(R"("duration": 0.1)", R"("duraton": 0.1)"), "layers[0].states[0].transitions[0].duraton: unknown field"},
      {With(R"("duration": 0.1)", R"("duration": "long")"), "transitions[0].duration: expected a number"},
      {With(R"("conditions": [{"parameter": "go"}], )", ""), "layers[0].states[0].transitions[0]: a transition needs"},
      {With(R"("defaultState": "A")", R"("defaultState": "Q")"), "layers[0].defaultState: no state \"Q\""},
      {With(R"("speedParameter": "f")", R"("speedParameter": "n")"), "states[0].speedParameter: \"n\" is not a float"},
      {With(R"("clip": "C", "speed)", R"("clip": "Nope", "speed)"),
       "layers[0].states[0].clip: clip \"Nope\": animations/Nope.clip.json: cannot open file"},
      {With(R"([[0, 0], [1, 1]])", R"([[0, 0], [0, 1]])"), "clips.C.curves[0].keys[1]: key times must increase"},
      {With(R"([[0, 0], [1, 1]])", R"([[0, 0], [1]])"), "clips.C.curves[0].keys[1]: expected [time, value]"},
      {With(R"("position.x")", R"("position.w")"), "clips.C.curves[0].property: unknown property"},
      {With(R"("wrap": "loop")", R"("wrap": "forever")"), "clips.C.wrap"},
      {With(R"("function": "Hit")", R"("function": "Hit", "int": 1, "float": 2)"), "clips.C.events[0]: an event takes one"},
      {With(R"({"name": "n", "type": "int"})", R"({"name": "go", "type": "int"})"), "parameters[1].name: parameter \"go\" is defined twice"},
      {With(R"("type": "float")", R"("type": "double")"), "parameters[2].type"},
      {With(R"({"name": "B", "clip": "C"})", R"({"name": "A", "clip": "C"})"), "layers[0].states[1].name: state \"A\" is defined twice"},
      {R"({"layers": []})", "test.controller.json: layers: needs at least one layer"},
      {R"([1, 2])", "test.controller.json: expected an object"},
  };
  for (const Case& c : cases) {
    try {
      Ctrl(c.json);
      // Reached only if nothing was thrown. ADD_FAILURE does not end the test, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted: " << c.field;
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
      // rfind from position 0 can match only at the very start, so a result of 0 means that the
      // message begins with the file name.
      EXPECT_EQ(std::string(e.what()).rfind("test.controller.json: ", 0), 0u) << e.what();
    }
  }
}

TEST_F(AnimTest, ObjectContentLoadsControllersByNameAndRejectsBadOnes) {
  // The root has to be set before Parse, because a controller name is resolved while the object is
  // parsed, as the missing file below shows.
  Content::SetRoot(FB_TEST_CONTENT_DIR);
  auto t = Content::Parse(R"({"name": "Panel", "children": [{"name": "Body"}],
      "components": [{"type": "Animator", "controller": "Swing", "updateMode": "unscaledTime", "speed": 2}]})",
                          "Panel.json");
  GameObject* go = Content::Instantiate(*t);
  auto* a = go->GetComponent<Animator>();
  // An ASSERT, since the lines below dereference the animator.
  ASSERT_TRUE(a && a->runtimeAnimatorController());
  EXPECT_EQ(a->updateMode, AnimatorUpdateMode::UnscaledTime);
  a->Update(0.25f);  // speed 2: half a second into the swing
  EXPECT_NEAR(go->transform.Find("Body")->localEulerAngles().z, 30.f, 1e-3f);

  // The first of each pair is raw JSON text, so names bring their own quotes and 7 arrives as a
  // number. The name with ".." must be refused as a name and not as a file that cannot be opened.
  for (auto [controller, field] : {std::pair{"\"Missing\"", "animations/Missing.controller.json: cannot open file"},
                                   std::pair{"\"../etc/passwd\"", "not a valid controller name"},
                                   std::pair{"\"Broken\"", "animations/Broken.controller.json: layers[0].states[0].clip"},
                                   std::pair{"7", "expected a controller name"}}) {
    try {
      // The raw string leaves the component, the list and the object open; the text after the
      // controller closes all three.
      Content::Parse(std::string(R"({"name": "P", "components": [{"type": "Animator", "controller": )") + controller + "}]}",
                     "Panel.json");
      ADD_FAILURE() << controller;
    } catch (const ContentError& e) {
      std::string m = e.what();
      // A fault inside a controller file surfaces while the object file is parsed, so the message
      // must carry the whole chain: the object file, the component's field and the controller's
      // own problem.
      EXPECT_NE(m.find("Panel.json"), std::string::npos) << m;
      EXPECT_NE(m.find("Animator.controller"), std::string::npos) << m;
      EXPECT_NE(m.find(field), std::string::npos) << m;
    }
  }
}

TEST_F(AnimTest, ShippedExamplesLoadAndPlay) {
  Content::SetRoot(FB_CONTENT_DIR);
  int n = 0;
  const auto dir = std::filesystem::path(FB_CONTENT_DIR) / "animations";
  for (auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    // Controllers in subfolders are loaded by their path below the directory with forward slashes:
    // sub/Door.controller.json gives the name sub/Door.
    std::string f = e.path().lexically_relative(dir).generic_string();
    const std::string ext = ".controller.json";
    // The length is tested first because the subtraction is unsigned: a shorter name would wrap to
    // a huge position and make compare throw.
    if (f.size() <= ext.size() || f.compare(f.size() - ext.size(), ext.size(), ext) != 0) continue;
    std::string name = f.substr(0, f.size() - ext.size());
    std::shared_ptr<const AnimatorController> c;
    ASSERT_NO_THROW(c = AnimatorController::Load(name)) << name;
    // Clears the tree of the previous controller. The one just loaded is held by c and survives
    // the reset.
    Engine::Get().Reset();
    Animator* a = Make(c);
    // Two seconds of play without a look at the pose: the controller only has to get through them.
    for (int i = 0; i < 120; ++i) a->Update(1.f / 60);
    ++n;
  }
  // A directory without controllers would skip the loop and pass, so at least two must have been
  // played.
  EXPECT_GE(n, 2);
}

// Every node of a valid controller swapped for a value of another kind: the loader either takes
// it or says what is wrong, and whatever loads also plays.
TEST_F(AnimTest, NoMalformedControllerEscapesAsAnotherErrorOrCrash) {
  // Holds long and short forms side by side: keys as arrays and as an object, a named and an
  // inline clip, conditions with and without a mode. Only nodes present here get damaged, so a new
  // loader field is covered once it is added to this text.
  const Json base = Json::parse(R"({
    "parameters": [{"name": "go", "type": "trigger"}, {"name": "n", "type": "int", "default": 1},
                   {"name": "f", "type": "float", "default": 1}, {"name": "b", "type": "bool", "default": true}],
    "clips": {"C": {"wrap": "pingpong", "length": 1, "curves": [
        {"path": "Body", "property": "position", "interp": "smooth", "keys": [[0, [0, 0]], {"time": 1, "value": [1, 2], "in": 0, "out": 1}]},
        {"path": "Body/ArmL", "property": "active", "keys": [[0, true]]},
        {"path": "", "property": "color", "keys": [[0, "#ff000080"]]}],
      "events": [{"time": 0.5, "function": "Count", "int": 2}]}},
    "layers": [
      {"name": "Base", "defaultState": "A", "states": [
        {"name": "A", "clip": "C", "speed": 1, "speedParameter": "f", "writeDefaults": true,
         "transitions": [{"to": "B", "conditions": [{"parameter": "n", "mode": "Greater", "threshold": 1}],
                          "hasExitTime": true, "exitTime": 0.5, "duration": 0.2, "fixedDuration": false, "offset": 0.1}]},
        {"name": "B", "clip": {"curves": [{"path": "Body", "property": "rotation.z", "keys": [[0, 5]]}]}}],
       "anyState": [{"to": "A", "conditions": [{"parameter": "go"}], "canTransitionToSelf": false}]},
      {"name": "Top", "weight": 0.5, "states": [{"name": "A", "clip": "C"}]}]
  })");
  // Some of these fit the place they land in, such as 0.5 for the weight or true for a bool, so
  // part of the results must load. nullptr becomes JSON null.
  const Json replacements[] = {nullptr, 0, -1, 1e12, 0.5, "", "x", true, Json::array(), Json::object(),
                               Json::array({1, 2})};
  std::vector<Json::json_pointer> nodes;
  // Stored as a std::function so that the lambda can call itself. It records a container before
  // its children, starting with the root, so whole objects and the document itself are replaced
  // too.
  std::function<void(const Json&, const Json::json_pointer&)> walk = [&](const Json& j, const Json::json_pointer& at) {
    nodes.push_back(at);
    if (j.is_object())
      for (auto it = j.begin(); it != j.end(); ++it) walk(*it, at / it.key());
    else if (j.is_array())
      for (size_t i = 0; i < j.size(); ++i) walk(j[i], at / i);
  };
  walk(base, Json::json_pointer());
  int loaded = 0, rejected = 0;
  for (auto& at : nodes)
    for (const Json& r : replacements) {
      // Starts from a fresh copy each time, so exactly one node differs from the valid controller.
      Json j = base;
      j[at] = r;
      std::shared_ptr<const AnimatorController> c;
      try {
        c = Ctrl(j.dump());
      } catch (const ContentError& e) {
        ++rejected;
        EXPECT_EQ(std::string(e.what()).rfind("test.controller.json: ", 0), 0u) << e.what();
        continue;
      } catch (const std::exception& e) {
        // An exception of another type, such as one from the JSON library, means that the value
        // got past the loader's own checks; the node and value are printed to repeat the case.
        ADD_FAILURE() << at.to_string() << " = " << r.dump() << ": " << e.what();
        continue;
      }
      ++loaded;
      Engine::Get().Reset();
      Animator* a = Make(c);
      // The default n of 1 fails "Greater 1", so 2 is set to open the way from A to B, while go
      // serves the anyState transition. Either name may have been damaged, and play must cope with
      // that too.
      a->SetInteger("n", 2);
      a->SetTrigger("go");
      for (int i = 0; i < 5; ++i) a->Update(0.3f);
      // Rebinding after 1.5 s of play tests a restart from the middle of whatever the damaged
      // controller was doing.
      a->Rebind();
      a->Update(0.1f);
    }
  EXPECT_GT(loaded, 0);
  // Most swaps put a wrong kind of value in place, so a loader that took more than it refused
  // would be checking too little.
  EXPECT_GT(rejected, loaded);
}
