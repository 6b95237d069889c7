#pragma once
// The game scene's screen flow. For now: the play, playing and home screens, the strike-time
// switch, the rest countdown, the guide lines from the skin buttons to the characters and the end
// of an attempt. The shops, result screen and dialogs join later.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

#include "engine/ui/Widgets.h"

namespace engine {
class Text;
}  // namespace engine
class FireworkScript;
class LineUI;

class GUIManager : public engine::Component {
 public:
  static inline GUIManager* Instance = nullptr;

  engine::Ref<engine::GameObject> uiHome, uiPlay, uiPlaying, uiWin;
  engine::Ref<engine::GameObject> btnSinPlayer, btnSkinSim;
  // Further objects shown and hidden with the home screen (the row of shop buttons).
  std::vector<engine::Ref<engine::GameObject>> homeExtras;
  // The guide lines (0: to the pusher, 1: to the ragdoll) and where each starts.
  engine::Ref<LineUI> lineUI;
  std::vector<engine::Ref<engine::Transform>> posStartLine;
  // Where the two skin buttons stand from the characters' strike markers: beside the heads, clear
  // of the power gauge that sits between and above them.
  engine::Vec3 offsetButtonSim{0, 3, 0}, offsetButtonPlayer{0, 3, 0};
  // In vehicle levels the ragdoll waits seated on the parked vehicle: its button stands this far
  // from the vehicle's parking marker, over the vehicle.
  engine::Vec3 offsetButtonVehicle{0, 8, 0};
  engine::Ref<engine::Text> txtCountdown;
  engine::Ref<engine::GameObject> _panelCountDown;
  bool bLoadNewLevel = false;

  // The rest of the screens and dialogs (any of them may be absent).
  engine::Ref<engine::GameObject> uiLevel, uiSkin, uiSkinSim, uiWeapon, uiPoseSim, uiVehicle, uISetting, uiRate;
  engine::Ref<FireworkScript> fireWork;
  engine::Ref<engine::GameObject> uILoading, uiNotEnoughCoin, notAds, _uiNotInternet, uiItemManager;
  // Raised when the matching shop opens (listeners bound in the scene).
  engine::UIEvent<> loadSkinPlayer, onShowSkinPlayer, loadSkinSim, onShowSkinSim, loadSkinWeapon, loadPoseSim;

  // Calls into the dialogs, the loading overlay, the advert gate and the web check,
  // filled by those parts when they exist (empty: the call is skipped).
  static inline std::function<void()> LoadingShow;
  static inline std::function<void(const std::string&, const std::string&, int)> NotEnoughCoinShow;
  static inline std::function<void()> NotAdsShow, NotInternetShow;
  static inline std::function<void(bool)> BannerShow;
  // The item bar's looks for play (true) or for the home screen: filled by the item bar.
  static inline std::function<void(bool)> ItemPlayMode;
  // Sends the internet check's request; calls back with true when it failed.
  static inline std::function<void(std::function<void(bool)>)> InternetRequest;

  void ShowLevels(bool b);
  void ShowSkin(bool b);
  void ShowSkinSim(bool b);
  void ShowWeapon(bool b);
  void ShowPoseSim(bool b);
  void ShowVehicle(bool b);
  void ShowSetting(bool b);
  void ShowCoin(const std::string& cur, const std::string& need, int c);
  void ShowNotAds();
  void ShowLoading();
  void EndWin();
  void ToHome();
  int countCheckInterNet() const { return _countCheckInterNet; }
  bool bFlip() const { return _bFlip; }
  // Content wiring of the bool screen switches (argument 1 shows, 0 hides).
  void ShowLevelsI(int b) { ShowLevels(b != 0); }
  void ShowSettingI(int b) { ShowSetting(b != 0); }
  void ShowSkinI(int b) { ShowSkin(b != 0); }
  void ShowSkinSimI(int b) { ShowSkinSim(b != 0); }
  void ShowWeaponI(int b) { ShowWeapon(b != 0); }
  void ShowPoseSimI(int b) { ShowPoseSim(b != 0); }
  void ShowVehicleI(int b) { ShowVehicle(b != 0); }

  void ShowHome(bool b);
  void ShowPlay(bool b);
  void ShowPlaying(bool b);
  void ShowWin(bool b);
  void OffLine();
  // Shared body of ShowWeapon and ShowPoseSim.
  void ShowShop(bool b, engine::UIEvent<>& load, engine::Ref<engine::GameObject>& screen, const char* name);
  void ShowSkinShop(bool b, engine::Ref<engine::GameObject>& screen, const char* name, engine::UIEvent<>& load,
                    engine::UIEvent<>& onShow);
  void SetPosButton(engine::Vec3 posSim, engine::Vec3 posPlayer);
  void SetPosButtonVehicle(engine::Vec3 posVehicle);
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
  engine::Task IeRateUs();
  engine::Task IeCheckInterNet();
  static void EmitScreen(const char* name, bool active);
  void SyncLine(int i, engine::Vec3 pos);
  void PlaceButton(engine::Ref<engine::GameObject>& button, int line, engine::Vec3 pos);
  std::vector<std::function<void()>> _listNewLevel;
  engine::Vec3 _lineFromButton[2];
  bool _lineFromButtonTaken[2] = {false, false};
  int _countCheckInterNet = 0;
  bool _bFlip = true;
  std::string _shownCountdown;
};
