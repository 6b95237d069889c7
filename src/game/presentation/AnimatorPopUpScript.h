#pragma once
// Drives a pop-up's own state machine, advancing it by hand so that it keeps animating while the
// game is paused.
#include <functional>

#include "engine/anim/Animator.h"
#include "engine/core/Object.h"

class AnimatorPopUpScript : public engine::Component {
 public:
  std::function<void()> callback;

  void show(std::function<void()> cb);
  void showNow() { show(nullptr); }
  void showII();
  void hide(std::function<void()> cb);
  void hideNow() { hide(nullptr); }
  void hideII();
  void disableAnim();
  void disablePanel();
  void disableAnimManual(bool state);
  void DESTROYGAMEOBJECT();

  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  engine::Animator* Anim();
  engine::GameObject* Panels();
  engine::Ref<engine::Animator> _anim;
  engine::Ref<engine::GameObject> _panels;
  bool _looked = false;
};
