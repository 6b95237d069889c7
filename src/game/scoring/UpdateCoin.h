#pragma once
// A coin display: counts up or down to the new balance in 0.25 s of real time, with a pulse.
#include <any>

#include "engine/core/Object.h"
#include "game/scoring/CoinManager.h"

namespace engine {
class Text;
}
class Scaler;

class UpdateCoin : public engine::Component {
 public:
  engine::Ref<engine::Text> textCoin;
  TypePurchase Type = TypePurchase::Coin;
  Scaler* scaler = nullptr;
  bool updateCoin = true;
  float timer = 0;
  float duration = 0.25f;
  int coinLate = 0;
  int coinCur = 0;
  int amout = 0;

  void UpdateStat(std::any newBalance);
  // The step of a count: |from - to| / (duration / frame), truncated.
  static int StepOf(int from, int to, float duration, float frame);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  void Show(int v);
  void Finish();
  int _listenerId = 0;
};
