/*
 * Runs a saw blade from three sides. Trigger callbacks switch the body between kinematic and
 * dynamic as it enters and leaves a box, contacts with body parts change fspeed and _bDownSpeed,
 * and Update decides from visibility whether the blade may spin and how loud it is. FixedUpdate
 * then applies fspeed using the _bUpdate flag that Update left.
 */
#include "game/hazards/Saw.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "game/hazards/HazardCalls.h"

using namespace engine;

void Saw::Awake() { rg2d = GetComponent<Rigidbody>(); }

void Saw::Start() {
  _bInBox = false;
  _volume = 0;
  if (rg2d) rg2d->isKinematic = true;
  _fSpeedOriginal = fspeed;
  // A saw that never meets a Tags::Box volume still follows the mute setting.
  _bMuteSound = Hazards::SoundMuted();
}

void Saw::OnTriggerStay(Collider& other) {
  // Only the first stay after entering gets past this, so the mute setting is read once per entry
  // and not at each physics step.
  if (_bInBox || !Hazards::IsBox(other)) return;
  _bMuteSound = Hazards::SoundMuted();
  if (auto* a = ads.get(); a && _bMuteSound && a->isPlaying()) a->Stop();
  _bInBox = true;
  if (rg2d) rg2d->isKinematic = false;
}

void Saw::OnTriggerExit(Collider& other) {
  if (!Hazards::IsBox(other)) return;
  _bInBox = false;
  if (rg2d) rg2d->isKinematic = true;
}

void Saw::Update() {
  AudioSource* a = ads.get();
  if (Hazards::OnScreen(transform().position())) {
    _bUpdate = true;
    if (_bMuteSound || !a) return;
    if (_volume < 1) _volume = std::min(1.f, _volume + 0.2f);
    a->SetVolume(_volume);
    if (float want = _bDownSpeed ? pitchCutting : 1.f; a->pitch != want) a->SetPitch(want);
    if (!a->isPlaying()) {
      a->Play();
      Hazards::ReportSound(a->clip);
    }
  } else {
    _bUpdate = false;
    if (_bMuteSound || !a) return;
    if (_volume > 0) {
      // From full volume the fade takes about 20 frames, against 5 for the fade in. The source is
      // stopped on a later frame, once the volume is already 0.
      _volume = std::max(0.f, _volume - 0.05f);
    } else if (a->isPlaying()) {
      a->Stop();
    }
    a->SetVolume(_volume);
  }
}

void Saw::FixedUpdate() {
  if (_bUpdate && rg2d) rg2d->SetAngularVelocity({0, 0, static_cast<float>(fspeed)});
}

void Saw::Touch(const Collision& c) {
  if (_bDownSpeed || !c.collider || !Hazards::IsBodyPart(*c.collider)) return;
  _bDownSpeed = true;
  // Halved from the original and not from the current speed, in whole numbers: 5 gives 2.
  fspeed = _fSpeedOriginal / 2;
}

void Saw::OnCollisionEnter(const Collision& c) { Touch(c); }
void Saw::OnCollisionStay(const Collision& c) { Touch(c); }

void Saw::OnCollisionExit(const Collision& c) {
  if (!c.collider || !Hazards::IsBodyPart(*c.collider)) return;
  fspeed = _fSpeedOriginal;
  _bDownSpeed = false;
}

void Saw::OnDisable() {
  _bDownSpeed = false;
  // If the saw is disabled before Start, the original speed is still 0; taking fspeed here keeps
  // the restore below from zeroing it.
  if (_fSpeedOriginal == 0) _fSpeedOriginal = fspeed;
  _bInBox = false;
  fspeed = _fSpeedOriginal;
  if (rg2d) rg2d->isKinematic = true;
}

FB_REGISTER_COMPONENT(Saw) {
  t.Field("fspeed", &Saw::fspeed);
  t.Field("ads", &Saw::ads);
  t.Field("pitchCutting", &Saw::pitchCutting);
  t.RequireComponent<Rigidbody>("the blade spins its own body");
}
