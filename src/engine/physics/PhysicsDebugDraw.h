#pragma once
// Debug view of a physics world: shapes, joints and contact points as world-space lines and
// circles, for a renderer (or a test) to draw. F3 flips `enabled` (the physics system reads the
// key each frame); a renderer that wants the view calls DrawWorld with its own line drawer
// while `enabled` is set.
#include "engine/core/Math.h"

namespace engine {

class PhysicsDebugDraw {
 public:
  virtual ~PhysicsDebugDraw() = default;
  virtual void Line(Vec2 a, Vec2 b, Color color) = 0;
  virtual void Circle(Vec2 center, float radius, Color color) = 0;

  enum Flags : unsigned { kShapes = 1, kJoints = 2, kContacts = 4, kAll = 7 };
  // Emits the world's picture (world 0: main, 1: the "2D" world) into `draw`.
  static void DrawWorld(PhysicsDebugDraw& draw, int world = 0, unsigned flags = kAll);

  // Whether a window draws the view; toggled with F3 where the renderer wires it.
  static bool enabled;
};

}  // namespace engine
