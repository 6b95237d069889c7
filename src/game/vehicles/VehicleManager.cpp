#include "game/vehicles/VehicleManager.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/RunRecorder.h"
#include "game/flow/TaskUtil.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/vehicles/CarControl.h"

using namespace engine;

namespace {
// Out of sight above everything.
constexpr float kAway = 100000;

PlayerMovement* Ragdoll() {
  auto* pcm = PlayerControlManager::Instance;
  return pcm ? pcm->playerMovement : nullptr;
}
}  // namespace

void VehicleManager::VehicleMode(bool b) {
  if (auto* v = btnVehicle.get()) v->SetActive(b);
  if (auto* f = btnFlip.get()) f->SetActive(!b);
}

const WeaponData* VehicleManager::DataOfVehicle(int idVehicle) const {
  int i = idVehicle - 1;
  if (i < 0 || i >= static_cast<int>(vehiclesData.size())) return nullptr;
  return &vehiclesData[static_cast<size_t>(i)];
}

float VehicleManager::StandY(int id) const {
  float y = tGround ? tGround->position().y : 0.f;
  if (id >= 0 && id < static_cast<int>(fRangesY.size())) y += fRangesY[static_cast<size_t>(id)];
  return y;
}

void VehicleManager::DestroyPreview() {
  if (VehiclePreview* p = _vehiclePreview.get()) Object::Destroy(p->gameObject());
  _vehiclePreview = {};
}

void VehicleManager::CreatePreview(int id) {
  if (id < 0 || id >= static_cast<int>(vehiclesData.size())) return;
  const Template* t = Content::TryLoad("Vehicles/" + vehiclesData[static_cast<size_t>(id)].pathName + "P");
  if (!t) return;
  _currentID = id;
  currentPos = TaskUtil::GetInt(StoreKeys::VehicleCurrentPos(id), 0);
  DestroyPreview();
  PlayerMovement* pm = Ragdoll();
  if (pm) pm->transform().SetParent(nullptr, true);
  float x = 0;
  if (carControl) {
    x = carControl->transform().position().x;
    carControl->gameObject()->SetActive(false);
  }
  GameObject* go = Content::Instantiate(*t, nullptr, Vec3(x, StandY(id), 0));
  VehiclePreview* preview = go ? go->GetComponent<VehiclePreview>() : nullptr;
  if (!preview) {
    Log::Error("vehicle preview Vehicles/" + vehiclesData[static_cast<size_t>(id)].pathName +
               "P has no VehiclePreview");
    if (go) Object::Destroy(go);
    maxPos = 0;
    return;
  }
  _vehiclePreview = preview->ref<VehiclePreview>();
  maxPos = static_cast<int>(preview->posPlayer.size());
  // A stored seat this vehicle does not have (an edited or older save) starts from the first.
  if (currentPos < 0 || currentPos >= maxPos) currentPos = 0;
  if (pm && maxPos > 0)
    if (Transform* seat = preview->posPlayer[0].get()) pm->transform().SetPosition(seat->position());
}

void VehicleManager::NextPose() {
  if (maxPos <= 0 || !_vehiclePreview) return;
  currentPos = currentPos + 1 >= maxPos ? 0 : currentPos + 1;
  SyncPose();
}

void VehicleManager::PrevPose() {
  if (maxPos <= 0 || !_vehiclePreview) return;
  currentPos = currentPos - 1 < 0 ? maxPos - 1 : currentPos - 1;
  SyncPose();
}

void VehicleManager::SyncPose() {
  VehiclePreview* preview = _vehiclePreview.get();
  if (!preview || currentPos < 0 || currentPos >= static_cast<int>(preview->posPlayer.size())) return;
  if (PlayerMovement* pm = Ragdoll())
    if (Transform* seat = preview->posPlayer[static_cast<size_t>(currentPos)].get())
      pm->transform().SetPosition(seat->position());
  TaskUtil::SetInt(StoreKeys::VehicleCurrentPos(_currentID), currentPos);
}

