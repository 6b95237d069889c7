#pragma once
// The game's orthographic camera: follows a list of targets (smoothly at a ramping speed or in
// one jump), zooms out with the ragdoll's speed, a vehicle mode that rides along with the
// vehicle, the shop's preview offset and a shake. BCheckTarget tells whether a world point is
// strictly inside the view; hazards and body parts play sounds and effects only when it is.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"

class CameraControl : public engine::Component {
 public:
  static inline CameraControl* Instance = nullptr;

  engine::Ref<engine::Camera> cameraMain;
  engine::Ref<engine::GameObject> levelbackground;  // the background controller's object
  engine::Ref<engine::Transform> posStart;
  std::vector<engine::Ref<engine::Transform>> listTarget;
  float fSmoothness = 10;
  bool bSmoothness = false;
  bool bFixedUpdate = false;
  bool bLock = false;
  bool bFollowPlayer = false;
  float rangePlayer = 4;
  float sizeOr = 13;
  float sizeZoom = 3;
  engine::Vec2 offset{1, 0};
  engine::Vec2 offsetCar{0, 0};
  float shakeamout = 0.25f;
  float duration = 0.3f;  // shake length, real seconds

  void AddTarget(engine::Transform* t);
  void ClearTarget(engine::Transform* t);
  void RemoveAllTarget();
  void FocusPlayer(engine::Transform* t);
  void AddVehicle(engine::Transform* t);
  void RemoveVehicle();
  void StartCamera();
  void ResetCamera();
  void VehicleMode(bool b, engine::Vec3 pos, engine::Transform* t);
  void ShowPreviewCar(bool b, engine::Vec3 newPos);
  void UpdateSizeCamera(float fSpeed, float maxSpeed);
  void ShakeCamera();
  // The same shake at strength (0..1) of the full amplitude (an explosion's, by its distance).
  void ShakeCamera(float strength);
  bool BCheckTarget(engine::Vec3 pos) const;
  void FixOnSkip();

  // One follow step (FixedUpdate or Update call it, as bFixedUpdate says).
  void Sync();

  // State views.
  engine::Vec3 target() const { return _target; }
  bool vehicleMode() const { return _bVehicleMode; }
  bool shaking() const { return _bShake; }
  float originalSmoothness() const { return _fOriginalSm; }
  float orthographicSize() const;

  // The aim point of a list of target positions (x, y; depth untouched).
  static engine::Vec2 AimPoint(const engine::Vec2* points, int count, bool followFirst, float range);
  // The size after one zoom-by-speed step.
  static float ZoomedSize(float size, float fSpeed, float maxSpeed, float sizeOr, float sizeZoom);

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return kFixedUpdate | kUpdate; }

 private:
  engine::Task IeShake();
  engine::Task IeSmoothZoom(float value, engine::Ref<engine::Transform> t);
  void SetSize(float s);
  engine::Transform* CamTransform() const;

  engine::Vec3 _target{0, 0, -10};
  float _fOriginalSm = 10;
  bool _bVehicleMode = false;
  engine::Vec3 _latePos{};
  bool _bShake = false;
  float _shakeStrength = 1;
  engine::Vec3 _posOriginalShake{};
};
