/*
 * Builds the composed store keys and wraps TaskUtil's integer store in named getters and setters.
 * Nothing is cached here: each getter goes through TaskUtil. Flags pass through GetFlag and
 * SetFlag. The current level and the highest unlocked one are clamped when read, not when written,
 * so a stored number past the end takes effect again once the level count allows it.
 */
#include "game/flow/LevelData.h"

#include "game/flow/TaskUtil.h"

namespace StoreKeys {

namespace {
// The parts are joined as they are; changing a literal below would orphan values already saved
// under the old key.
std::string Join(std::string_view a, int n) { return std::string(a) + std::to_string(n); }
}  // namespace

std::string LevelStar(int level) { return Join("CurrentStar_", level); }
std::string CountLevel(int level) { return Join("GetCountLevel_", level); }
// The number comes first here, so Join does not fit.
std::string BestScore(int level) { return std::to_string(level) + "BESTSCORE"; }
std::string SkinUnlock(std::string_view skinClass, int skinId) {
  // Class "Sim" with id 6 gives "SkinbUnlocks_Sim6".
  return Join("SkinbUnlocks_" + std::string(skinClass), skinId);
}
std::string LevelNewSkinShowed(int level) { return Join("bLevelNewSkinShowed_", level); }
std::string PoseUnlocked(std::string_view poseName, int poseIndex) {
  return Join(std::string(poseName) + "Unlocked", poseIndex);
}
std::string Unlocked(std::string_view pathName) { return std::string(pathName) + "Unlocked"; }
std::string VehicleCurrentPos(int vehicleIndex) { return Join("VehicleCurrentPos_", vehicleIndex); }
std::string CountSmart(int itemId) { return Join("CountSmart", itemId); }

}  // namespace StoreKeys

bool LevelData::GetFlag(std::string_view key, bool def) { return TaskUtil::GetInt(key, def ? 1 : 0) != 0; }
void LevelData::SetFlag(std::string_view key, bool value) { TaskUtil::SetInt(key, value ? 1 : 0); }

int LevelData::levelCount = 0;

// With 20 levels, 25 gives 19 and -3 gives 0. While levelCount is 0 the upper limit is off: 25
// stays 25 and only the lower bound holds.
int LevelData::ClampLevel(int level) {
  if (levelCount > 0 && level > levelCount - 1) return levelCount - 1;
  return level < 0 ? 0 : level;
}

int LevelData::CurLevel() { return ClampLevel(TaskUtil::GetInt(StoreKeys::CurrentLevel, 0)); }
void LevelData::SetCurLevel(int value) { TaskUtil::SetInt(StoreKeys::CurrentLevel, value); }
int LevelData::MaxLevelUnlocked() { return ClampLevel(TaskUtil::GetInt(StoreKeys::CurrentMaxLevelUnlock, 0)); }
void LevelData::SetMaxLevelUnlocked(int value) { TaskUtil::SetInt(StoreKeys::CurrentMaxLevelUnlock, value); }

// The level goes into the key as given, with no clamping; pass one that CurLevel or ClampLevel
// returned.
int LevelData::GetLevelStar(int idLevel) { return TaskUtil::GetInt(StoreKeys::LevelStar(idLevel), 0); }
void LevelData::SetLevelStar(int idLevel, int star) { TaskUtil::SetInt(StoreKeys::LevelStar(idLevel), star); }
int LevelData::GetCountLevel(int curLv) { return TaskUtil::GetInt(StoreKeys::CountLevel(curLv), 0); }
void LevelData::SetCountLevel(int curLv, int count) { TaskUtil::SetInt(StoreKeys::CountLevel(curLv), count); }

// The flag means muted, though its key says MUSIC; with nothing stored it reads false, so music is
// not muted.
bool LevelData::MuteMusic() { return GetFlag(StoreKeys::Music); }
void LevelData::SetMuteMusic(bool value) { SetFlag(StoreKeys::Music, value); }
bool LevelData::MuteSound() { return GetFlag(StoreKeys::Sound); }
void LevelData::SetMuteSound(bool value) { SetFlag(StoreKeys::Sound, value); }
bool LevelData::RateUSNow() { return GetFlag(StoreKeys::RateUSNow); }
void LevelData::SetRateUSNow(bool value) { SetFlag(StoreKeys::RateUSNow, value); }

int LevelData::CurSkin() { return TaskUtil::GetInt(StoreKeys::CurSkin, 0); }
void LevelData::SetCurSkin(int value) { TaskUtil::SetInt(StoreKeys::CurSkin, value); }
// An unset key reads as 6, unlike the other selections here, which start at 0.
int LevelData::CurSkinSim() { return TaskUtil::GetInt(StoreKeys::CurSkinSim, StoreKeys::kCurSkinSimDefault); }
void LevelData::SetCurSkinSim(int value) { TaskUtil::SetInt(StoreKeys::CurSkinSim, value); }
int LevelData::CurWeapon() { return TaskUtil::GetInt(StoreKeys::CurrentWeapon, 0); }
void LevelData::SetCurWeapon(int value) { TaskUtil::SetInt(StoreKeys::CurrentWeapon, value); }
int LevelData::CurVehicle() { return TaskUtil::GetInt(StoreKeys::CurVehicle, 0); }
void LevelData::SetCurVehicle(int value) { TaskUtil::SetInt(StoreKeys::CurVehicle, value); }

bool LevelData::bInitModeBreakCarGun() { return GetFlag(StoreKeys::bInitModeBreakCarGun); }
void LevelData::SetbInitModeBreakCarGun(bool value) { SetFlag(StoreKeys::bInitModeBreakCarGun, value); }
