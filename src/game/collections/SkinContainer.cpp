/*
 * Makes ragdolls, pushers and preview models from template paths looked up by skin id, and walks
 * one preview model at a time onto the stage. CreatePreview removes the earlier model, puts the
 * new one at its start marker and starts Walk, which moves it frame by frame and begins its show
 * on arrival. The two preview refs, _walk and _walking together describe that one running preview,
 * and DestroyPreview ends it. The registration checks that tables read by the same id agree in
 * length.
 */
#include "game/collections/SkinContainer.h"

#include "engine/anim/Animator.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/flow/PlayerControlManager.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/ragdoll/PlayerMovement.h"

using namespace engine;

namespace {
// An empty string means "no such skin", and the callers test for it. With three entries, ids 0 to
// 2 give a path while -1 and 3 give the empty string.
std::string Entry(const std::vector<std::string>& table, const std::string& prefix, int id) {
  if (id < 0 || id >= static_cast<int>(table.size())) return {};
  return prefix + table[static_cast<size_t>(id)];
}
}  // namespace

std::string SkinContainer::PlayerPath(int id) const { return Entry(idPefs, pathPlayer, id); }
std::string SkinContainer::SimPath(int id) const { return Entry(idSimPef, pathSim, id); }
std::string SkinContainer::PlayerPreviewPath(int id) const { return Entry(idPefsPreview, pathPlayer, id); }

namespace {
// Instantiates a template and returns the T on its top object, or null on any failure. An object
// made without that component is destroyed again, so a failed call leaves nothing in the scene.
template <class T>
T* CreateFrom(const std::string& path, const char* what, int id) {
  if (path.empty()) {
    Log::Error(std::string("SkinContainer: no ") + what + " template for skin id " + std::to_string(id));
    return nullptr;
  }
  const Template* t = Content::TryLoad(path);
  if (!t) return nullptr;
  GameObject* go = Content::Instantiate(*t);
  T* c = go ? go->GetComponent<T>() : nullptr;
  if (!c) {
    Log::Error("SkinContainer: template '" + path + "' has no " + what + " on its top object");
    if (go) Object::Destroy(go);
  }
  return c;
}
}  // namespace

PlayerMovement* SkinContainer::CreatePlayer(int id) {
  // Falls back to skin 0 only when the table has entries; with an empty table the id stays as it
  // is and CreateFrom logs the missing template.
  if (PlayerPath(id).empty() && !idPefs.empty()) {
    Log::Warning("SkinContainer: ragdoll skin id " + std::to_string(id) + " is not in the table; using skin 0");
    id = 0;
  }
  return CreateFrom<PlayerMovement>(PlayerPath(id), "PlayerMovement", id);
}

void SkinContainer::PreloadPlayer(int id) const {
  std::string path = PlayerPath(id);
  // The same fallback as in CreatePlayer, so the template read ahead is the one that call will ask
  // for.
  if (path.empty()) path = PlayerPath(0);
  if (!path.empty()) Content::TryLoad(path);
}

PlayerSimulator* SkinContainer::CreateSim(int id) {
  if (SimPath(id).empty() && !idSimPef.empty()) {
    Log::Warning("SkinContainer: pusher skin id " + std::to_string(id) + " is not in the table; using skin 0");
    id = 0;
  }
  // Told after the fallback, so the listener hears the id really used: a bad id 9 arrives as 0.
  if (onChangeSimSkin) onChangeSimSkin(id);
  return CreateFrom<PlayerSimulator>(SimPath(id), "PlayerSimulator", id);
}

const ValueUnlock* SkinContainer::Rule(ClassSkin c, int id) const {
  const auto& table = c == ClassSkin::Player ? valueUnlocks : ValueUnlocksSim;
  if (id < 0 || id >= static_cast<int>(table.size())) return nullptr;
  return &table[static_cast<size_t>(id)];
}

// ------------------------------------------------------------------------------------- preview

GameObject* SkinContainer::previewModel() const {
  // At most one of the two refs is set, because CreatePreview destroys the earlier model, of
  // either kind, before it makes a new one.
  if (auto* p = _playerSimulatorPreview.get()) return p->gameObject();
  return _playerPreview.get();
}

void SkinContainer::DestroyPreview() {
  if (GameObject* m = previewModel()) Object::Destroy(m);
  _playerSimulatorPreview.reset();
  _playerPreview.reset();
  // Walk holds plain pointers to the model's transform and animator, so it must not resume once
  // the model is destroyed.
  if (_walking) StopTask(_walk);
  _walking = false;
}

void SkinContainer::ShowPreview(bool b) {
  if (auto* c = tCamera.get()) c->SetActive(b);
  if (!b) DestroyPreview();
}

