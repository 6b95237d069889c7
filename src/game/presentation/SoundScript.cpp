/*
 * Chooses clips from groups and plays them as one-shots on numbered effect channels, and fades a
 * looping music source in and out. Effect calls go through Pick or At, which give null for a
 * missing clip, and end in PlayOn, where mute, channel and busy checks are made. Music is a small
 * state machine: _bPlayMusic holds the wanted state, while _fade is the one running fade and
 * _musicVolume its level. The mute flags are copies taken by Sync, so a changed setting has no
 * effect here until Sync or SyncSetting runs.
 */
#include "game/presentation/SoundScript.h"

#include <algorithm>

#include "engine/core/Events.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "game/flow/LevelData.h"

using namespace engine;

// Null for an index outside ads and also for an empty slot, so callers need just one null test.
AudioSource* SoundScript::channel(int i) const {
  if (i < 0 || i >= (int)ads.size()) return nullptr;
  return ads[(size_t)i].get();
}

// The pointer leads into the group's own storage: use it at once and don't keep it across a change
// of the vector.
const AudioClip* SoundScript::At(const std::vector<AudioClip>& group, int i) const {
  if (i < 0 || i >= (int)group.size()) return nullptr;
  return &group[(size_t)i];
}

// Uniform over the indexes from..to (inclusive) that the group has.
const AudioClip* SoundScript::Pick(const std::vector<AudioClip>& group, int from, int to) const {
  // Clamping lets a short group work: for 0..2 with two clips, to becomes 1 and Range(0, 2) gives
  // 0 or 1. An empty group gives to = -1 and so null.
  to = std::min(to, (int)group.size() - 1);
  if (to < from) return nullptr;
  return At(group, Random::Range(from, to + 1));
}

// The event is emitted after the clip has been handed to the source, so muted, unset or skipped
// sounds are not reported.
void SoundScript::PlayOn(int ch, const AudioClip& clip, bool skipBusy) {
  if (_muteSound || !clip) return;
  AudioSource* src = channel(ch);
  if (!src) return;
  if (skipBusy && src->isPlaying()) return;
  src->PlayOneShot(clip);
  EventLog::Emit("sound", {{"name", clip.Name()}});
}

// ------------------------------------------------------------------ effects

void SoundScript::_PlayClipOuch() {
  if (auto* c = Pick(clipOuchs, 0, 2)) PlayOn(0, *c, true);
}

// Shares channel 0 with the ouch, and both skip a busy channel: whichever starts first silences
// the other until it ends.
void SoundScript::_PlayClipHitBody() {
  if (auto* c = Pick(clipBodyHit, 0, 2)) PlayOn(0, *c, true);
}

void SoundScript::PlayClipPush() {
  if (_muteSound) return;
  // Even odds between entries 2 and 3. At does not draw again, so with only three clips about half
  // of the calls stay silent.
  if (auto* c = At(clipBeakVehicle, Random::value() < 0.5f ? 2 : 3)) PlayOn(0, *c, true);
}

void SoundScript::PlayClipBreakBone() {
  // Tested here as well as in PlayOn, because a muted call must not reach the Stop below.
  if (_muteSound) return;
  // The crack cuts a playing ouch or body hit short.
  if (auto* body = channel(0); body && body->isPlaying()) body->Stop();
  // Entry 3 lies outside the 0..2 that _PlayClipOuch draws from. It sounds on channel 3, so it is
  // skipped while an impact is still playing there.
  if (auto* c = At(clipOuchs, 3)) PlayOn(3, *c, true);
}

void SoundScript::_PlayClipBoneBreak() {
  if (auto* c = Pick(clipBoneBreak, 0, 2)) PlayOn(1, *c, true);
}

// Kicks and impacts don't skip a busy channel, so quick hits in a row are all played.
void SoundScript::PlayKick() {
  if (auto* c = Pick(clipsKick, 0, (int)clipsKick.size() - 1)) PlayOn(3, *c, false);
}

void SoundScript::PlayImpact() {
  if (auto* c = Pick(clipsImpact, 0, (int)clipsImpact.size() - 1)) PlayOn(3, *c, false);
}

