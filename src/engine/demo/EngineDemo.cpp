// The engine's show scenes. `--scene demo` (content/scenes/Demo.json, written by
// content/gen/demo.py) is all content: sprites in every sorting layer, a trail, particles,
// both sprite effects, animated figures, a widget canvas and sounds. Its one piece of code is this
// controller: the STRIKE button restarts the kick through it and the sound switch mutes through it.
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Registry.h"
#include "engine/demo/UIDemo.h"
#include "engine/render/Lines.h"
#include "engine/ui/UI.h"

namespace engine {

class EngineDemo : public Component {
 public:
  std::vector<Ref<AudioSource>> sounds;  // muted by the sound switch
  Ref<Animator> pusher, ragdoll;         // restarted together by Kick

  // The sound switch passes its new state (1 on, 0 off).
  void SetSound(int on) {
    for (Ref<AudioSource>& s : sounds)
      if (AudioSource* a = s.get()) a->SetMute(on == 0);
  }
  // Both figures back to the start of their loop: the wind-up, then the kick and the flight.
  void Kick() {
    if (Animator* a = pusher.get()) a->Play("Kick", 0, 0);
    if (Animator* a = ragdoll.get()) {
      a->Play("Flight", 0, 0);
      // The ragdoll jumps back to the pusher's foot; no ribbon across the view.
      if (TrailRenderer* t = a->gameObject()->GetComponent<TrailRenderer>()) t->Clear();
    }
  }
  unsigned frameCalls() const override { return 0; }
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
  t.Field("sounds", &EngineDemo::sounds)
      .Field("pusher", &EngineDemo::pusher)
      .Field("ragdoll", &EngineDemo::ragdoll)
      .Operation("SetSound", &EngineDemo::SetSound)
      .Operation("Kick", &EngineDemo::Kick);
}
FB_REGISTER_COMPONENT(EngineUIDemo) {}
