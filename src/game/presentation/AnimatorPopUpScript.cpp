#include "game/presentation/AnimatorPopUpScript.h"

#include "engine/core/Registry.h"
#include "engine/core/Time.h"

using namespace engine;

Animator* AnimatorPopUpScript::Anim() {
  if (!_looked) {
    _looked = true;
    if (auto* a = GetComponent<Animator>()) {
      _anim = a->ref<Animator>();
      // The animation system advances it by real time, so pop-ups keep animating at time scale 0.
      a->updateMode = AnimatorUpdateMode::UnscaledTime;
    }
    GameObject* go = gameObject();
    if (go->childCount() > 1 && go->childAt(1)->childCount() > 0) _panels = go->childAt(1)->childAt(0)->ref();
  }
  return _anim.get();
}

GameObject* AnimatorPopUpScript::Panels() {
  Anim();
  return _panels.get();
}

void AnimatorPopUpScript::show(std::function<void()> cb) {
  gameObject()->SetActive(true);
  if (auto* a = Anim()) {
    a->SetEnabled(true);
    a->Rebind();
  }
  callback = std::move(cb);
}

void AnimatorPopUpScript::showII() {
  gameObject()->SetActive(true);
  if (auto* a = Anim()) {
    a->SetEnabled(true);
    a->Rebind();
    a->SetTrigger("showII");
  }
}

void AnimatorPopUpScript::hide(std::function<void()> cb) {
  if (auto* a = Anim()) {
    a->SetEnabled(true);
    a->Rebind();
    a->SetTrigger("hide");
  }
  callback = std::move(cb);
}

void AnimatorPopUpScript::hideII() {
  if (auto* a = Anim()) {
    a->SetEnabled(true);
    a->Rebind();
    a->SetTrigger("hideII");
  }
}

void AnimatorPopUpScript::disableAnim() {
  auto cb = std::move(callback);
  callback = nullptr;
  if (cb) cb();
  if (auto* p = Panels()) p->SetActive(true);
  if (auto* a = Anim()) a->SetEnabled(false);
}

void AnimatorPopUpScript::disablePanel() {
  auto cb = std::move(callback);
  callback = nullptr;
  if (cb) cb();
  gameObject()->SetActive(false);
}

void AnimatorPopUpScript::disableAnimManual(bool state) {
  if (auto* a = Anim()) a->SetEnabled(state);
}

void AnimatorPopUpScript::DESTROYGAMEOBJECT() { Object::Destroy(gameObject()); }

void AnimatorPopUpScript::Update() {
  auto* a = Anim();
  if (!a || !a->enabled()) return;
  // Real time while the game frame is short (also when paused), else the game frame time: the
  // animation system advances unscaled animators by real time, so only a long game frame needs
  // the difference added here.
  if (Time::deltaTime >= 1.f && Time::deltaTime > Time::unscaledDeltaTime)
    a->Update(Time::deltaTime - Time::unscaledDeltaTime);
}

FB_REGISTER_COMPONENT(AnimatorPopUpScript) {
  t.Operation("show", &AnimatorPopUpScript::showNow);
  t.Operation("showII", &AnimatorPopUpScript::showII);
  t.Operation("hide", &AnimatorPopUpScript::hideNow);
  t.Operation("hideII", &AnimatorPopUpScript::hideII);
  t.Operation("disableAnim", &AnimatorPopUpScript::disableAnim);
  t.Operation("disablePanel", &AnimatorPopUpScript::disablePanel);
  t.Operation("DESTROYGAMEOBJECT", &AnimatorPopUpScript::DESTROYGAMEOBJECT);
}
