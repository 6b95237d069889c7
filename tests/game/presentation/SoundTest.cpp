// The sound player on the real sound template: channels, skip rules, mute settings and music.
#include <functional>
#include <set>

#include "GameFixture.h"
#include "game/flow/LevelData.h"
#include "game/presentation/SoundScript.h"

using namespace engine;

namespace {
class Sound : public SoundRecordingTest {
 protected:
  // Each test calls this itself instead of getting it from SetUp, so that mute settings can be
  // stored before the player is spawned.
  void Make() {
    root = Spawn("Managers/Sound");
    ss = SoundScript::Instance;
    ASSERT_NE(ss, nullptr);
    ASSERT_EQ(ss->ads.size(), 4u);
  }
  // The player goes before the base fixture tears down the engine it lives in; root is still null
  // if Make never ran.
  void TearDown() override {
    if (root) Object::DestroyImmediate(root);
    SoundRecordingTest::TearDown();
  }
  GameObject* root = nullptr;
  SoundScript* ss = nullptr;
};

// One effect call, the channel it must start on, and whether a repeat is dropped while that
// channel is still playing.
struct Op {
  const char* name;
  std::function<void(SoundScript&)> play;
  int channel;
  bool skipsWhileBusy;
};

// The busy rule belongs to the call, not to the channel: on channel 3 the joint crack is dropped
// while something plays, but a kick starts anyway.
const Op kOps[] = {
    {"ouch", [](SoundScript& s) { s._PlayClipOuch(); }, 0, true},
    {"body hit", [](SoundScript& s) { s._PlayClipHitBody(); }, 0, true},
    {"push", [](SoundScript& s) { s.PlayClipPush(); }, 0, true},
    {"bone crack", [](SoundScript& s) { s._PlayClipBoneBreak(); }, 1, true},
    {"vehicle break", [](SoundScript& s) { s._playClipBreakVehicle(); }, 2, true},
    {"vehicle part", [](SoundScript& s) { s._playClipBreakPartVehicle(); }, 2, true},
    {"joint crack", [](SoundScript& s) { s.PlayClipBreakBone(); }, 3, true},
    {"kick", [](SoundScript& s) { s.PlayKick(); }, 3, false},
    {"impact", [](SoundScript& s) { s.PlayImpact(); }, 3, false},
    {"explosion", [](SoundScript& s) { s._PlayClipHitExplo(1); }, 3, false},
    {"arrow", [](SoundScript& s) { s._PlayClipBullets(0); }, 3, false},
    {"firework", [](SoundScript& s) { s.playClip_fireWork(); }, 2, false},
    {"win", [](SoundScript& s) { s.PlayClipWin(); }, 2, false},
    {"lose", [](SoundScript& s) { s.PlayClipLose(); }, 2, false},
    {"click", [](SoundScript& s) { s.Click(); }, 1, false},
    {"back", [](SoundScript& s) { s.ClickBack(); }, 1, false},
    {"coin", [](SoundScript& s) { s.AddCoin(); }, 1, false},
    {"star", [](SoundScript& s) { s.AddStar(); }, 1, false},
    {"pop", [](SoundScript& s) { s.PopShow(); }, 1, false},
};
}  // namespace

TEST_F(Sound, ChannelsAndBusySkips) {
  Make();
  for (const Op& op : kOps) {
    // Without this, a sound left from the previous row would make a skipping call stay silent and
    // fail the count below.
    for (int c = 0; c < 4; ++c) ss->channel(c)->Stop();
    sounds.clear();
    op.play(*ss);
    ASSERT_EQ(sounds.size(), 1u) << op.name;
    EXPECT_TRUE(ss->channel(op.channel)->isPlaying()) << op.name;
    for (int c = 0; c < 4; ++c)
      if (c != op.channel) {
        EXPECT_FALSE(ss->channel(c)->isPlaying()) << op.name << " on channel " << c;
      }
    op.play(*ss);  // at once again, the channel still busy
    // The list is not cleared between the two calls, so 1 means that the repeat was dropped and 2
    // that it played as well.
    EXPECT_EQ(sounds.size(), op.skipsWhileBusy ? 1u : 2u) << op.name;
  }
}

TEST_F(Sound, ClipsComeFromTheirGroups) {
  Make();
  struct Case {
    std::function<void(SoundScript&)> play;
    std::vector<std::string> allowed;
  } cases[] = {
      {[](SoundScript& s) { s._PlayClipOuch(); }, {"ouch1", "ouch2", "ouch3"}},
      {[](SoundScript& s) { s.PlayClipBreakBone(); }, {"crack"}},
      {[](SoundScript& s) { s._PlayClipBoneBreak(); }, {"crack1", "crack2", "crack3"}},
      {[](SoundScript& s) { s._playClipBreakVehicle(); }, {"vehicle_break1", "vehicle_break2"}},
      {[](SoundScript& s) { s._playClipBreakPartVehicle(); }, {"vehicle_break2", "vehicle_part"}},
      {[](SoundScript& s) { s.PlayClipPush(); }, {"vehicle_part", "push"}},
      {[](SoundScript& s) { s.PlayKick(); }, {"kick", "kick2", "kick3"}},
      {[](SoundScript& s) { s.AddStar(); }, {"star"}},
  };
  for (auto& k : cases) {
    std::set<std::string> seen;
    // Clips are picked at random, so each group is drawn many times. If three clips were equally
    // likely, a given one would be missed with a chance of (2/3)^60, about 3 in 100 billion.
    for (int i = 0; i < 60; ++i) {
      // No frames run in this loop, so a clip would never end by itself and the skipping calls
      // would play once and then fall silent.
      for (int c = 0; c < 4; ++c) ss->channel(c)->Stop();
      sounds.clear();
      k.play(*ss);
      ASSERT_EQ(sounds.size(), 1u);
      seen.insert(sounds[0]);
    }
    // Comparing whole sets checks both directions: no clip from outside the group, and none of the
    // group left unheard.
    EXPECT_EQ(seen, std::set<std::string>(k.allowed.begin(), k.allowed.end()));
  }
}

