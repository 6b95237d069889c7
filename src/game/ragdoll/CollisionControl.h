#pragma once
// One body part of the ragdoll and the game's damage model: every contact of the part becomes a
// damage amount, the amount a ratio of the part's limit, the ratio score points, a loosened
// limb, a hit flash, blood, sounds and, for hard hits, a bone overlay. The part also watches its
// own joint: stretched too far for too long, the joint tears, the part is flung and the tear
// scores as a full hit.
#include <array>
#include <functional>
#include <limits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "game/hazards/HitKind.h"

namespace engine {
class Rigidbody;
class HingeJoint;
class Collider;
class SpriteRenderer;
}  // namespace engine

class PlayerMovement;
class FileSetup;
class HitAnimConfig;
struct PartSpring;

class CollisionControl : public engine::Component {
 public:
  int iD = 0;
  PlayerMovement* movement = nullptr;
  engine::Ref<FileSetup> SETUP;
  std::vector<engine::Ref<engine::SpriteRenderer>> sprsMain;
  bool HidenBody = false;
  engine::HingeJoint* hingeJoint = nullptr;
  float maxForce = 0;
  engine::Ref<engine::SpriteRenderer> sprStatus;
  engine::Ref<engine::SpriteRenderer> sprHit;
  std::array<uint8_t, 4> colorStatus{255, 255, 255, 0};
  std::array<float, 2> angleOnCollison{0, 0};
  engine::Rigidbody* Rgbr = nullptr;
  HitAnimConfig* hitAnimConfig = nullptr;
  std::vector<engine::Collider*> colls;
  engine::Transform* tCheckDistance = nullptr;
  bool blockdame = false;
  bool bAnim = false;
  bool bGround = false;
  bool bBreak = false;
  bool bCanCheckBreak = false;

  // Filled by the weapons: tells a projectile where it struck this part.
  static inline std::function<void(engine::GameObject* projectile, CollisionControl* part, engine::Vec3 point)>
      onProjectileHit;
  // Filled by the vehicles: stops the vehicle piece on `other` (or its parent); false when
  // `other` is no vehicle piece.
  static inline std::function<bool(engine::GameObject* other, engine::GameObject*& piece)> onVehiclePartHit;

  // The damage step. posColl and vel are in the picture plane; collTag is not used.
  void _TakeDame(float dame, engine::Vec2 posColl, const char* collTag, bool bTnt, int idLayer, engine::Vec2 vel);
  void KickDamage(float ratio);
  void UseSpring(bool b);
  void ChangeSpring(const PartSpring& partSpring);
  void AddForceCar(engine::Vec2 power);
  void ResetPosition();
  void _setAngleNormal();
  void _OnJointBreak();
  void CreateColl(engine::GameObject* go);

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& c) override;
  void OnCollisionStay(const engine::Collision& c) override;
  void OnCollisionExit(const engine::Collision& c) override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  bool _bCanEffectForTests() const { return _bCanEffect; }
  float totalTemp() const { return _totalTemp; }
  // What the last scoring contact struck (a torn joint scores as that too).
  HitBy hitBy() const { return _hitBy; }
  bool showbone() const { return _showbone; }

 private:
  void ContactBegin(const engine::Collision& c);
  void StopProjectile(engine::GameObject* projectile, engine::Rigidbody* body);
  void CrashPush(engine::GameObject* piece);
  engine::Task delayOnHit(float ratio);
  void BuildJoint();
  void SetStatusColor();

  engine::Quat _quaternionOriginal;
  engine::Vec3 _localPosOriginal;
  bool _bHingeJoint = false;
  engine::Color _colorBase = engine::Color::white();
  float _totalTemp = 0;
  bool _showbone = false;
  float _timer = 0;
  float _distanceBreak = 0.55f;
  float _yieldForce = std::numeric_limits<float>::infinity();
  float _yieldDistance = std::numeric_limits<float>::infinity();
  bool _bCanEffect = true;
  float _timerFixed = 0;
  bool _bCanFixedUpdate = false;
  bool _bInWindZone = false;
  HitBy _hitBy = HitBy::Obstacle;
  bool _firstActive = false;
};
