#pragma once
// The character factory and the collections' tables: the template tables of the ragdoll outfits
// and the pusher skins with the calls that instantiate them, the unlock rules of every skin, the
// pose table of the pose shop, the reward offers, and the shops' preview stage (a second camera
// over a little stage where the chosen look walks in).
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "game/collections/SkinTypes.h"

namespace engine {
class Animator;
}
class PlayerMovement;
class PlayerSimulator;

class SkinContainer : public engine::Component {
 public:
  std::vector<PoseData> poseDatas;
  std::vector<RewardSkin> rewardSkins;
  std::vector<ValueUnlock> valueUnlocks;     // ragdoll outfits, by skin id
  std::vector<ValueUnlock> ValueUnlocksSim;  // pusher skins, by skin id
  std::vector<std::string> idPefs;
  std::vector<std::string> idSimPef;
  std::string pathPlayer;
  std::string pathSim;
  // Told the pusher skin id before each pusher is made (the item bar loads that skin's ultimate
  // character).
  static inline std::function<void(int)> onChangeSimSkin;
  // The ragdoll shop's walking models, by outfit id (pathPlayer + entry): the outfit's look on a
  // figure without a body, so that a preview never reaches the physics, the camera or the score.
  std::vector<std::string> idPefsPreview;
  engine::Ref<engine::GameObject> tCamera;                // the preview stage; shown while a preview is up
  std::vector<engine::Ref<engine::Transform>> tPosPreviews;  // 0, 1: pusher skins; 2, 3: ragdoll outfits
  float fSpeed = 6;                                        // preview walk speed, units per second
  engine::Ref<PlayerSimulator> _playerSimulatorPreview;  // the pusher shop's preview model
  engine::Ref<engine::GameObject> _playerPreview;        // the ragdoll shop's preview model

  static constexpr int FRun = engine::AnimatorStringToHash("fRun");
  static constexpr int Preview = engine::AnimatorStringToHash("Preview");

  // The resource path of a ragdoll / pusher skin id (plain concatenation); empty for a bad id.
  std::string PlayerPath(int id) const;
  std::string SimPath(int id) const;
  std::string PlayerPreviewPath(int id) const;

  // Reads and checks the ragdoll template of skin id ahead of time (the scene build does this,
  // so that the first frame of play does not).
  void PreloadPlayer(int id) const;
  PlayerMovement* CreatePlayer(int id);
  PlayerSimulator* CreateSim(int id);

  // The unlock rule of a skin of a class; null for an id outside the table.
  const ValueUnlock* Rule(ClassSkin c, int id) const;

  // Shows or hides the preview stage; hiding also removes the preview model and stops its walk.
  void ShowPreview(bool b);
  // The walking model of skin id: a ragdoll outfit (bPlayer) or a pusher skin.
  void CreatePreview(int id, bool bPlayer);
  // The current preview model (either kind), or null.
  engine::GameObject* previewModel() const;
  bool previewWalking() const { return _walking; }

  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  void DestroyPreview();
  engine::Task Walk(engine::Transform* model, engine::Animator* animator, engine::Vec3 target, bool bPlayer);
  engine::TaskHandle _walk;
  bool _walking = false;
};