TEST_F(Sound, JointCrackCutsABodySoundShort) {
  Make();
  ss->_PlayClipOuch();
  ASSERT_TRUE(ss->channel(0)->isPlaying());
  // The crack plays on channel 3 but also stops channel 0.
  ss->PlayClipBreakBone();
  EXPECT_FALSE(ss->channel(0)->isPlaying());
  EXPECT_TRUE(ss->channel(3)->isPlaying());
  // The body channel is free again at once.
  sounds.clear();
  // This call is dropped while channel 0 is busy, so a recorded sound proves that the channel was
  // freed without a frame passing.
  ss->_PlayClipHitBody();
  EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(Sound, BusyChannelFreesWhenItsSoundEnds) {
  Make();
  ss->_PlayClipOuch();
  sounds.clear();
  // 192 frames, which is three seconds at 64 frames a second.
  Frames(64 * 3);  // every ouch is well under three seconds
  EXPECT_FALSE(ss->channel(0)->isPlaying());
  ss->_PlayClipOuch();
  EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(Sound, MutedEffectsPlayNothing) {
  // Stored before Make, so the player already finds effects muted when it is spawned.
  LevelData::SetMuteSound(true);
  Make();
  for (const Op& op : kOps) op.play(*ss);
  EXPECT_TRUE(sounds.empty());
  for (int c = 0; c < 4; ++c) EXPECT_FALSE(ss->channel(c)->isPlaying());
  // Settings changed elsewhere are picked up by Sync.
  LevelData::SetMuteSound(false);
  ss->Sync();
  ss->PlayClipPush();
  EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(Sound, MusicFadesInToItsCeilingAndOut) {
  Make();
  AudioSource* bg = ss->adBg.get();
  // The fade moves 0.1 at a time up to 0.2: the first step inside this call, the second on the
  // next frame.
  ss->PlayMusic(true);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_TRUE(sounds[0] == "music_play" || sounds[0] == "music_menu");
  EXPECT_TRUE(bg->isPlaying());
  EXPECT_NEAR(bg->volume, 0.1f, 1e-6f) << "the first step at once";
  Frames(1);
  EXPECT_NEAR(bg->volume, 0.2f, 1e-6f);
  float peak = 0;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    peak = std::max(peak, bg->volume);
  }
  // There is no tolerance here: thirty more frames must not lift the volume even a rounding error
  // above the ceiling.
  EXPECT_LE(peak, 0.2f);
  ss->PlayMusic(true);  // already on
  EXPECT_EQ(sounds.size(), 1u);

  // Fading out mirrors the way in: 0.2 to 0.1 within the call, then 0 on the next frame.
  ss->PlayMusic(false);
  EXPECT_NEAR(bg->volume, 0.1f, 1e-6f);
  Frames(1);
  EXPECT_EQ(bg->volume, 0.f);
  EXPECT_TRUE(bg->isPlaying()) << "the track keeps running silent";
  // playMusic() tells whether music is wanted, so it can be false while the source still runs at
  // volume 0.
  EXPECT_FALSE(ss->playMusic());

  // Starting again while a fade-out runs: the new track fades in alone.
  ss->PlayMusic(true);
  Frames(1);
  ss->PlayMusic(false);
  ss->PlayMusic(true);
  // More frames than the fade needs: a fade-out left running would keep pulling the volume down,
  // and it would not settle at 0.2.
  Frames(4);
  EXPECT_NEAR(bg->volume, 0.2f, 1e-6f);
  EXPECT_TRUE(ss->playMusic());

  ss->PauseMusic(true);
  // Pausing shows in the source's mute flag, which is separate from the volume that the fades
  // drive.
  EXPECT_TRUE(bg->mute);
  ss->PauseMusic(false);
  EXPECT_FALSE(bg->mute);
}

TEST_F(Sound, MutedMusicIgnoresBothDirectionsAndSettingsSwitchIt) {
  LevelData::SetMuteMusic(true);
  Make();
  AudioSource* bg = ss->adBg.get();
  ss->PlayMusic(true);
  EXPECT_FALSE(ss->playMusic());
  EXPECT_FALSE(bg->isPlaying());
  // Both requests are ignored while muted, so this one does not count as a wish for silence: the
  // unmuting below still starts the music.
  ss->PlayMusic(false);
  EXPECT_FALSE(ss->playMusic());
  ss->PauseMusic(false);
  EXPECT_TRUE(bg->mute) << "muted music stays muted";

  LevelData::SetMuteMusic(false);
  // No PlayMusic call follows the change of setting; SyncSetting alone has to start the track, and
  // below to fade it out.
  ss->SyncSetting();
  EXPECT_TRUE(ss->playMusic());
  EXPECT_TRUE(bg->isPlaying());
  // The fade needs one frame after its immediate first step, so three leave room to spare.
  Frames(3);
  EXPECT_NEAR(bg->volume, 0.2f, 1e-6f);

  LevelData::SetMuteMusic(true);
  ss->SyncSetting();
  EXPECT_FALSE(ss->playMusic());
  Frames(3);
  EXPECT_EQ(bg->volume, 0.f);
}
