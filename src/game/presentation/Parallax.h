#pragma once
// A backdrop layer that slides with the camera: it follows `factor` of the camera's travel from
// the camera's rest point (x and y separately), so far layers (factor near 1) seem to move
// slowly and near ones (near 0) sweep past. 0 is fixed in the world, 1 fixed on screen. Its place
// is kept relative to its parent, so a map moved after it starts takes its backdrop along.
#include "engine/core/Object.h"

class Parallax : public engine::Component {
 public:
  engine::Vec2 factor{0.5f, 0.5f};

  // Where a layer that starts at origin stands for a camera at cam that rests at rest.
  static engine::Vec2 Place(engine::Vec2 origin, engine::Vec2 cam, engine::Vec2 rest, engine::Vec2 factor);

  void Start() override;
  void LateUpdate() override;
  unsigned frameCalls() const override { return kLateUpdate; }

 private:
  engine::Vec2 _origin;  // relative to the parent
  bool _started = false;
};
