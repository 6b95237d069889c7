#pragma once
// The ultimate character: the pusher made giant, built of pusher parts switched into weapon mode
// (kinematic, on the heavy strikers' layer). Its attack animations call AnimCallAttack at the
// start of each lunge and AttackDone at their end; a part touching the ragdoll calls AttackDone
// too. The item bar fills the two callbacks.
#include <functional>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class Animator;
}
class SimPart;

class Until : public engine::Component {
 public:
  std::vector<SimPart*> simParts;
  engine::Ref<engine::Animator> animator;
  std::function<void()> Aattack;
  std::function<void()> AattackDone;

  static constexpr int TriggerAttack = engine::AnimatorStringToHash("attack");
  static constexpr int TriggerAttack1 = engine::AnimatorStringToHash("attack1");
  static constexpr int TriggerAttack2 = engine::AnimatorStringToHash("attack2");
  static constexpr int TriggerAttack3 = engine::AnimatorStringToHash("attack3");
  static constexpr int TriggerAttack4 = engine::AnimatorStringToHash("attack4");
  // The trigger of attack animation i (0..4).
  static int AttackTrigger(int i);

  // Animation events.
  void AnimCallAttack();
  void AttackDone();
  // A part touched the ragdoll (as opposed to the animation's own end): the blow landed by contact.
  bool touched() const { return _bTouched; }
  void ClearTouched() { _bTouched = false; }
  // The animation's own update on or off; the half-real-time advance goes on either way.
  void AnimateByItself(bool b);
  // The parts meet the ragdoll only while an attack is under way (true), so that the giant
  // closing in, hovering and backing off passes through the body without touching it.
  void Strike(bool b);
  bool striking() const { return _bStriking; }

  void Awake() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  void PartTouched();
  bool _bTouched = false;
  bool _bStriking = true;
};
