#pragma once
// The new-skin offer: a free pusher skin or outfit for one rewarded video. Its close control
// shows only 2 s after it opens. It comes as the play screen shows and leaves the strike free: a
// strike closes it as its close control does.
#include <functional>

#include "engine/core/Object.h"

namespace engine {
class Text;
}

class UINewSkin : public engine::Component {
 public:
  static constexpr float kExitDelay = 2.f;  // real seconds before the close control shows

  engine::Ref<engine::GameObject> btnExit;
  engine::Ref<engine::GameObject> btnClick;
  engine::Ref<engine::Text> title;
  std::function<void()> aUnlockNow, aExit;

  void ShowSkin(bool bPusher, std::function<void()> a, std::function<void()> b);
  void ClickUnlick();
  void ClickExit();

  bool open() const { return gameObject()->activeSelf(); }
  bool exitShown() const;
  bool watchUsable() const;

  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  void SetWatchUsable(bool b);
  void ShowExitLater();
};
