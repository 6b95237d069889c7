#pragma once
// Typed views of the game's stored values, and the one definition of every stored key.
// Getters read the store; setters write and commit at once. Flags are stored as 1 / 0 and any
// non-zero integer reads as true.
#include <string>
#include <string_view>

// Every key the game stores. Composed keys write integers in plain decimal and enumerator names as
// declared, with no separator beyond the literal's own.
namespace StoreKeys {

inline constexpr std::string_view CurrentLevel = "CurrentLevel";
inline constexpr std::string_view CurrentMaxLevelUnlock = "CurrentMaxLevelUnlock";
inline constexpr std::string_view Coin = "COIN";
inline constexpr std::string_view Music = "MUSIC";
inline constexpr std::string_view Sound = "SOUND";
inline constexpr std::string_view RateUSNow = "RateUSNow";
inline constexpr std::string_view CurSkin = "CurSkin";
inline constexpr std::string_view CurSkinSim = "CurSkinSim";
inline constexpr std::string_view CurrentWeapon = "CurrentWeapon";
inline constexpr std::string_view CurVehicle = "CurVehicle";
inline constexpr std::string_view bInitModeBreakCarGun = "bInitModeBreakCarGun";
inline constexpr std::string_view IdMapHole = "idMapHole";
inline constexpr std::string_view CountVideoNotEnoughCoin = "CountVideoNotEnoughCoin";

// Read defaults that differ from 0.
inline constexpr int kCurSkinSimDefault = 6;
inline constexpr int kCountVideoNotEnoughCoinDefault = 3;
inline constexpr int kItemCountDefault = 1;  // count of an item, stored under the item's own name

// "CurrentStar_" + level: stars held on a level.
std::string LevelStar(int level);
// "GetCountLevel_" + level: attempts counted on a level.
std::string CountLevel(int level);
// level + "BESTSCORE": best score on a level ("0BESTSCORE" for level 0).
std::string BestScore(int level);
// "SkinbUnlocks_" + skin class name ("Player" or "Sim") + skin id.
std::string SkinUnlock(std::string_view skinClass, int skinId);
// "bLevelNewSkinShowed_" + level.
std::string LevelNewSkinShowed(int level);
// pose name + "Unlocked" + pose index, e.g. "KickAUnlocked0".
std::string PoseUnlocked(std::string_view poseName, int poseIndex);
// weapon or vehicle path name + "Unlocked".
std::string Unlocked(std::string_view pathName);
// "VehicleCurrentPos_" + vehicle index.
std::string VehicleCurrentPos(int vehicleIndex);
// "CountSmart" + item id.
std::string CountSmart(int itemId);

}  // namespace StoreKeys

class LevelData {
 public:
  // How many levels the game has: set by the maps when they load, 0 while unknown. A stored
  // level past the last one (a save from a longer game, a hand edit) reads as the last one, and
  // one below 0 as the first, so every per-level key and table uses a level that exists.
  static int levelCount;
  static int ClampLevel(int level);

  static int CurLevel();
  static void SetCurLevel(int value);
  static int MaxLevelUnlocked();
  static void SetMaxLevelUnlocked(int value);

  static int GetLevelStar(int idLevel);
  static void SetLevelStar(int idLevel, int star);
  static int GetCountLevel(int curLv);
  static void SetCountLevel(int curLv, int count);

  static bool MuteMusic();
  static void SetMuteMusic(bool value);
  static bool MuteSound();
  static void SetMuteSound(bool value);
  static bool RateUSNow();
  static void SetRateUSNow(bool value);

  static int CurSkin();
  static void SetCurSkin(int value);
  static int CurSkinSim();
  static void SetCurSkinSim(int value);
  static int CurWeapon();
  static void SetCurWeapon(int value);
  static int CurVehicle();
  static void SetCurVehicle(int value);

  static bool bInitModeBreakCarGun();
  static void SetbInitModeBreakCarGun(bool value);

  // A stored flag under any key: non-zero reads true; written as 1 or 0.
  static bool GetFlag(std::string_view key, bool def = false);
  static void SetFlag(std::string_view key, bool value);
};
