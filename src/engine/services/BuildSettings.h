#pragma once
// The advert service's build settings: the service key and one advert unit per kind, in the
// real service's format. The game's advert driver passes them to AdService as they are; they are
// never logged or shown.
#include "engine/services/AdService.h"

namespace engine {

struct AdBuildSettings {
  static const char* SdkKey();
  static const char* AdUnit(AdKind kind);
};

namespace detail {
const char* BuildAdSdkKey();
const char* BuildAdUnit(int kind);
const char* BuildStorePageUrl();
const char* BuildInternetCheckUrl();
}  // namespace detail

inline const char* AdBuildSettings::SdkKey() { return detail::BuildAdSdkKey(); }
inline const char* AdBuildSettings::AdUnit(AdKind kind) { return detail::BuildAdUnit(static_cast<int>(kind)); }

}  // namespace engine
