/*
 * Fades a looping source in while its object is on screen and sound is on, and out otherwise.
 */
#include "game/hazards/LoopSound.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "game/hazards/HazardCalls.h"

using namespace engine;

void LoopSound::Start() {
  if (auto* a = ads.get()) {
    // The content's volume is kept as the fade's top before the source is silenced.
    _full = a->volume;
    a->SetLoop(true);
    a->SetVolume(0);
  }
  _volume = 0;
}

void LoopSound::Update() {
  AudioSource* a = ads.get();
  if (!a) return;
  if (Hazards::OnScreen(transform().position()) && !Hazards::SoundMuted()) {
    // Steps are per frame: about five frames to full, about twenty back to silence.
    _volume = std::min(1.f, _volume + 0.2f);
    a->SetVolume(_volume * _full);
    if (!a->isPlaying()) {
      a->Play();
      Hazards::ReportSound(a->clip);
    }
  } else if (a->isPlaying()) {
    _volume = std::max(0.f, _volume - 0.05f);
    a->SetVolume(_volume * _full);
    if (_volume <= 0) a->Stop();
  }
}

// The next fade in starts from silence.
void LoopSound::OnDisable() { _volume = 0; }

FB_REGISTER_COMPONENT(LoopSound) {
  t.Field("ads", &LoopSound::ads);
  t.Require("ads");
}
