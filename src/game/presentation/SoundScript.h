#pragma once
// The scene's sound player: four effect channels (0 body, 1 interface and bone crack, 2 jingles
// and vehicle, 3 impacts) and one music channel. Each operation picks a clip of its group and
// plays it as a one-shot on its channel, skipped when effects are muted and, for some sounds,
// while the channel is still busy. Music fades in and out in steps of 0.1 per frame, up to
// fMaxVolume. Every clip played is reported as a "sound" event with its name.
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"

class SoundScript : public engine::Component {
 public:
  static inline SoundScript* Instance = nullptr;

  std::vector<engine::Ref<engine::AudioSource>> ads;  // the four effect channels
  engine::Ref<engine::AudioSource> adBg;              // music

  std::vector<engine::AudioClip> clipBodyHit, clipOuchs, clipBoneBreak, clipBeakVehicle, clipBullets,
      clipExplo, clipBg, clipsUI, clipsWin, clipsLose, clipsImpact, clipsKick;
  engine::AudioClip clipFireWork;
  float fMaxVolume = 0.2f;

  void _PlayClipOuch();
  void _PlayClipHitBody();
  void PlayClipPush();
  void PlayClipBreakBone();
  void _PlayClipBoneBreak();
  void PlayKick();
  void PlayImpact();
  void _PlayClipHitExplo(int id);
  void _PlayClipBullets(int id);
  void _playClipBreakVehicle();
  void _playClipBreakPartVehicle();
  void playClip_fireWork();
  void PlayClipWin();
  void PlayClipLose();
  void Click();
  void ClickBack();
  void AddCoin();
  void AddStar();
  void PopShow();

  void PlayMusic(bool b);
  void PauseMusic(bool b);
  void SyncSetting();
  void Sync();

  bool muteMusic() const { return _muteMusic; }
  bool muteSound() const { return _muteSound; }
  bool playMusic() const { return _bPlayMusic; }
  engine::AudioSource* channel(int i) const;

  void Awake() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  // Plays `clip` on channel `ch`; `skipBusy`: nothing while the channel is still playing.
  void PlayOn(int ch, const engine::AudioClip& clip, bool skipBusy);
  const engine::AudioClip* Pick(const std::vector<engine::AudioClip>& group, int from, int to) const;
  const engine::AudioClip* At(const std::vector<engine::AudioClip>& group, int i) const;
  engine::Task _PlayMusic();
  engine::Task _StopMusic();
  void StopFade();

  bool _muteMusic = false;
  bool _muteSound = false;
  bool _bPlayMusic = false;
  float _musicVolume = 0;
  engine::TaskHandle _fade;
};
