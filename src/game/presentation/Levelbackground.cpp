/*
 * Spreads the decoration groups over a map's rectangles and moves the background between its start
 * place and a bonus map. TakePos must run before LevelBonus(true), which adds the offset stored
 * there to the new position.
 */
#include "game/presentation/Levelbackground.h"

#include "engine/core/Registry.h"
#include "game/presentation/RadomBackground.h"

using namespace engine;

void Levelbackground::Awake() {
  if (!Instance) Instance = this;
  Vec3 p = transform().position();
  posStart = {p.x, p.y};
  // Groups that are already assigned win; the children are searched only when there are none.
  if (radomBackgrounds.empty()) {
    for (auto* r : GetComponentsInChildren<RadomBackground>(true)) radomBackgrounds.push_back(r->ref<RadomBackground>());
  }
}

void Levelbackground::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void Levelbackground::RandomBg(const std::vector<Vec2>& min, const std::vector<Vec2>& max, int numberObject) {
  for (auto& r : radomBackgrounds)
    if (auto* rb = r.get()) rb->RandomBg(min, max, numberObject);
}

void Levelbackground::TakePos(Vec3 levelBonus) {
  Vec3 p = transform().position();
  Vec2 d{p.x - levelBonus.x, p.y - levelBonus.y};
  // A background at (3, 4) and a bonus point at (0, 0) store 5 and (0.6, 0.8); LevelBonus(true,
  // (10, 0)) then places it at (13, 4).
  _fDistance = d.magnitude();
  _direction = d.normalized();
}

void Levelbackground::LevelBonus(bool b, Vec3 newPos) {
  if (b)
    transform().SetPosition({newPos.x + _fDistance * _direction.x, newPos.y + _fDistance * _direction.y, 0});
  else
    transform().SetPosition({posStart.x, posStart.y, 0});
}

FB_REGISTER_COMPONENT(Levelbackground) {
  t.Field("radomBackgrounds", &Levelbackground::radomBackgrounds);
}
