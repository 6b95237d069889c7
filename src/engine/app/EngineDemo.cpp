// The engine's show scenes. `--scene demo` (content/scenes/Demo.json, written by
// content/demo/make_demo.py) is all content: sprites in every sorting layer, a trail, particles,
// both sprite effects, animated figures, a widget canvas and a click sound. Its one piece of code
// is this controller, which the sound switch calls to mute the clicks.
#include "engine/audio/AudioSource.h"
#include "engine/core/Registry.h"
#include "engine/ui/UI.h"

namespace engine {

class EngineDemo : public Component {
 public:
  Ref<AudioSource> clickSound;

  // The sound switch passes its new state (1 on, 0 off).
  void SetSound(int on) {
    _sound = on != 0;
    if (AudioSource* s = clickSound.get()) s->SetMute(!_sound);
  }
  bool sound() const { return _sound; }
  unsigned frameCalls() const override { return 0; }

 private:
  bool _sound = true;
};

// The widget show screen (--scene uidemo): buttons, gauges, a switch, a scroll list, a joystick.
class EngineUIDemo : public Component {
 public:
  void Awake() override { BuildUIDemo(&transform()); }
  unsigned frameCalls() const override { return 0; }
};

}  // namespace engine

using engine::EngineDemo;
using engine::EngineUIDemo;
FB_REGISTER_COMPONENT(EngineDemo) {
  t.Field("clickSound", &EngineDemo::clickSound).Operation("SetSound", &EngineDemo::SetSound);
}
FB_REGISTER_COMPONENT(EngineUIDemo) {}