void SoundScript::_PlayClipHitExplo(int id) {
  if (auto* c = At(clipExplo, id)) PlayOn(3, *c, false);
}

void SoundScript::_PlayClipBullets(int id) {
  if (auto* c = At(clipBullets, id)) PlayOn(3, *c, false);
}

void SoundScript::_playClipBreakVehicle() {
  // Three operations share this group in overlapping ranges: 0..1 here, 1..2 for a broken part and
  // 2..3 for the push. Reordering the clips changes all three.
  if (auto* c = Pick(clipBeakVehicle, 0, 1)) PlayOn(2, *c, true);
}

void SoundScript::_playClipBreakPartVehicle() {
  if (auto* c = Pick(clipBeakVehicle, 1, 2)) PlayOn(2, *c, true);
}

void SoundScript::playClip_fireWork() { PlayOn(2, clipFireWork, false); }

void SoundScript::PlayClipWin() {
  if (auto* c = Pick(clipsWin, 0, (int)clipsWin.size() - 1)) PlayOn(2, *c, false);
}

void SoundScript::PlayClipLose() {
  if (auto* c = Pick(clipsLose, 0, (int)clipsLose.size() - 1)) PlayOn(2, *c, false);
}

void SoundScript::Click() {
  // The interface sounds are fixed positions in clipsUI: 0 click, 1 back, 2 coin, 3 star, 4 pop. A
  // list that is too short leaves the later ones silent.
  if (auto* c = At(clipsUI, 0)) PlayOn(1, *c, false);
}
void SoundScript::ClickBack() {
  if (auto* c = At(clipsUI, 1)) PlayOn(1, *c, false);
}
void SoundScript::AddCoin() {
  if (auto* c = At(clipsUI, 2)) PlayOn(1, *c, false);
}
void SoundScript::AddStar() {
  if (auto* c = At(clipsUI, 3)) PlayOn(1, *c, false);
}
void SoundScript::PopShow() {
  if (auto* c = At(clipsUI, 4)) PlayOn(1, *c, false);
}

// ------------------------------------------------------------------ music

void SoundScript::StopFade() {
  // Must run before a new fade starts: two fades at once would both write _musicVolume and pull
  // the volume in opposite directions.
  StopTask(_fade);
  _fade = {};
}

void SoundScript::PlayMusic(bool b) {
  // Returns for stopping too, which is why SyncSetting does its own fade-out once the mute flag is
  // set.
  if (_muteMusic) return;
  if (b) {
    if (_bPlayMusic) return;
    _bPlayMusic = true;
    StopFade();
    AudioSource* bg = adBg.get();
    // With no background clips the source keeps the clip it already has.
    if (auto* c = Pick(clipBg, 0, (int)clipBg.size() - 1)) bg->clip = *c;
    bg->loop = true;
    // The level and the source both start from zero, since _PlayMusic climbs from _musicVolume and
    // not from the source's volume.
    _musicVolume = 0;
    bg->SetVolume(0);
    bg->Play();
    if (bg->clip) EventLog::Emit("sound", {{"name", bg->clip.Name()}});
    _fade = StartTask(_PlayMusic());
  } else {
    if (!_bPlayMusic) return;
    _bPlayMusic = false;
    StopFade();
    _fade = StartTask(_StopMusic());
  }
}

Task SoundScript::_PlayMusic() {
  while (_musicVolume < fMaxVolume) {
    // The cap keeps the last step from overshooting: with fMaxVolume 0.2 the level goes 0.1, 0.2
    // and the loop ends.
    _musicVolume = std::min(_musicVolume + 0.1f, fMaxVolume);
    adBg->SetVolume(_musicVolume);
    co_await NextFrame();
  }
}

Task SoundScript::_StopMusic() {
  // Starts from the volume actually reached, so stopping halfway through a fade-in makes no jump.
  // The source is only turned down to zero, not stopped.
  _musicVolume = adBg->volume;
  while (_musicVolume > 0) {
    _musicVolume = std::max(_musicVolume - 0.1f, 0.f);
    adBg->SetVolume(_musicVolume);
    co_await NextFrame();
  }
}

