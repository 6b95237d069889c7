/*
 * Hands a video request to the current gate, which then answers it; `done` may be empty.
 */
#include "game/ads/RewardedVideo.h"

#include "game/ads/AllInOne.h"

namespace RewardedVideo {

void Show(std::function<void(bool)> done, bool noAdsDialog) {
  if (auto* gate = AllInOne::Instance)
    gate->ShowVideoReward(std::move(done), noAdsDialog);
  else if (done)
    done(false);
}

}  // namespace RewardedVideo
