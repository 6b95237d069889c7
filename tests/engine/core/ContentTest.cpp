/*
 * Tests how JSON content becomes scene objects: parsing, filling component fields, resolving
 * references, templates, scene loading and the start-up check of the whole content tree. Two
 * components, Spinner and Mount, are registered here so that the JSON has types to name; Spinner
 * covers the field kinds and Mount the validation rules. ContentTest points the loader at the
 * shared test content after an engine reset, and StepwiseCheckTest builds on it with a temporary
 * tree per test. The content root and the scene hooks are shared state, so the code that changes
 * them puts them back.
 */
#include "CoreFixture.h"

#include "engine/core/Content.h"
#include "engine/core/Registry.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace engine;

namespace {
enum class Mode { Normal = 0, BreakCar = 1 };
// The numbers are written by hand and must match the enum's values. The names are what content
// uses, and the error for an unknown name lists them in this order.
FB_REGISTER_ENUM(Mode, {{"Normal", 0}, {"BreakCar", 1}})

struct Spinner : Component {
  float speed = 0;
  int count = 0;
  bool on = false;
  std::string label;
  Vec3 offset;
  Color tint;
  Mode mode = Mode::Normal;
  std::vector<float> table;
  Ref<GameObject> target;
  Ref<Spinner> peer;
  std::vector<Ref<Transform>> parts;
  // Starts at -1, which differs from speed's default 0, so a test can tell whether Awake ran and
  // what speed held at that moment.
  float awakeSpeed = -1;
  int flips = 0;
  int _hidden = 0;
  void Awake() override { awakeSpeed = speed; }
  void Flip() { ++flips; }
};
}  // namespace

FB_REGISTER_COMPONENT(Spinner) {
  // The strings are the JSON keys. awakeSpeed and flips are left out, so content cannot set them
  // and only the component's own methods change them.
  t.Field("speed", &Spinner::speed)
      .Field("count", &Spinner::count)
      .Field("on", &Spinner::on)
      .Field("label", &Spinner::label)
      .Field("offset", &Spinner::offset)
      .Field("tint", &Spinner::tint)
      .Field("mode", &Spinner::mode)
      .Field("table", &Spinner::table)
      .Field("target", &Spinner::target)
      .Field("peer", &Spinner::peer)
      .Field("parts", &Spinner::parts)
      .Field("_hidden", &Spinner::_hidden)
      .Operation("Flip", &Spinner::Flip);
}

namespace {
// A component whose references must be set: a body, at least one wheel (all of them named), a
// label, a Spinner beside it and a positive count.
struct Mount : Component {
  Ref<GameObject> body;
  std::vector<Ref<Transform>> wheels;
  std::string label;
  int count = 1;
  Ref<GameObject> spare;  // optional
};
}  // namespace

FB_REGISTER_COMPONENT(Mount) {
  t.Field("body", &Mount::body).Field("wheels", &Mount::wheels).Field("label", &Mount::label);
  t.Field("count", &Mount::count).Field("spare", &Mount::spare);
  // What counts as unset depends on the type: a reference that names no object, an empty string,
  // an empty list or a list with one null in it.
  t.Require("body").Require("wheels").Require("label");
  t.RequireComponent<Spinner>("a mount turns its spinner");
  // On failure the callback fills both outputs: field ends up in the message after the component
  // name, as in Mount.count, and err is the text that follows.
  t.Check([](const Mount& m, std::string& field, std::string& err) {
    if (m.count >= 1) return true;
    field = "count";
    err = "a mount needs at least one seat";
    return false;
  });
}

class ContentTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Content::SetRoot(FB_TEST_CONTENT_DIR);
  }
  // Returns the message of the ContentError, or an empty string when the text is accepted. Other
  // exception types pass through and fail the test.
  std::string ErrorOf(const std::string& text) {
    try {
      Content::Parse(text, "t.json");
    } catch (const ContentError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(ContentTest, FieldsAndReferencesAreFilledBeforeAwake) {
  // Paths are relative to the object holding the component, so Arm/Hand leaves out Root and "." is
  // Root itself. Keys starting with an underscore are comments unless the component registered a
  // field of that name, as it did for _hidden.
  auto t = Content::Parse(R"({"name": "Root", "_note": "a comment", "components": [
      {"type": "Spinner", "_why": "comment", "_hidden": 4, "speed": 2.5, "count": 3, "on": true, "label": "x", "offset": [1, 2],
       "tint": "#ff000080", "mode": "BreakCar", "table": [1, 2, 3], "target": "Arm/Hand",
       "peer": "Arm", "parts": ["Arm", "Arm/Hand", "."]}],
    "children": [{"name": "Arm", "position": [1, 0, 0], "components": [{"type": "Spinner"}],
                  "children": [{"name": "Hand", "active": false}]}]})",
                          "t.json");
  GameObject* root = Content::Instantiate(*t);
  ASSERT_NE(root, nullptr);
  auto* s = root->GetComponent<Spinner>();
  // Awake copied speed: 2.5 here means the fields were filled first, while 0 would mean Awake ran
  // before them.
  EXPECT_FLOAT_EQ(s->awakeSpeed, 2.5f);
  EXPECT_EQ(s->_hidden, 4) << "a field whose name starts with '_' is still a field";
  EXPECT_EQ(s->count, 3);
  EXPECT_TRUE(s->on);
  EXPECT_EQ(s->offset, Vec3(1, 2, 0));
  // The last two hex digits are alpha: 80 is 128 of 255, about 0.502.
  EXPECT_NEAR(s->tint.a, 128 / 255.f, 1e-6);
  EXPECT_EQ(s->mode, Mode::BreakCar);
  EXPECT_EQ(s->table.size(), 3u);
  ASSERT_TRUE(s->target);
  EXPECT_EQ(s->target->name, "Hand");
  EXPECT_FALSE(s->target->activeSelf());
  ASSERT_TRUE(s->peer);
  EXPECT_EQ(s->peer->gameObject()->name, "Arm");
  ASSERT_EQ(s->parts.size(), 3u);
  EXPECT_EQ(s->parts[2]->gameObject(), root);
  EXPECT_TRUE(Registry::Invoke(s, "Flip"));
  EXPECT_EQ(s->flips, 1);
  EXPECT_FALSE(Registry::Invoke(s, "Nope"));
}

