/*
 * Keeps a stuck arrow on what it struck by making the sprite a child of that Transform, so it
 * moves with the part. SetUp lends the sprite to a part, or puts it under its home parent when no
 * part is given, and Break sends it home again.
 */
#include "game/weapons/ObFollow.h"

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

void ArrowSprite::Awake() { Bind(); }

// A pooled sprite is set up before its first activation: it finds its parts then.
void ArrowSprite::Bind() {
  if (_bound) return;
  _bound = true;
  if (!spr.get())
    if (auto* s = GetComponentInChildren<SpriteRenderer>(true)) spr = s->ref<SpriteRenderer>();
  if (auto* c = GetComponentInChildren<Collider>(true)) _collider = c->ref<Collider>();
  // Recorded once, before SetUp first moves the sprite, so home is its original parent and not a
  // body part.
  if (Transform* p = transform().parent()) _home = Ref<Transform>(p, p->gameObject()->aliveToken());
}

int ArrowSprite::CountOn(const Transform& part) {
  int n = 0;
  // Hidden sprites still parented to the part are not counted, so they take up none of its places.
  for (int i = 0; i < part.childCount(); ++i)
    if (auto* s = part.GetChild(i)->gameObject()->GetComponent<ArrowSprite>(); s && s->gameObject()->activeSelf()) ++n;
  return n;
}

void ArrowSprite::Active(bool b) {
  // Otherwise a Disable timer still running could hide the sprite during its next use.
  if (!b) StopAllTasks();
  gameObject()->SetActive(b);
}

void ArrowSprite::Break() {
  transform().SetParent(_home.get());
  gameObject()->SetActive(false);
  StopAllTasks();
}

void ArrowSprite::SetUp(bool bPlayer, Transform* parent, Transform& sync) {
  Bind();
  if (auto* c = _collider.get()) c->SetEnabled(bPlayer);
  transform().SetParent(parent ? parent : _home.get());
  // Set after the parent change, so the sprite ends at the arrow's world place whichever parent it
  // has.
  transform().SetPositionAndRotation(sync.position(), sync.rotation());
}

void ArrowSprite::Disable(float timer) { StartTask(IeDisable(timer)); }

Task ArrowSprite::IeDisable(float timer) {
  co_await WaitSeconds(timer);
  Active(false);
}

void ArrowSprite::SetColor(Color color) {
  if (auto* s = spr.get()) s->color = color;
}

FB_REGISTER_COMPONENT(ArrowSprite) {
  t.Field("spr", &ArrowSprite::spr);
  t.Require("spr");
}
