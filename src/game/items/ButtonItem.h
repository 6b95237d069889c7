#pragma once
// One button of the item bar. It keeps the owned count of its item on the device; on the home
// screen it sells one more (for coins, or for a video when SmartThink says so), during an
// attempt it uses one, or, with none owned, lets the user watch a video to use it once.
//
// The button is one control (its Button calls Click): Click buys on the home screen and uses in
// play; the sub-objects are its looks.
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class Text;
}

class ButtonItem : public engine::Component {
 public:
  std::string itemName;  // the stored key of the owned count
  engine::Ref<engine::GameObject> tBuy, tVideo, tCount, tUse, tBlock, tBuyCoin, tBuyVideo;
  std::function<void(int)> _cb;
  int id = 0;
  int _count = 0;
  engine::Ref<engine::Text> textCount, textCoin;
  int _price = 0;
  int _countSmart = 0;
  bool _bCoinBuy = true;

  // The name the event log gives the item at this position in the bar.
  static const char* NameOf(int id);

  void Init(int price);
  void PlayMode(bool b);
  void BlockUse(bool b);
  void SmartThink();
  void ClickBuy();
  void ClickUse();
  void BuyVideo();
  void Use();
  // A replay's use: one owned fewer (none below nothing) without the video offer, then Use.
  void UseReplayed();
  void AddCount();
  // The button's control: on the home screen a purchase, during an attempt a use.
  void Click();

  // The blocked look is on (a used item, or a phase that does not allow it).
  bool blocked() const;

  unsigned frameCalls() const override { return 0; }

 private:
  void Emit(const char* action) const;
  void SetCountText();
  void AfterBuyVideo(bool ok);
  void WaitAds(bool ok);
};
