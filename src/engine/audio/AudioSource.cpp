/*
 * Plays sounds for a component through the Audio mixer, from its plain fields: one main voice and
 * a ring of four one-shot voices. Starting the main sound records the fields it was started with,
 * and Apply compares against that record and pushes the fields to the voices when they differ. The
 * setters call Apply at once, and LateUpdate calls it for fields written directly. Disabling or
 * destroying the component stops its voices.
 */
#include "engine/audio/AudioSource.h"

namespace engine {

FB_REGISTER_ENUM(AudioBus, {{"Effects", 0}, {"Music", 1}})

FB_REGISTER_COMPONENT(AudioSource) {
  t.Field("clip", &AudioSource::clip);
  t.Field("loop", &AudioSource::loop);
  t.Field("volume", &AudioSource::volume);
  t.Field("pitch", &AudioSource::pitch);
  t.Field("mute", &AudioSource::mute);
  t.Field("playOnAwake", &AudioSource::playOnAwake);
  t.Field("output", &AudioSource::output);
  t.Operation("Play", &AudioSource::Play);
  t.Operation("Stop", &AudioSource::Stop);
  t.Operation("Pause", &AudioSource::Pause);
  t.Operation("UnPause", &AudioSource::UnPause);
}

void AudioSource::Play() {
  // The old main sound stops even when there is no clip to follow it; one-shots play on.
  Audio::Stop(_main);
  _main = 0;
  if (!clip) return;
  _main = Audio::Play(clip, {.volume = volume, .pitch = pitch, .loop = loop, .mute = mute, .bus = output});
  _appliedVolume = volume;
  _appliedPitch = pitch;
  _appliedMute = mute;
  _appliedLoop = loop;
}

void AudioSource::Stop() {
  Audio::Stop(_main);
  _main = 0;
  for (VoiceId& v : _shots) {
    Audio::Stop(v);
    v = 0;
  }
}

void AudioSource::Pause() {
  Audio::SetPaused(_main, true);
  for (VoiceId v : _shots) Audio::SetPaused(v, true);
}

void AudioSource::UnPause() {
  Audio::SetPaused(_main, false);
  for (VoiceId v : _shots) Audio::SetPaused(v, false);
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
  if (!oneShot) return;
  // Up to four overlap on one source; a fifth replaces the oldest.
  int i = _nextShot;
  _nextShot = (_nextShot + 1) % kShots;
  Audio::Stop(_shots[i]);
  // Kept for Apply: a shot scaled by 0.5 moves to 0.4 when the source volume becomes 0.8.
  _shotScale[i] = volumeScale;
  _shots[i] = Audio::Play(oneShot, {.volume = volume * volumeScale, .pitch = pitch, .loop = false, .mute = mute, .bus = output});
}

bool AudioSource::isPlaying() const {
  if (Audio::IsPlaying(_main)) return true;
  for (VoiceId v : _shots)
    if (Audio::IsPlaying(v)) return true;
  return false;
}

float AudioSource::time() const { return Audio::Position(_main); }

void AudioSource::SetVolume(float v) {
  volume = v;
  Apply();
}

void AudioSource::SetPitch(float p) {
  pitch = p;
  Apply();
}

void AudioSource::SetMute(bool m) {
  mute = m;
  Apply();
}

void AudioSource::SetLoop(bool l) {
  loop = l;
  Apply();
}

void AudioSource::Apply() {
  if (volume != _appliedVolume || pitch != _appliedPitch || mute != _appliedMute) {
    Audio::SetVolume(_main, volume);
    Audio::SetPitch(_main, pitch);
    Audio::SetMute(_main, mute);
    for (int i = 0; i < kShots; ++i) {
      if (!_shots[i]) continue;
      Audio::SetVolume(_shots[i], volume * _shotScale[i]);  // a one-shot keeps its own scale
      Audio::SetPitch(_shots[i], pitch);
      Audio::SetMute(_shots[i], mute);
    }
    _appliedVolume = volume;
    _appliedPitch = pitch;
    _appliedMute = mute;
  }
  // Looping goes to the main voice only; one-shots start with it off and stay that way.
  if (loop != _appliedLoop) {
    Audio::SetLoop(_main, loop);
    _appliedLoop = loop;
  }
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::LateUpdate() {
  // A nonzero id means a voice was obtained, not that it still sounds: nothing here clears it when
  // a clip runs out.
  if (_main || _shots[0] || _shots[1] || _shots[2] || _shots[3]) Apply();
}

}  // namespace engine
