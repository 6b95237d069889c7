#pragma once
// The advert placeholder on screen: a full-screen canvas above every other canvas while an
// interstitial or a rewarded video shows (an "Advertisement" card with a countdown, a progress
// bar and the close control "btnAdClose"), and the banner strip "bannerAd" at its position while
// the banner is shown and loaded. It only mirrors AdService: a tap on "btnAdClose" is
// AdService::Close(), a tap on the card or the banner is a click.
//
// The full-screen canvas covers the whole screen with a raycast-target backdrop, so nothing
// beneath takes a tap while an advert shows. "btnAdClose" is interactable exactly while
// AdService::Close() would succeed (an interstitial after its close delay, a rewarded video at
// any time, or after its rewardedCloseAfter delay).
namespace engine {

class GameObject;

class AdOverlay {
 public:
  // Builds the overlay once (objects that survive scene loads) and loads its art into the
  // current renderer. Call outside a frame; the app's start-up does. Returns the root object,
  // or nullptr in a build without the UI module.
  static GameObject* Create();
  // The root object when it exists.
  static GameObject* root();
  // Destroys the overlay (tests).
  static void Destroy();
};

}  // namespace engine
