#pragma once
// One item button of the weapon, vehicle or pose shop: its id in the shop's table, its place in
// the shop, and the markers of its state (locked, current, buyable with its two price tags,
// owned to choose).
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "game/collections/TypeUnlock.h"

namespace engine {
class Text;
class Image;
}  // namespace engine

class ButtonWeapon : public engine::Component {
 public:
  std::function<void(int, int)> Cb;  // (id, index), set by the shop
  engine::Ref<engine::GameObject> tLock, tCurrent, tCanUnlock, tChoose;
  engine::Ref<engine::GameObject> tCoin, tVideo;  // the two price tags under tCanUnlock
  engine::Ref<engine::Text> textCoin;
  std::vector<engine::Ref<engine::Image>> imgsPreview;
  int id = 0;
  int index = 0;

  void Click();
  void Lock(bool b);
  void Choose(bool b);
  void Current(bool b);
  void CanUnLock(bool b);
  // Video: the video tag; Coin: the coin tag with "-" + value.
  void UnlockType(TypeUnlock t, int value);

  // tCoin / tVideo / textCoin default to tCanUnlock's second and first child and tCoin's first
  // child; every preview image takes the first one's sprite.
  void Awake() override;
  unsigned frameCalls() const override { return 0; }
};