void SoundScript::PauseMusic(bool b) {
  // Lifting the pause leaves the source muted if the music setting is off. Playback state and fade
  // are not touched.
  adBg->SetMute(b || _muteMusic);
}

void SoundScript::Sync() {
  _muteMusic = LevelData::MuteMusic();
  _muteSound = LevelData::MuteSound();
}

void SoundScript::SyncSetting() {
  Sync();
  // Acts only where setting and state disagree, so repeated calls neither restart the music nor
  // its fade. Unmuting starts the music even if PlayMusic was never called before.
  if (_muteMusic && _bPlayMusic) {
    _bPlayMusic = false;
    StopFade();
    _fade = StartTask(_StopMusic());
  } else if (!_muteMusic && !_bPlayMusic) {
    StopFade();
    PlayMusic(true);
  }
}

void SoundScript::Awake() {
  // The first instance keeps the slot, and OnDestroy clears it only for that holder, so destroying
  // a duplicate leaves the active player reachable.
  if (!Instance) Instance = this;
  Sync();
}

void SoundScript::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

FB_REGISTER_COMPONENT(SoundScript) {
  t.Field("ads", &SoundScript::ads);
  t.Field("adBg", &SoundScript::adBg);
  // The music code uses adBg without a null test, so it depends on this reference being set.
  t.Require("ads").Require("adBg");
  t.Field("clipBodyHit", &SoundScript::clipBodyHit);
  t.Field("clipOuchs", &SoundScript::clipOuchs);
  t.Field("clipBoneBreak", &SoundScript::clipBoneBreak);
  t.Field("clipBeakVehicle", &SoundScript::clipBeakVehicle);
  t.Field("clipBullets", &SoundScript::clipBullets);
  t.Field("clipExplo", &SoundScript::clipExplo);
  t.Field("clipFireWork", &SoundScript::clipFireWork);
  t.Field("clipBg", &SoundScript::clipBg);
  t.Field("clipsUI", &SoundScript::clipsUI);
  t.Field("clipsWin", &SoundScript::clipsWin);
  t.Field("clipsLose", &SoundScript::clipsLose);
  t.Field("clipsImpact", &SoundScript::clipsImpact);
  t.Field("clipsKick", &SoundScript::clipsKick);
  t.Field("fMaxVolume", &SoundScript::fMaxVolume);
  t.Operation("_PlayClipOuch", &SoundScript::_PlayClipOuch);
  t.Operation("_PlayClipHitBody", &SoundScript::_PlayClipHitBody);
  t.Operation("PlayClipPush", &SoundScript::PlayClipPush);
  t.Operation("PlayClipBreakBone", &SoundScript::PlayClipBreakBone);
  t.Operation("_PlayClipBoneBreak", &SoundScript::_PlayClipBoneBreak);
  t.Operation("PlayKick", &SoundScript::PlayKick);
  t.Operation("PlayImpact", &SoundScript::PlayImpact);
  t.Operation("_PlayClipHitExplo", &SoundScript::_PlayClipHitExplo);
  t.Operation("_PlayClipBullets", &SoundScript::_PlayClipBullets);
  t.Operation("_playClipBreakVehicle", &SoundScript::_playClipBreakVehicle);
  t.Operation("_playClipBreakPartVehicle", &SoundScript::_playClipBreakPartVehicle);
  t.Operation("playClip_fireWork", &SoundScript::playClip_fireWork);
  t.Operation("PlayClipWin", &SoundScript::PlayClipWin);
  t.Operation("PlayClipLose", &SoundScript::PlayClipLose);
  t.Operation("Click", &SoundScript::Click);
  t.Operation("ClickBack", &SoundScript::ClickBack);
  t.Operation("AddCoin", &SoundScript::AddCoin);
  t.Operation("AddStar", &SoundScript::AddStar);
  t.Operation("PopShow", &SoundScript::PopShow);
  t.Operation("SyncSetting", &SoundScript::SyncSetting);
  t.Operation("Sync", &SoundScript::Sync);
}