void SkinContainer::CreatePreview(int id, bool bPlayer) {
  // Done before any check, so a failed call leaves the stage empty rather than showing the earlier
  // look.
  DestroyPreview();
  if (tPosPreviews.size() < 4) {
    Log::Error("SkinContainer: the preview stage needs four walk markers");
    return;
  }
  Animator* animator = nullptr;
  GameObject* model = nullptr;
  if (bPlayer) {
    // An outfit walks in as itself: its own bodiless look.
    std::string path = PlayerPreviewPath(id);
    const Template* t = path.empty() ? nullptr : Content::TryLoad(path);
    if (!t) {
      Log::Error("SkinContainer: no preview model for ragdoll skin id " + std::to_string(id));
      return;
    }
    model = Content::Instantiate(*t);
    if (!model) return;
    _playerPreview = Ref<GameObject>(model, model->aliveToken());
    animator = model->GetComponent<Animator>();
  } else {
    std::string path = SimPath(id);
    const Template* t = path.empty() ? nullptr : Content::TryLoad(path);
    GameObject* go = t ? Content::Instantiate(*t) : nullptr;
    PlayerSimulator* sim = go ? go->GetComponent<PlayerSimulator>() : nullptr;
    if (!sim) {
      Log::Error("SkinContainer: no pusher template for skin id " + std::to_string(id));
      if (go) Object::Destroy(go);
      return;
    }
    // Marked before it first updates: a preview never stores a pose, pushes or draws guide lines.
    sim->bPreview = true;
    // It shows the pose the playing pusher strikes with.
    if (auto* pcm = PlayerControlManager::Instance; pcm && pcm->playerSimulator) sim->poseStart = pcm->playerSimulator->poseStart;
    // Stored as the component, not the object, because Walk calls the pusher's own ShowPreview
    // through it on arrival.
    _playerSimulatorPreview = sim->ref<PlayerSimulator>();
    model = go;
    animator = sim->animator.get();
  }
  Transform& tr = model->transform;
  // An outfit walks from marker 2 to marker 3, a pusher from marker 1 to marker 0. A null start
  // marker leaves the model where it was made.
  Transform* from = tPosPreviews[bPlayer ? 2 : 1].get();
  Transform* to = tPosPreviews[bPlayer ? 3 : 0].get();
  if (bPlayer) tr.SetRotation(Quat::Euler(0, 180, 0));
  if (from) tr.SetPosition(from->position());
  if (animator) animator->SetFloat(FRun, 2);
  Vec3 target = to ? to->position() : tr.position();
  // The walk ends on the z = 0 plane whatever the marker's depth: a marker at (3, 0, 5) gives the
  // target (3, 0, 0).
  target.z = 0;
  // Set before the task starts, so that a walk which ends in its very first step can still clear
  // it.
  _walking = true;
  _walk = StartTask(Walk(&tr, animator, target, bPlayer));
}

Task SkinContainer::Walk(Transform* model, Animator* animator, Vec3 target, bool bPlayer) {
  // The model belongs to this walk: it is destroyed only by DestroyPreview, which stops the walk.
  while (true) {
    Vec3 p = model->position();
    Vec3 d = target - p;
    float dist = d.magnitude();
    if (dist < 0.00001f) break;
    float step = fSpeed * Time::deltaTime;
    // Moves by speed times frame time: at speed 6 and a frame of 0.02 s the step is 0.12. With 0.1
    // left the step would overshoot, so the model lands on the target exactly and the next pass
    // leaves the loop.
    model->SetPosition(step >= dist ? target : p + d * (step / dist));
    co_await NextFrame();
  }
  // Cleared on arrival, so that DestroyPreview does not stop a task that has already finished.
  _walking = false;
  if (animator) animator->SetFloat(FRun, 0);
  if (bPlayer) {
    if (animator) animator->SetTrigger(Preview);
  } else if (auto* sim = _playerSimulatorPreview.get()) {
    // It was marked a preview when it was made (so that it never acted as the playing pusher);
    // the strike loop starts now that it has arrived.
    sim->bPreview = false;
    sim->ShowPreview();
  }
}

void SkinContainer::OnDestroy() {
  _playerSimulatorPreview.reset();
  _playerPreview.reset();
}

FB_REGISTER_COMPONENT(SkinContainer) {
  t.Field("poseDatas", &SkinContainer::poseDatas);
  t.Field("rewardSkins", &SkinContainer::rewardSkins);
  t.Field("valueUnlocks", &SkinContainer::valueUnlocks);
  t.Field("ValueUnlocksSim", &SkinContainer::ValueUnlocksSim);
  t.Field("idPefs", &SkinContainer::idPefs);
  t.Field("idSimPef", &SkinContainer::idSimPef);
  t.Field("pathPlayer", &SkinContainer::pathPlayer);
  t.Field("pathSim", &SkinContainer::pathSim);
  t.Field("idPefsPreview", &SkinContainer::idPefsPreview);
  t.Field("tCamera", &SkinContainer::tCamera);
  t.Field("tPosPreviews", &SkinContainer::tPosPreviews);
  t.Field("fSpeed", &SkinContainer::fSpeed);
  // Every skin the factory can make has its unlock rule, and every outfit its walking model.
  t.Check([](const SkinContainer& s, std::string& field, std::string& err) {
    // An empty rule table passes; a filled one must match, since both are read by the same id.
    // Four outfits with three rules would leave id 3 without a rule.
    if (!s.valueUnlocks.empty() && s.valueUnlocks.size() != s.idPefs.size()) {
      field = "valueUnlocks";
      err = "has " + std::to_string(s.valueUnlocks.size()) + " rules for " + std::to_string(s.idPefs.size()) + " outfits";
      return false;
    }
    if (!s.ValueUnlocksSim.empty() && s.ValueUnlocksSim.size() != s.idSimPef.size()) {
      field = "ValueUnlocksSim";
      err = "has " + std::to_string(s.ValueUnlocksSim.size()) + " rules for " + std::to_string(s.idSimPef.size()) +
            " pusher skins";
      return false;
    }
    if (!s.idPefsPreview.empty() && s.idPefsPreview.size() != s.idPefs.size()) {
      field = "idPefsPreview";
      err = "has " + std::to_string(s.idPefsPreview.size()) + " models for " + std::to_string(s.idPefs.size()) + " outfits";
      return false;
    }
    for (const RewardSkin& r : s.rewardSkins) {
      size_t n = r.bPusher ? s.idSimPef.size() : s.idPefs.size();
      // Ids count from 0, so with five skins an offer of id 5 is refused and 4 is the last one
      // allowed.
      if (r.curIDReal >= static_cast<int>(n)) {
        field = "rewardSkins";
        err = "offers skin " + std::to_string(r.curIDReal) + ", which the table does not have";
        return false;
      }
    }
    return true;
  });
}
