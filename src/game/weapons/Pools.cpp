/*
 * Makes pool elements from a template, hands out free ones and brings them home. _Start makes the
 * first batch, CurrentObject finds or makes an element, and the derived pools decide how a new one
 * is hidden and which component is returned. An element counts as free when its own active flag is
 * off, so no separate list of free elements is kept. The checks at the end test a pool's path and
 * count.
 */
#include "game/weapons/Pools.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Effect.h"
#include "game/weapons/ObFollow.h"

using namespace engine;

void PoolBase::_Start() {
  if (bStarted) return;
  bStarted = true;
  int n = StartCount();
  if (n <= 0) return;
  // Room for the first batch and eight more, so that much growth does not move the list.
  listGo.reserve(listGo.size() + static_cast<size_t>(n) + 8);
  for (int i = 0; i < n; ++i) Make(false);
  // Their shapes are built now, while they are out, and kept for every later activation.
  Physics::SyncTransforms();
  // Hiding waits until the shapes are built, which is why Make leaves these elements switched on.
  for (auto& r : listGo)
    if (GameObject* go = r.get(); go && go->activeSelf()) HideNew(go, false);
}

// Appends the new element to listGo, or returns null when the template does not load. With
// onDemand false the element stays switched on; otherwise it has been through HideNew.
GameObject* PoolBase::Make(bool onDemand) {
  const Template* t = path.empty() ? nullptr : Content::TryLoad(path);
  if (!t) {
    Log::Error("pool '" + gameObject()->Path() + "': path \"" + path + "\" does not load");
    return nullptr;
  }
  GameObject* go = Content::Instantiate(*t, &transform());
  go->name += std::to_string(listGo.size());
  // Switched on once before it is hidden, so that its set-up (bodies, look-ups) is done now and
  // not when it is first fired.
  if (!onDemand || WarmOnDemand()) go->SetActive(true);
  if (onDemand) {
    if (WarmOnDemand()) Physics::SyncTransforms();
    HideNew(go, true);
  }
  listGo.push_back(go->ref());
  return go;
}

// Prefers a hidden element, then replaces a lost one, and only then grows the pool. Nothing is
// marked as taken: the caller must switch the element on before asking again, or it gets the same
// one.
GameObject* PoolBase::CurrentObject() {
  for (auto& r : listGo) {
    GameObject* go = r.get();
    if (go && !go->IsDestroyPending() && !go->activeSelf()) return go;
  }
  // An element that went with an object it rode on is made again in its place.
  for (size_t i = 0; i < listGo.size(); ++i) {
    if (listGo[i].get() && !listGo[i].get()->IsDestroyPending()) continue;
    GameObject* go = Make(false);
    if (!go) return nullptr;
    // Make appended the new element, so it is moved into the lost one's slot and the tail is
    // dropped. With 10 entries and slot 3 lost, it goes in at index 10, is copied to 3, and the
    // list is 10 long again.
    listGo[i] = listGo.back();
    listGo.pop_back();
    return go;
  }
  ++_grown;
  Log::Warning("pool '" + gameObject()->Path() + "' grew to " + std::to_string(listGo.size() + 1) +
               " elements: every one was busy");
  return Make(true);
}

void PoolBase::ResetPool() {
  for (auto& r : listGo) {
    GameObject* go = r.get();
    if (!go || !go->activeSelf()) continue;
    // Brought home before it is hidden, so it no longer shares the fate of an object it rode on.
    if (go->transform.parent() != &transform()) go->transform.SetParent(&transform());
    go->SetActive(false);
  }
}

int PoolBase::activeCount() const {
  int n = 0;
  // Looks at the element's own flag, so one under a hidden parent still counts.
  for (auto& r : listGo)
    if (auto* go = r.get(); go && go->activeSelf()) ++n;
  return n;
}

// ---------------------------------------------------------------------------------- pools

Bullet* PoolBullet::Current() {
  GameObject* go = CurrentObject();
  // Null also when the template carries no Bullet.
  return go ? go->GetComponent<Bullet>() : nullptr;
}

void PoolBullet::HideNew(GameObject* go, bool) {
  if (auto* b = go->GetComponent<Bullet>()) {
    // Shows the first look while the element is still on; a caller that wants another calls Init
    // again.
    b->Init(0);
    b->Active(false);
  } else {
    go->SetActive(false);
  }
}

Effect* PoolEffect::Current() {
  GameObject* go = CurrentObject();
  return go ? go->GetComponent<Effect>() : nullptr;
}

void PoolEffect::HideNew(GameObject* go, bool) { go->SetActive(false); }

ObFollow* PoolObFollow::Current() {
  GameObject* go = CurrentObject();
  return go ? go->GetComponent<ObFollow>() : nullptr;
}

void PoolObFollow::HideNew(GameObject* go, bool) {
  if (auto* f = go->GetComponent<ObFollow>())
    f->Active(false);
  else
    go->SetActive(false);
}

void ObjectPool::HideNew(GameObject* go, bool onDemand) {
  // An element made on demand is left as it is for the caller.
  if (!onDemand) go->SetActive(false);
}

namespace {
// The element's template must load; a pool starts with at least one element, since one that
// fills on demand would make objects (and allocate) in play.
bool PoolRules(const PoolBase& p, int count, const char* countField, std::string& field, std::string& err) {
  if (count < 1) {
    field = countField;
    err = "a pool needs at least one element made up front, got " + std::to_string(count);
    return false;
  }
  try {
    // Load throws where TryLoad returns null, and the exception's text goes into the message for
    // the path field.
    Content::Load(p.path);
  } catch (const ContentError& e) {
    field = "path";
    err = "the element's template does not load: " + std::string(e.what());
    return false;
  }
  return true;
}
}  // namespace

FB_REGISTER_COMPONENT(PoolBullet) {
  t.Field("path", &PoolBullet::path);
  t.Field("numberBulet", &PoolBullet::numberBulet);
  t.Require("path");
  // A count of 0 is turned down here; _Start by itself would accept it and make nothing.
  t.Check([](const PoolBullet& p, std::string& field, std::string& err) {
    return PoolRules(p, p.numberBulet, "numberBulet", field, err);
  });
}
FB_REGISTER_COMPONENT(PoolEffect) {
  t.Field("path", &PoolEffect::path);
  t.Field("number", &PoolEffect::number);
  t.Require("path");
  t.Check([](const PoolEffect& p, std::string& field, std::string& err) {
    return PoolRules(p, p.number, "number", field, err);
  });
}
FB_REGISTER_COMPONENT(PoolObFollow) {
  t.Field("path", &PoolObFollow::path);
  t.Field("number", &PoolObFollow::number);
  t.Require("path");
  t.Check([](const PoolObFollow& p, std::string& field, std::string& err) {
    return PoolRules(p, p.number, "number", field, err);
  });
}
FB_REGISTER_COMPONENT(ObjectPool) {
  t.Field("path", &ObjectPool::path);
  t.Require("path");
  // This pool has no count field of its own, so a fixed 3 passes the count test and only the path
  // is really checked.
  t.Check([](const ObjectPool& p, std::string& field, std::string& err) { return PoolRules(p, 3, "", field, err); });
}
