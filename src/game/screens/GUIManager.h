#pragma once
// The game scene's screen flow. For now: the play, playing and home screens, the strike-time
// switch, the rest countdown, the guide lines from the skin buttons to the characters and the end
// of an attempt. The shops, result screen and dialogs join later.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class Text;
class LineRenderer;
}  // namespace engine

class GUIManager : public engine::Component {
 public:
  static inline GUIManager* Instance = nullptr;

  engine::Ref<engine::GameObject> uiHome, uiPlay, uiPlaying, uiWin;
  engine::Ref<engine::GameObject> btnSinPlayer, btnSkinSim;
  // The guide lines object and its two lines (0: to the pusher, 1: to the ragdoll).
  engine::Ref<engine::GameObject> lineUI;
  std::vector<engine::Ref<engine::LineRenderer>> lines;
  std::vector<engine::Ref<engine::Transform>> posStartLine;
  engine::Ref<engine::Text> txtCountdown;
  engine::Ref<engine::GameObject> _panelCountDown;
  bool bLoadNewLevel = false;

  void ShowHome(bool b);
  void ShowPlay(bool b);
  void ShowPlaying(bool b);
  void ShowWin(bool b);
  void OffLine();
  void SetPosButton(engine::Vec3 posSim, engine::Vec3 posPlayer);
  void SyncLineSim(engine::Vec3 pos);
  void SyncLinePlayer(engine::Vec3 pos);
  void Flip();
  void _Countdown(const std::string& text);
  void disable_txtCountdown();
  void RegisterOnNewLevel(std::function<void()> a);
  void OnFinishPress();
  void CheckInterNet();
  void OnEndGame();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  void SetLines(bool on);
  void SyncLine(int i, engine::Vec3 pos);
  std::vector<std::function<void()>> _listNewLevel;
  int _countCheckInterNet = 0;
  bool _bFlip = true;
  std::string _shownCountdown;
};
