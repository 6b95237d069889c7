#pragma once
// The one way game code asks for a rewarded video. The answer comes exactly once: true when the
// video was watched to its reward, false when it was not, and false at once when the game runs
// without the advert gate. The component forms answer only while their owner lives, so a shop or
// button destroyed while the video plays is never called back.
#include <functional>
#include <utility>

#include "engine/core/Object.h"

namespace RewardedVideo {

// `noAdsDialog`: the no-video dialog may appear when no video is ready.
void Show(std::function<void(bool)> done, bool noAdsDialog = true);

// `onDone(owner, ok)` while `owner` lives; `ifGone(ok)` (when given) once it has gone.
template <class C, class F>
void ShowFor(C& owner, F onDone, std::function<void(bool)> ifGone = {}, bool noAdsDialog = true) {
  engine::Ref<C> self = owner.template ref<C>();
  Show(
      [self, onDone = std::move(onDone), ifGone = std::move(ifGone)](bool ok) mutable {
        if (C* c = self.get())
          onDone(*c, ok);
        else if (ifGone)
          ifGone(ok);
      },
      noAdsDialog);
}

// The same, answering a member: (owner.*onDone)(ok).
template <class C>
void ShowFor(C& owner, void (C::*onDone)(bool), std::function<void(bool)> ifGone = {}, bool noAdsDialog = true) {
  ShowFor(owner, [onDone](C& c, bool ok) { (c.*onDone)(ok); }, std::move(ifGone), noAdsDialog);
}

}  // namespace RewardedVideo