TEST_F(ContentTest, ErrorsNameFileObjectPathAndField) {
  struct Case {
    const char* text;
    const char* expect;
  };
  // Messages read file, object path, component and field, then the problem. The rows with numbers
  // too large give a position in the JSON instead of an object path, such as
  // children[1].position[1]. An empty expectation marks text that must load: there the peer "."
  // finds the Spinner on the object itself.
  Case cases[] = {
      {R"({"name": "R", "children": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "t.json: R/A: Nope: unknown component type"},
      {R"({"name": "R", "components": [{"type": "Spinner", "sped": 1}]})", "t.json: R: Spinner.sped: unknown field"},
      {R"({"name": "R", "components": [{"type": "Spinner", "speed": "fast"}]})",
       "t.json: R: Spinner.speed: expected a number, got a string"},
      {R"({"name": "R", "components": [{"type": "Spinner", "target": "Missing/Arm"}]})",
       "t.json: R: Spinner.target: dangling reference \"Missing/Arm\""},
      {R"({"name": "R", "components": [{"type": "Spinner", "peer": "."}], "children": [{"name": "X"}]})", ""},
      {R"({"name": "R", "children": [{"name": "X"}], "components": [{"type": "Spinner", "peer": "X"}]})",
       "t.json: R: Spinner.peer: object 'R/X' has no component of the referenced type"},
      {R"({"name": "R", "components": [{"type": "Spinner", "mode": "Flying"}]})",
       "t.json: R: Spinner.mode: unknown enum value \"Flying\" (one of Normal BreakCar)"},
      {R"({"name": "R", "colour": 1})", "t.json: R: colour: unknown object property"},
      {R"({"name": "R", "layer": 40})", "t.json: R: layer: expected a layer number 0..31"},
      {R"({"name": "R", "components": [{"type": "Spinner", "table": [1, "x"]}]})",
       "t.json: R: Spinner.table: [1]: expected a number, got a string"},
      {R"({"name": "R", "template": "T/Missing"})", "t.json: R: template: resources/T/Missing.json: cannot open file"},
      {R"({"name": "R", "template": "../../etc/passwd"})", "is not valid"},
      {"{\"name\": ", "t.json: malformed JSON"},
      {R"({"name": "R", "components": [{"type": "Spinner", "speed": 1e999}]})",
       "t.json: components[0].speed: number too large (1e999)"},
      {R"({"name": "R", "children": [{}, {"position": [1, -1e999, 0]}]})",
       "t.json: children[1].position[1]: number too large (-1e999)"},
      {R"({"name": "R", "tag": "\ud800"})", "t.json: malformed JSON: parse error at line 1, column"},
  };
  for (const Case& c : cases) {
    std::string err = ErrorOf(c.text);
    if (std::string(c.expect).empty()) {
      EXPECT_EQ(err, "") << c.text;
    } else {
      EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err << "\nfor: " << c.text;
    }
  }
  // A failed load leaves nothing behind in the scene.
  EXPECT_EQ(Scene::Current().rootCount(), 0u);
}

TEST_F(ContentTest, RequiredFieldsComponentsAndRulesAreCheckedWhenTheTreeIsComplete) {
  // The mount sits on "R/M"; every case changes one thing of a complete one.
  auto mount = [](const std::string& fields, bool spinner = true) {
    // M and B are siblings under R, which is why B is reached as ../B. Passing spinner as false
    // leaves out the component that Mount requires beside it.
    return R"({"name": "R", "children": [{"name": "B"}, {"name": "M", "components": [)" +
           std::string(spinner ? R"({"type": "Spinner"}, )" : "") + R"({"type": "Mount", )" + fields + "}]}]}";
  };
  const std::string ok = R"("body": "../B", "wheels": ["../B", "."], "label": "cart")";
  struct Case {
    std::string text;
    const char* expect;
  } cases[] = {
      {mount(ok), ""},
      {mount(ok + R"(, "spare": null)"), ""},
      {mount(R"("wheels": ["."], "label": "cart")"), "t.json: R/M: Mount.body: required, but names no object"},
      {mount(R"("body": null, "wheels": ["."], "label": "cart")"), "t.json: R/M: Mount.body: required, but names no object"},
      {mount(R"("body": "../B", "wheels": [], "label": "cart")"),
       "t.json: R/M: Mount.wheels: required, but not set (list of reference)"},
      {mount(R"("body": "../B", "wheels": [".", null], "label": "cart")"),
       "t.json: R/M: Mount.wheels: required, but not set (list of reference)"},
      {mount(R"("body": "../B", "wheels": ["."], "label": "")"), "t.json: R/M: Mount.label: required, but not set (string)"},
      {mount(ok, false), "t.json: R/M: Mount: needs a Spinner on the same object (a mount turns its spinner)"},
      {mount(ok + R"(, "count": 0)"), "t.json: R/M: Mount.count: a mount needs at least one seat"},
  };
  for (const Case& c : cases) {
    std::string err = ErrorOf(c.text);
    if (std::string(c.expect).empty())
      EXPECT_EQ(err, "") << c.text;
    else
      EXPECT_EQ(err, c.expect) << c.text;
  }
  // A template is checked when it loads, and again where it is used: an instance that unsets a
  // required field fails, naming the file that uses it.
  EXPECT_NO_THROW(Object::DestroyImmediate(
      Content::Build(Json::parse(R"({"name": "Top", "children": [{"template": "T/Mount"}]})"), "scene.json", nullptr)));
  try {
    Content::Build(Json::parse(R"({"name": "Top", "children": [{"template": "T/Mount",
                                   "components": [{"type": "Mount", "body": null}]}]})"),
                   "scene.json", nullptr);
    ADD_FAILURE() << "unset required field loaded";
  } catch (const ContentError& e) {
    // The object path uses the name Mount although the child sets none: it comes from the
    // template. The file named is the one with the override, not the template's.
    EXPECT_STREQ(e.what(), "scene.json: Top/Mount: Mount.body: required, but names no object");
  }
  // A component made in code is not checked: only content is.
  auto* go = GameObject::Create("Code");
  // Body, wheels and label are empty and there is no Spinner, yet the component is still added.
  EXPECT_NE(go->AddComponent<Mount>(), nullptr);
  Object::DestroyImmediate(go);
  EXPECT_EQ(Scene::Current().rootCount(), 0u);
}

