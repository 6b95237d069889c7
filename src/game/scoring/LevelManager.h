#pragma once
// Level progression: the pass decision after each attempt, unlocking and moving on, the level
// list and its caption, and jumping to any unlocked level.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Text;
}
class ButtonLevel;

class LevelManager : public engine::Component {
 public:
  static inline LevelManager* Instance = nullptr;

  std::vector<engine::Ref<ButtonLevel>> buttonLevels;
  engine::Ref<engine::GameObject> root;
  int maxLevel = 50;
  int curLevel = 0;
  std::vector<bool> bUnlocked;
  std::vector<int> numbersStar;
  engine::Ref<engine::Text> textLevel;
  // Says why a locked level cannot be played ("Pass level 4 first"); hidden again after a while.
  engine::Ref<engine::Text> textLocked;
  float lockedSeconds = 2.f;

  void CanNextLevel(int star, int level, bool bPlayMaxlevel);
  void CbButton(int id);
  void SyncLevel(bool bCreate);
  void CheckLevelPlay(int level);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  static void EmitLevel();
  void Locked(int id);
  engine::Task IeHideLocked();
  engine::TaskHandle _hideLocked;
};
