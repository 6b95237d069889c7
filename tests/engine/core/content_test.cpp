/*
 * Checks how JSON text becomes live objects: parsing, filling component fields by registered name,
 * resolving references, nesting templates and switching scenes. Spinner is a test component with
 * one field of each supported kind, registered below so that content can name it. Parse and Load
 * report bad content by throwing ContentError, and Instantiate then builds the objects from the
 * parsed template. The scene test drives SceneManager and watches activations through a hook.
 */
#include "CoreFixture.h"

#include "engine/core/Content.h"
#include "engine/core/Registry.h"

#include <thread>

using namespace engine;

namespace {
enum class Mode { Normal = 0, BreakCar = 1 };
// Content writes the names, not the numbers. The same names are listed in the error for an unknown
// value.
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
  // Copy of speed as Awake saw it. Since -1 is not the value in the JSON, it shows whether the
  // fields were filled before Awake ran.
  float awakeSpeed = -1;
  int flips = 0;
  // Keys such as "_note" and "_why" are taken as comments, but a registered field with a leading
  // underscore must still be filled.
  int _hidden = 0;
  void Awake() override { awakeSpeed = speed; }
  void Flip() { ++flips; }
};
}  // namespace

FB_REGISTER_COMPONENT(Spinner) {
  // These strings are the JSON keys. A key in a component that is neither registered here nor a
  // comment is an error, so awakeSpeed and flips cannot be set from content.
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

class ContentTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Content::SetRoot(FB_TEST_CONTENT_DIR);
  }
  // Returns the message of a ContentError, or an empty string if the text parses. Any other
  // exception type passes through and fails the test.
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
  // Reference paths start at the object that holds the component: "Arm/Hand" goes down two levels
  // and "." is the object itself. A reference to a component type, such as peer, also names an
  // object and picks the component on it.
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
  EXPECT_FLOAT_EQ(s->awakeSpeed, 2.5f);
  EXPECT_EQ(s->_hidden, 4) << "a field whose name starts with '_' is still a field";
  EXPECT_EQ(s->count, 3);
  EXPECT_TRUE(s->on);
  // Two numbers are enough for a vector; z stays 0.
  EXPECT_EQ(s->offset, Vec3(1, 2, 0));
  // The last two hex digits are alpha: 0x80 is 128, so 128/255.
  EXPECT_NEAR(s->tint.a, 128 / 255.f, 1e-6);
  EXPECT_EQ(s->mode, Mode::BreakCar);
  EXPECT_EQ(s->table.size(), 3u);
  ASSERT_TRUE(s->target);
  EXPECT_EQ(s->target->name, "Hand");
  // Hand is inactive, yet the reference to it resolves.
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
    // A piece that the message must contain, or empty if the text must parse without error.
    const char* expect;
  };
  // Wrong names, types and references are reported by object path, as in "R/A". Numbers too large
  // to hold are reported by their position in the JSON, as in "children[1].position[1]". The row
  // with peer "." is valid because R itself carries a Spinner.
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
    // Needs its own branch: searching for an empty string succeeds in any message, so an
    // unexpected error would go unnoticed.
    if (std::string(c.expect).empty()) {
      EXPECT_EQ(err, "") << c.text;
    } else {
      EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err << "\nfor: " << c.text;
    }
  }
  // A failed load leaves nothing behind in the scene.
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
  // The override is merged into the Spinner that came from the template; it does not add a second
  // one.
  EXPECT_EQ(w->GetComponents<Spinner>().size(), 1u);
  // A template that leads back to itself must end in an error, not in endless nesting.
  EXPECT_THROW(Content::Load("T/SelfLoop"), ContentError);
}

TEST_F(ContentTest, ScenesLoadByIndexAndPersistentObjectsSurvive) {
  GameObject* keep = GameObject::Create("Keep");
  Object::DontDestroyOnLoad(keep);
  int seen = -1;
  // The hook captures a local by reference, so it has to be removed before this test returns.
  SceneManager::SetSceneActivatedHook([&](int i, const std::string&) { seen = i; });
  SceneManager::LoadScene(1);
  // No frame has run since the call: LoadScene activates the scene at once, unlike the async load
  // below.
  EXPECT_EQ(seen, 1);
  EXPECT_NE(Object::Find("Level/Wheel"), nullptr);
  auto op = SceneManager::LoadSceneAsync(0);
  op->allowSceneActivation = false;
  // The sleeps give the load real time as well as frames, so that it is the cleared flag that
  // holds it back and not a lack of time.
  for (int i = 0; i < 50; ++i) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(op->isDone());
  // Progress stops at 0.9 while activation is held back; the rest comes with the activation.
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_EQ(seen, 1) << "activation held back";
  op->allowSceneActivation = true;
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(Object::Find("Level"), nullptr);
  // The kept object has now lived through both scene changes, while Level went with its scene.
  EXPECT_FALSE(keep->IsDestroyed());
  SceneManager::SetSceneActivatedHook(nullptr);
}
