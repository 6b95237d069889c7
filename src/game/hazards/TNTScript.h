#pragma once
// A TNT block: struck harder than breakForce (strictly), or touched by a vehicle part at any
// speed, while it is on screen, it sets off an explosion at posEffect (the small one for id 1,
// the large one otherwise) and plays its boom; it vanishes when the explosion goes off and comes
// back when the map is reset. Struck off screen, it stays armed.
#include "engine/core/Object.h"

class TNTScript : public engine::Component {
 public:
  float breakForce = 0;
  engine::Ref<engine::Transform> posEffect;
  int id = 0;

  // The explosion went off: the block vanishes.
  void CallBack();
  // The map's reset: armed and back.
  void ResetScene();
  bool played() const { return _bPlayed; }
  // Whether a contact of this speed with an object of this layer sets the block off (on screen).
  bool Breaks(float relativeSpeed, int otherLayer) const;

  void Start() override;
  void OnDestroy() override;
  void OnCollisionEnter(const engine::Collision& c) override;
  unsigned frameCalls() const override { return 0; }

 private:
  bool _bPlayed = false;
  bool _registered = false;
  int _resetId = 0;
  engine::Ref<engine::GameObject> _map;
};