void VehicleManager::ShowPreview(bool b) {
  if (b) {
    CreatePreview(carControl ? carControl->idVehicle - 1 : LevelData::CurVehicle());
    bUlockNewVehicle = false;
    if (carControl) carControl->GetLatePosPlayer();
    return;
  }
  DestroyPreview();
  if (!carControl) return;
  // The ride (or its seat) may have changed: the run code says where and when.
  RunRecorder::OnVehicleChosen();
  if (bUlockNewVehicle) {
    ReplaceVehicle();
    return;
  }
  carControl->DontCreatePlayer();
  carControl->gameObject()->SetActive(true);
  // Back on the seat chosen in the shop (the preview's seats are the vehicle's own).
  carControl->SeatPlayer();
  if (auto* pcm = PlayerControlManager::Instance) pcm->ShowBar(true);
}

void VehicleManager::UseVehicle(int id) {
  if (!carControl || id < 0 || id >= static_cast<int>(vehiclesData.size()) || id == carControl->idVehicle - 1) return;
  _currentID = id;
  ReplaceVehicle();
}

void VehicleManager::ReplaceVehicle() {
  CarControl* old = carControl;
  const Template* t = _currentID >= 0 && _currentID < static_cast<int>(vehiclesData.size())
                          ? Content::TryLoad("Vehicles/" + vehiclesData[static_cast<size_t>(_currentID)].pathName)
                          : nullptr;
  if (!t) {
    // Nothing to build: the level keeps its vehicle.
    old->gameObject()->SetActive(true);
    old->SeatPlayer();
    if (auto* pcm = PlayerControlManager::Instance) pcm->ShowBar(true);
    return;
  }
  if (auto* pcm = PlayerControlManager::Instance) pcm->ShowBar(false);
  // Where it stood once settled (one still settling: where it is now).
  Vec3 at = old->settled() ? old->globalPos : old->transform().position();
  at.y = StandY(_currentID) + 0.25f;
  Transform* top = &old->transform();
  while (top->parent()) top = top->parent();
  Transform* parent = top == &old->transform() ? nullptr : top;
  if (PlayerMovement* pm = Ragdoll()) {
    if (pm->transform().parent() == &old->transform()) pm->transform().SetParent(nullptr, true);
    // Out of the way while the new vehicle falls and settles (it seats the ragdoll then).
    Vec3 p = pm->transform().position();
    pm->transform().SetPosition({p.x, kAway, p.z});
  }
  old->RemoveAction();
  carControl = nullptr;
  // At once, so that its farewell (it lets go of the strike's hooks) comes before the new one
  // takes them when it starts.
  Object::DestroyImmediate(old->gameObject());
  // The new vehicle registers itself, settles, seats the ragdoll on its stored seat and shows the
  // power bar when it starts.
  // Built where it stands, as a map builds its vehicle.
  Json node = t->root();
  Vec3 local = parent ? parent->InverseTransformPoint(at) : at;
  node["position"] = Json::array({local.x, local.y, local.z});
  try {
    Content::Build(node, t->file(), parent);
  } catch (const ContentError& e) {
    Log::Error(e.what());
  }
}

void VehicleManager::OnDestroy() { carControl = nullptr; }

void VehiclePreview::Awake() {
  posPlayer.clear();
  for (size_t i = 1; i < gameObject()->childCount(); ++i) {
    GameObject* c = gameObject()->childAt(i);
    posPlayer.emplace_back(&c->transform, c->aliveToken());
  }
}

std::vector<Vec3> VehiclePreview::SeatPositions(const Template& preview) {
  std::vector<Vec3> out;
  auto kids = preview.root().find("children");
  if (kids == preview.root().end() || !kids->is_array()) return out;
  for (size_t i = 1; i < kids->size(); ++i) {
    const Json& n = (*kids)[i];
    Vec3 p;
    auto pos = n.find("position");
    if (pos != n.end() && pos->is_array() && pos->size() >= 2) {
      p.x = (*pos)[0].get<float>();
      p.y = (*pos)[1].get<float>();
      if (pos->size() > 2) p.z = (*pos)[2].get<float>();
    }
    out.push_back(p);
  }
  return out;
}

FB_REGISTER_COMPONENT(VehicleManager) {
  t.Field("btnVehicle", &VehicleManager::btnVehicle);
  t.Field("btnFlip", &VehicleManager::btnFlip);
  t.Field("vehiclesData", &VehicleManager::vehiclesData);
  t.Field("tGround", &VehicleManager::tGround);
  t.Field("fRangesY", &VehicleManager::fRangesY);
}
FB_REGISTER_COMPONENT(VehiclePreview) {}