TEST_F(ContentTest, TemplatesNestAndOverride) {
  const Template& t = Content::Load("T/Holder");
  GameObject* g = Content::Instantiate(t, nullptr, Vec3{3, 4, 0});
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->transform.position(), Vec3(3, 4, 0));
  GameObject* w = g->transform.Find("Wheel")->gameObject();
  auto* s = w->GetComponent<Spinner>();
  EXPECT_FLOAT_EQ(s->speed, 9);  // overridden
  EXPECT_EQ(s->count, 2);        // from the template
  // The override is merged into the template's Spinner by type; a count of two would mean it had
  // been added as another component.
  EXPECT_EQ(w->GetComponents<Spinner>().size(), 1u);
  EXPECT_THROW(Content::Load("T/SelfLoop"), ContentError);
}

TEST_F(ContentTest, ScenesLoadByIndexAndPersistentObjectsSurvive) {
  GameObject* keep = GameObject::Create("Keep");
  Object::DontDestroyOnLoad(keep);
  int seen = -1;
  SceneManager::SetSceneActivatedHook([&](int i, const std::string&) { seen = i; });
  SceneManager::LoadScene(1);
  EXPECT_EQ(seen, 1);
  EXPECT_NE(Object::Find("Level/Wheel"), nullptr);
  auto op = SceneManager::LoadSceneAsync(0);
  op->allowSceneActivation = false;
  for (int i = 0; i < 50; ++i) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(op->isDone());
  // Progress stops at 0.9 while activation is held; the loop gives the load fifty frames and some
  // real time to get there.
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_EQ(seen, 1) << "activation held back";
  op->allowSceneActivation = true;
  // One frame is enough once activation is allowed. Scene 0 then replaces Level, while Keep,
  // marked before both loads, survives.
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(Object::Find("Level"), nullptr);
  EXPECT_FALSE(keep->IsDestroyed());
  // The hook captures the local seen by reference, so it must go before the test returns.
  SceneManager::SetSceneActivatedHook(nullptr);
}

