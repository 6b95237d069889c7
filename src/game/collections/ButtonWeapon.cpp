/*
 * Reports presses to the shop and switches the button's state markers and price tags. Awake fills
 * in the references left empty, after which the shop drives the markers one by one; none of them
 * turns another off. Only UnlockType links two objects, the coin and video tags.
 */
#include "game/collections/ButtonWeapon.h"

#include "engine/core/Registry.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {
void Show(Ref<GameObject>& r, bool b) {
  if (auto* g = r.get()) g->SetActive(b);
}
// Gives null for a missing parent or too few children, so the lookups in Awake can be chained.
GameObject* Child(GameObject* go, int i) {
  if (!go || go->transform.childCount() <= i) return nullptr;
  return go->transform.GetChild(i)->gameObject();
}
}  // namespace

void ButtonWeapon::Awake() {
  if (!tVideo.get())
    if (GameObject* c = Child(tCanUnlock.get(), 0)) tVideo = Ref<GameObject>(c, c->aliveToken());
  if (!tCoin.get())
    if (GameObject* c = Child(tCanUnlock.get(), 1)) tCoin = Ref<GameObject>(c, c->aliveToken());
  // Comes after tCoin is settled, because the text is looked for under it.
  if (!textCoin.get())
    if (GameObject* c = Child(tCoin.get(), 0))
      if (auto* t = c->GetComponent<Text>()) textCoin = t->ref<Text>();
  if (imgsPreview.size() > 1 && imgsPreview[0].get())
    for (size_t i = 1; i < imgsPreview.size(); ++i)
      if (auto* img = imgsPreview[i].get()) img->sprite = imgsPreview[0]->sprite;
}

void ButtonWeapon::Click() {
  if (Cb) Cb(id, index);
}

void ButtonWeapon::Lock(bool b) { Show(tLock, b); }
void ButtonWeapon::Choose(bool b) { Show(tChoose, b); }
void ButtonWeapon::Current(bool b) { Show(tCurrent, b); }
void ButtonWeapon::CanUnLock(bool b) { Show(tCanUnlock, b); }

// Exactly one tag is switched on. A coin price of 300 reads "-300"; for a video the value is
// ignored and the old coin text stays.
void ButtonWeapon::UnlockType(TypeUnlock t, int value) {
  bool video = t == TypeUnlock::Video;
  Show(tVideo, video);
  Show(tCoin, !video);
  if (!video)
    if (auto* txt = textCoin.get()) txt->SetText("-" + std::to_string(value));
}

FB_REGISTER_COMPONENT(ButtonWeapon) {
  t.Field("tLock", &ButtonWeapon::tLock);
  t.Field("tCurrent", &ButtonWeapon::tCurrent);
  t.Field("tCanUnlock", &ButtonWeapon::tCanUnlock);
  t.Field("tChoose", &ButtonWeapon::tChoose);
  t.Field("tCoin", &ButtonWeapon::tCoin);
  t.Field("tVideo", &ButtonWeapon::tVideo);
  t.Field("textCoin", &ButtonWeapon::textCoin);
  t.Field("imgsPreview", &ButtonWeapon::imgsPreview);
  t.Field("id", &ButtonWeapon::id);
  t.Require("tLock").Require("tCurrent").Require("tCanUnlock").Require("tChoose");
  t.Operation("Click", &ButtonWeapon::Click);
}
