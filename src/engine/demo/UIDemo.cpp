// The widget demo: a canvas with a primary button, radial and horizontal gauges, a switch, a
// scrolling list and the on-screen stick, wired to a small controller that shows what they do.
#include "engine/demo/UIDemo.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Content.h"
#include "engine/core/Time.h"
#include "engine/ui/UI.h"

namespace engine {

class UIDemo : public Component {
 public:
  Ref<Text> clicksText;
  Ref<Image> radial;
  Ref<Text> radialText;
  Ref<Image> bar;
  Ref<Joystick> joystick;
  Ref<Text> stickText;
  Ref<Toggle> soundSwitch;
  Ref<Text> switchText;

  // The count goes up even when clicksText is null; otherwise the first press writes 1.
  void Press() {
    ++_clicks;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", _clicks);
    if (Text* t = clicksText.get()) t->text = buf;
  }

  void Start() override {
    // The listener captures this, so it must not be called once this component is gone. The label
    // is looked up again at each change.
    if (Toggle* s = soundSwitch.get())
      s->onValueChanged.AddListener([this](bool on) {
        if (Text* t = switchText.get()) t->text = on ? "Sound ON" : "Sound OFF";
      });
  }

  unsigned frameCalls() const override { return kUpdate; }

  void Update() override {
    // Real seconds, so the gauges keep moving while timeScale is 0.
    _t += Time::unscaledDeltaTime;
    // A four-second sawtooth from 0 to just below 1: at _t = 5 the remainder is 1, giving 0.25 and
    // the text 25%.
    float cycle = std::fmod(_t, 4.f) / 4.f;
    if (Image* r = radial.get()) r->SetFillAmount(cycle);
    if (Text* rt = radialText.get()) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%d%%", (int)std::lround(cycle * 100));
      rt->text = buf;
    }
    // Maps the sine's -1..1 to a fill of 0..1; one full swing takes about 4.8 seconds (2 pi /
    // 1.3).
    if (Image* b = bar.get()) b->SetFillAmount(0.5f + 0.5f * std::sin(_t * 1.3f));
    // Tests both references up front because the body uses stickText without a further check.
    if (Joystick* j = joystick.get(); j && stickText.get()) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%+.2f", j->Horizontal());
      stickText->text = buf;
    }
  }

 private:
  int _clicks = 0;
  float _t = 0;
};

FB_REGISTER_COMPONENT(UIDemo) {
  t.Field("clicksText", &UIDemo::clicksText)
      .Field("radial", &UIDemo::radial)
      .Field("radialText", &UIDemo::radialText)
      .Field("bar", &UIDemo::bar)
      .Field("joystick", &UIDemo::joystick)
      .Field("stickText", &UIDemo::stickText)
      .Field("soundSwitch", &UIDemo::soundSwitch)
      .Field("switchText", &UIDemo::switchText)
      .Operation("Press", &UIDemo::Press);
}

// Reads the layout file again at each call; nothing is cached here.
GameObject* BuildUIDemo(Transform* parent) {
  auto file = Content::Root() / "ui" / "demo.json";
  Json node = Content::ReadJsonFile(file, "ui/demo.json");
  return Content::Build(node, "ui/demo.json", parent);
}

}  // namespace engine
