/*
 * Turns a set of pusher parts into one striking body. Awake gathers the parts, points each one's
 * touch callback at this component and leaves their collision off; Strike then switches all of
 * them together. Contact and the animation's own end both arrive at AttackDone, but contact passes
 * through PartTouched first, which sets the touched flag.
 */
#include "game/items/Until.h"

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "game/flow/PhysicsNames.h"
#include "game/pusher/SimPart.h"

using namespace engine;

int Until::AttackTrigger(int i) {
  switch (i) {
    case 1:
      return TriggerAttack1;
    case 2:
      return TriggerAttack2;
    case 3:
      return TriggerAttack3;
    case 4:
      return TriggerAttack4;
    default:
      return TriggerAttack;
  }
}

void Until::Awake() {
  if (!animator)
    if (auto* a = GetComponent<Animator>()) animator = a->ref<Animator>();
  simParts = gameObject()->GetComponentsInChildren<SimPart>(true);
  for (size_t i = 0; i < simParts.size(); ++i) {
    SimPart* p = simParts[i];
    // The id is the part's index in simParts, so it follows the order of the child search,
    // inactive children included.
    p->id = static_cast<int>(i);
    p->Bind();
    p->AttackUntilTarget = [this] { PartTouched(); };
    p->weaponCentre = &transform();
    p->UntilMode(true, Layers::Heavy);
    p->Freeze(true);
  }
  // _bStriking starts out true, so this call brings the flag and the parts to the same idle state.
  Strike(false);
}

void Until::Strike(bool b) {
  _bStriking = b;
  for (SimPart* p : simParts) p->EnableColl(b);
}

// At a watchable pace whatever the time scale: half the real frame time on top of the
// animation's own (game-time) update.
void Until::Update() {
  if (auto* a = animator.get()) a->Update(0.5f * Time::unscaledDeltaTime);
}

void Until::AnimateByItself(bool b) {
  if (auto* a = animator.get()) a->SetEnabled(b);
}

void Until::AnimCallAttack() {
  if (Aattack) Aattack();
}

void Until::PartTouched() {
  // Set before the callback runs, so that AattackDone can already read touched().
  _bTouched = true;
  AttackDone();
}

void Until::AttackDone() {
  if (AattackDone) AattackDone();
}

FB_REGISTER_COMPONENT(Until) {
  t.Field("animator", &Until::animator);
  t.Operation("AnimCallAttack", &Until::AnimCallAttack);
  t.Operation("AttackDone", &Until::AttackDone);
}
