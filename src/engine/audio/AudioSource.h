#pragma once
// A sound emitter on a scene object. One main sound (Play/Stop/Pause, optionally looping) plus
// fire-and-forget one-shots; isPlaying() covers both, and Stop() silences both. Volume, pitch
// and mute apply to everything the source is playing: set them through the setters to take
// effect at once, or write the fields and they are picked up at the end of the frame.
// Without an audio device all of this still works and keeps time (see Audio).
#include <array>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {

class AudioSource : public Component {
 public:
  AudioClip clip;
  bool loop = false;
  float volume = 1.f;  // 0..1 (more is allowed up to 4)
  float pitch = 1.f;   // playback-rate factor
  bool mute = false;
  bool playOnAwake = true;  // plays `clip` whenever the source becomes enabled
  AudioBus output = AudioBus::Effects;

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1.f);
  bool isPlaying() const;
  float time() const;  // seconds into the main sound

  void SetVolume(float v);
  void SetPitch(float p);
  void SetMute(bool m);
  void SetLoop(bool l);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;
  unsigned frameCalls() const override { return kLateUpdate; }

 private:
  static constexpr int kShots = 4;
  void Apply();  // pushes the fields to every live voice
  float _appliedVolume = 1.f, _appliedPitch = 1.f;
  bool _appliedMute = false, _appliedLoop = false;
  VoiceId _main = 0;
  std::array<VoiceId, kShots> _shots{};
  std::array<float, kShots> _shotScale{};
  int _nextShot = 0;
};

// Clips in content are written by name; an unknown or broken clip is a load error.
template <>
struct FieldCodec<AudioClip> {
  static const char* Name() { return "sound"; }
  static bool Read(const Json& j, AudioClip& out, LoadContext&, std::string& err) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
      out = AudioClip();
      return true;
    }
    if (!j.is_string()) {
      err = "expected a sound name, got " + JsonTypeName(j);
      return false;
    }
    out = Audio::GetClip(j.get<std::string>());
    if (!out) {
      err = "no playable sound \"" + j.get<std::string>() + "\" (its recipe is missing or broken; see the log)";
      return false;
    }
    return true;
  }
};

}  // namespace engine
