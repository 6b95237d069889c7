#pragma once
// Where a meteor falls from: it holds one meteor (made from its template, resting out of play)
// and lets it fall, with a push, once the flying ragdoll has come within `lead` units of it in x.
// A meteor is spent when it lands; at the map's reset the drop makes a fresh one (and clears the
// spent explosion), so every attempt has its meteor.
#include <string>

#include "engine/core/Object.h"

class MeteorDrop : public engine::Component {
 public:
  std::string meteor = "Hazards/Meteor";
  float lead = 12;
  engine::Vec2 velocity{-3, -4};

  void ResetScene();
  engine::GameObject* current() const { return _meteor.get(); }
  bool dropped() const { return _dropped; }
  // The ragdoll's x that lets the meteor fall (its own x less lead).
  float triggerX() const;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  void Spawn();
  void Drop();
  engine::Ref<engine::GameObject> _meteor;
  engine::Ref<engine::GameObject> _explosion;  // the meteor's explosion, which outlives it
  bool _dropped = false;
  bool _registered = false;
  int _resetId = 0;
  engine::Ref<engine::GameObject> _map;
};
