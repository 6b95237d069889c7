/*
 * Runs a coin label's count from the old balance to the new one. A balance change reaches
 * UpdateStat through the listener that Start registers; it sets the target coinCur, the step and
 * the timer, and Update then moves coinLate towards the target until Finish shows the exact value.
 * The flag updateCoin is true while the label is at rest and false while a count runs.
 */
#include "game/scoring/UpdateCoin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"
#include "game/presentation/Scaler.h"

using namespace engine;

// From 100 to 200 in 0.25 s with frames of 1/32 s there are 8 frames, so 12.5 a frame is cut to
// 12. The 4 left over are made up by Finish. A zero frame or duration gives step 0, and the label
// then holds its value until the timer ends.
int UpdateCoin::StepOf(int from, int to, float duration, float frame) {
  if (frame <= 0 || duration <= 0) return 0;
  float frames = duration / frame;
  if (frames <= 0) return 0;
  double d = std::fabs(double(from) - double(to)) / double(frames);
  return static_cast<int>(d);
}

void UpdateCoin::Awake() {
  updateCoin = true;
  GameObject* go = gameObject();
  if (go->childCount() > 0) {
    GameObject* ch = go->childAt(0);
    scaler = ch->GetComponent<Scaler>();
    if (!scaler) scaler = ch->AddComponent<Scaler>();
  }
}

void UpdateCoin::Start() {
  auto* cm = CoinManager::Instance();
  if (!cm) return;
  _listenerId = cm->RegisterUpdate(Type, [this](std::any v) { UpdateStat(v); });
  if (Type == TypePurchase::Coin) Show(cm->coin());
}

void UpdateCoin::OnDestroy() {
  if (!updateCoin) Finish();
  // An id of 0 means that nothing was registered.
  if (_listenerId && !CoinManager::applicationIsQuitting)
    if (auto* cm = CoinManager::Instance()) cm->RemoveUpdate(Type, _listenerId);
}

void UpdateCoin::UpdateStat(std::any newBalance) {
  int nb = 0;
  // A payload that is not an int counts as a balance of 0.
  if (auto* p = std::any_cast<int>(&newBalance)) nb = *p;
  timer = duration;
  // The count starts from the previous target, so a change in mid-count jumps there first.
  coinLate = coinCur;
  coinCur = nb;
  updateCoin = false;
  amout = StepOf(coinLate, coinCur, duration, Time::unscaledDeltaTime);
  if (scaler && scaler->gameObject()->activeInHierarchy()) {
    scaler->StopAllTasks();
    Scaler* s = scaler;
    s->Scale(1.2f, 0.01f, [s] { s->Scale(1.f, 0.01f); });
  }
}

void UpdateCoin::Update() {
  if (updateCoin) return;
  timer -= Time::unscaledDeltaTime;
  // Each step stops at the balance: stepping past it could pass the largest int.
  if (coinCur < coinLate) {
    coinLate = static_cast<int>(std::max<long long>(static_cast<long long>(coinLate) - amout, coinCur));
  } else if (coinLate >= coinCur) {
    // Only equality gets here, since a larger coinLate took the branch above.
    Finish();
    return;
  } else {
    coinLate = static_cast<int>(std::min<long long>(static_cast<long long>(coinLate) + amout, coinCur));
  }
  if (timer <= 0)
    Finish();
  else
    Show(coinLate);
}

void UpdateCoin::Finish() {
  if (updateCoin) return;
  updateCoin = true;
  coinLate = coinCur;
  Show(coinLate);
}

void UpdateCoin::Show(int v) {
  if (auto* t = textCoin.get()) t->text = CoinManager::Convert(v);
}

FB_REGISTER_COMPONENT(UpdateCoin) {
  t.Field("textCoin", &UpdateCoin::textCoin);
  t.Field("Type", &UpdateCoin::Type);
  t.Field("duration", &UpdateCoin::duration);
}
