// The build settings of the services (CMake cache variables, see CMakeLists.txt). Kept in one
// file so that nothing else sees the advert service key.
#include "engine/services/BuildSettings.h"

namespace engine::detail {

const char* BuildAdSdkKey() { return FB_AD_SDK_KEY; }
const char* BuildAdUnit(int kind) {
  switch (kind) {
    case 0:
      return FB_AD_UNIT_INTERSTITIAL;
    case 1:
      return FB_AD_UNIT_REWARDED;
    default:
      return FB_AD_UNIT_BANNER;
  }
}
const char* BuildStorePageUrl() { return FB_STORE_PAGE_URL; }
const char* BuildInternetCheckUrl() { return FB_INTERNET_CHECK_URL; }

}  // namespace engine::detail
