#include "game/vehicles/VehicleManager.h"

#include "engine/core/Content.h"
#include "engine/core/Registry.h"
#include "game/vehicles/CarControl.h"

using namespace engine;

void VehicleManager::VehicleMode(bool b) {
  if (auto* v = btnVehicle.get()) v->SetActive(b);
  if (auto* f = btnFlip.get()) f->SetActive(!b);
}

const WeaponData* VehicleManager::DataOfVehicle(int idVehicle) const {
  int i = idVehicle - 1;
  if (i < 0 || i >= static_cast<int>(vehiclesData.size())) return nullptr;
  return &vehiclesData[static_cast<size_t>(i)];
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