// The start-up check in steps (BeginLoadAll, a slice per frame, FinishLoadAll) over a small tree
// written for each case: whichever way the check is reached, the error is the first one in the
// order LoadAll checks, and only the boot scene comes up before the check is done.
class StepwiseCheckTest : public ContentTest {
 protected:
  std::filesystem::path dir;
  // The base SetUp points the root at the shared content, so this fixture's own root has to be set
  // after it, once the files are written.
  void SetUp() override {
    ContentTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("fb-stepwise-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    // Scenes are numbered by their place in this list: Boot is 0 and Game is 1. Boot uses only
    // D/Good, so files the tests break under B and C do not keep it from loading.
    Write("scenes/build.json", R"({"scenes": ["Boot", "Game"]})");
    Write("scenes/Boot.json", R"({"objects": [{"template": "D/Good"}]})");
    Write("scenes/Game.json", R"({"objects": [{"name": "Level", "children": [{"template": "A/Wheel"}]}]})");
    Write("resources/A/Wheel.json", R"({"name": "Wheel", "components": [{"type": "Spinner", "count": 2}]})");
    Write("resources/D/Good.json", R"({"name": "Good", "components": [{"type": "Spinner"}]})");
    Content::SetRoot(dir);
  }
  void TearDown() override {
    SceneManager::SetLoadFailedHook(nullptr);
    Content::SetRoot(FB_TEST_CONTENT_DIR);
    ContentTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  void Write(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((dir / rel).parent_path());
    // Opening truncates, so writing a path again replaces the file, and the temporary stream
    // closes at the end of the statement, so the text is complete before the loader reads it.
    std::ofstream(dir / rel) << text;
  }
  template <class F>
  static std::string ErrorFrom(F&& f) {
    try {
      f();
    } catch (const ContentError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(StepwiseCheckTest, TheFirstErrorInOrderWhicheverWayTheCheckIsReached) {
  // B sorts before C: B's error comes first however the check gets to them.
  const std::string kFirst = "resources/B/Broken.json: malformed JSON";
  struct Case {
    const char* how;
    std::function<void()> reach;
  };
  // Loading C/Unknown directly would meet C's own error, and loading D/Good none, yet both rows
  // must end in B's error.
  const Case cases[] = {
      {"finished at once", [] { Content::FinishLoadAll(); }},
      {"in the smallest slices", [] {
         // CheckPending returns true while work is left; with a broken template the loop ends by
         // exception rather than by false.
         while (Content::CheckPending(0)) {
         }
       }},
      {"loading the later broken template", [] { Content::Load("C/Unknown"); }},
      {"loading a good template, then finishing", [] {
         Content::Load("D/Good");
         Content::FinishLoadAll();
       }},
      {"a scene other than the boot scene coming up", [] { SceneManager::LoadScene(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Content::ClearCache();
    Write("resources/B/Broken.json", R"({"name": "B", "components": [)");
    Write("resources/C/Unknown.json", R"({"name": "C", "colour": 1})");
    // Starting the check reports nothing: B is already broken on disk, yet the error appears only
    // when the check is driven on.
    Content::BeginLoadAll();
    EXPECT_TRUE(Content::LoadAllPending());
    std::string error = ErrorFrom(c.reach);
    EXPECT_NE(error.find(kFirst), std::string::npos) << error;
    // A load that failed leaves the check to go on; it stops at the same error.
    if (Content::LoadAllPending()) {
      EXPECT_EQ(ErrorFrom([] { Content::FinishLoadAll(); }), error);
    }
    EXPECT_FALSE(Content::LoadAllPending()) << "a check that failed is over";
  }
  // With B mended, the next error in order is C's.
  Content::ClearCache();
  Write("resources/B/Broken.json", R"({"name": "B"})");
  Content::BeginLoadAll();
  std::string error = ErrorFrom([] { Content::FinishLoadAll(); });
  EXPECT_NE(error.find("resources/C/Unknown.json: C: colour: unknown object property"), std::string::npos) << error;
}

TEST_F(StepwiseCheckTest, TheBootSceneComesUpWhileTheRestIsCheckedFrameByFrame) {
  // Neither scene uses C/Late, so only the full check can find its unknown field; the boot scene
  // loads in spite of it.
  Write("resources/C/Late.json", R"({"name": "Late", "components": [{"type": "Spinner", "nope": 1}]})");
  std::string failed;
  // An error found while frames run is delivered to this hook, not thrown out of Frames.
  SceneManager::SetLoadFailedHook([&](const std::string& m) { failed = m; });
  Content::BeginLoadAll();
  SceneManager::LoadScene(0);
  EXPECT_NE(Object::Find("Good"), nullptr) << "the boot scene is up";
  EXPECT_TRUE(Content::LoadAllPending()) << "and the check goes on";
  // The limit of 100 frames turns a check that never ends into a failed expectation instead of a
  // hang.
  for (int i = 0; i < 100 && Content::LoadAllPending(); ++i) Frames(1);
  EXPECT_FALSE(Content::LoadAllPending());
  EXPECT_NE(failed.find("resources/C/Late.json: Late: Spinner.nope: unknown field"), std::string::npos) << failed;

  // Mended: the frames finish the check, scenes too, and the game scene then comes up.
  failed.clear();
  Content::ClearCache();
  Write("resources/C/Late.json", R"({"name": "Late"})");
  Content::BeginLoadAll();
  SceneManager::LoadScene(0);
  for (int i = 0; i < 100 && Content::LoadAllPending(); ++i) Frames(1);
  EXPECT_FALSE(Content::LoadAllPending());
  EXPECT_EQ(failed, "");
  SceneManager::LoadScene(1);
  EXPECT_NE(Object::Find("Level/Wheel"), nullptr);
}
