// Run codes: what goes in comes back out, every code fits 40 characters of the alphabet, and every
// kind of bad text is refused with its own message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/Random.h"
#include "game/flow/RunCode.h"

namespace {

RunCodeLimits Limits() {
  RunCodeLimits l;
  l.contentVersion = 0x3A9F;
  l.levelCount = 30;
  l.skinCount = 1;
  l.skinSimCount = 7;
  return l;
}

RunCode Sample() {
  RunCode c;
  c.contentVersion = 0x3A9F;
  c.level = 29;
  c.seed = 0xBEEF42;
  c.skin = 0;
  c.skinSim = 6;
  c.pose = 4;
  c.vehicle = 3;
  c.seat = 2;
  c.weapon = 2;
  c.attemptOnLevel = 17;
  c.slowBar = true;
  c.powerStep = 5;
  c.strikeFrame = 1234;
  c.introSkip = 141;
  c.vehicleChosen = 1200;
  return c;
}

constexpr const char* kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

TEST(RunCode, RoundTripsEveryFieldWithinFortyCharactersOfTheAlphabet) {
  // Joystick swings, an item and a tap, two on one frame, at the ends of their value ranges.
  RunCode full = Sample();
  full.inputs = {{RunInput::Kind::Joystick, 1240, -15}, {RunInput::Kind::Item, 1300, 31}, {RunInput::Kind::Tap, 1300, 0},
                 {RunInput::Kind::Joystick, 1310, 15}, {RunInput::Kind::Joystick, 1500, 0}};
  full.introSkip = 0;  // a skipped intro takes about an input's room
  full.seat = 0;  // and so do a seat and the vehicle shop's close
  full.vehicleChosen = 0;
  // A code of the format before seats and the shop's close (its fields are not there).
  RunCode old = Sample();
  old.format = RunCode::kOldFormat;
  old.seat = 0;
  old.vehicleChosen = 0;
  engine::Rng rng(99);
  std::vector<RunCode> cases = {RunCode{}, Sample(), full, old};
  for (int n = 0; n < 200; ++n) {
    RunCode c;
    c.contentVersion = Limits().contentVersion;
    c.level = rng.Range(0, 30);
    c.seed = rng.NextU32() & RunCode::kSeedMask;
    c.skinSim = rng.Range(0, 7);
    c.pose = rng.Range(0, 5);
    c.powerStep = rng.Range(1, 6);
    c.attemptOnLevel = rng.Range(0, 32);
    c.strikeFrame = static_cast<uint32_t>(rng.Range(0, 30000));
    c.introSkip = rng.Range(0, 2) ? 0u : static_cast<uint32_t>(rng.Range(1, 400));
    c.vehicle = rng.Range(0, 16);
    c.seat = rng.Range(0, 4);
    c.vehicleChosen = rng.Range(0, 2) ? 0u : static_cast<uint32_t>(rng.Range(1, static_cast<int>(c.strikeFrame) + 2));
    // A seat and a shop's close take about an input's room.
    for (int i = rng.Range(0, c.seat || c.vehicleChosen ? 3 : 4); i > 0; --i)
      c.inputs.push_back({RunInput::Kind::Joystick, c.strikeFrame + static_cast<uint32_t>(rng.Range(0, 600)), rng.Range(-15, 16)});
    std::sort(c.inputs.begin(), c.inputs.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
    cases.push_back(c);
  }
  cases[0].contentVersion = Limits().contentVersion;
  for (const RunCode& c : cases) {
    std::string text = EncodeRunCode(c);
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), 40u) << text;
    for (char ch : text) EXPECT_NE(std::string(kAlphabet).find(ch), std::string::npos) << text;
    RunCodeDecoded d = DecodeRunCode(text, Limits());
    ASSERT_TRUE(d.ok()) << text << ": " << d.message;
    EXPECT_EQ(d.code, c) << text;
    // Typed in lower case, it is the same code.
    std::string lower = text;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(DecodeRunCode(lower, Limits()).ok());
    // And so it is grouped as the result screen shows it.
    std::string grouped;
    for (size_t i = 0; i < text.size(); ++i) grouped += (i && i % 5 == 0 ? " " : "") + text.substr(i, 1);
    EXPECT_TRUE(DecodeRunCode(grouped, Limits()).ok()) << grouped;
  }
}

TEST(RunCode, WhatNoCodeCanHoldGivesNoCode) {
  RunCode c = Sample();
  for (int i = 0; i <= RunCode::kMaxInputs; ++i) c.inputs.push_back({RunInput::Kind::Item, 1240u + i, 1});
  EXPECT_EQ(EncodeRunCode(c), "");
  c.inputs.resize(7);  // few enough, but together longer than 40 characters
  EXPECT_EQ(EncodeRunCode(c), "");
  RunCode far = Sample();
  far.strikeFrame = 1u << 20;
  EXPECT_EQ(EncodeRunCode(far), "");
  RunCode back = Sample();
  back.inputs = {{RunInput::Kind::Joystick, 1250, 3}, {RunInput::Kind::Joystick, 1240, 3}};
  EXPECT_EQ(EncodeRunCode(back), "");
  back.inputs = {{RunInput::Kind::Joystick, 1000, 3}};  // before the strike
  EXPECT_EQ(EncodeRunCode(back), "");
  RunCode stick = Sample();
  stick.inputs = {{RunInput::Kind::Joystick, 1250, 16}};
  EXPECT_EQ(EncodeRunCode(stick), "");
  // A vehicle chosen after the strike, a seat past the fourth, a field the old format lacks.
  RunCode late = Sample();
  late.vehicleChosen = late.strikeFrame + 2;
  EXPECT_EQ(EncodeRunCode(late), "");
  RunCode seat = Sample();
  seat.seat = 4;
  EXPECT_EQ(EncodeRunCode(seat), "");
  RunCode old = Sample();
  old.format = RunCode::kOldFormat;
  EXPECT_EQ(EncodeRunCode(old), "");
}

TEST(RunCode, EveryFaultHasItsOwnRefusal) {
  const std::string good = EncodeRunCode(Sample());
  auto with = [&](size_t at, char ch) {
    std::string s = good;
    s[at] = ch;
    return s;
  };
  std::string wrongCheck = with(good.size() - 1, good.back() == '2' ? '3' : '2');
  std::string mistyped = with(12, good[12] == 'A' ? 'B' : 'A');
  std::string swapped = good;
  std::swap(swapped[10], swapped[11]);
  if (swapped == good) std::swap(swapped[12], swapped[13]);
  RunCode otherVersion = Sample();
  otherVersion.contentVersion = 0x1234;
  RunCode noLevel = Sample();
  noLevel.level = 30;
  RunCode noSkin = Sample();
  noSkin.skinSim = 7;

  struct Case {
    std::string text;
    RunCodeRefusal refusal;
    std::string says;
  };
  const Case cases[] = {
      {"", RunCodeRefusal::Empty, "empty"},
      {"not-a-code", RunCodeRefusal::Malformed, "'o' (character 2) is not a code character"},
      {good.substr(0, 10) + "I" + good.substr(11), RunCodeRefusal::Malformed, "'I' (character 11)"},
      {good + std::string(40, '0'), RunCodeRefusal::Malformed, "at most 40"},
      {good + "0", RunCodeRefusal::Malformed, "1 more than its length"},
      {good.substr(0, good.size() - 3), RunCodeRefusal::Truncated, "truncated: it has " + std::to_string(good.size() - 3) + " of its " + std::to_string(good.size())},
      {good.substr(0, 1), RunCodeRefusal::Truncated, "truncated"},
      {"Z" + good.substr(1), RunCodeRefusal::Malformed, "code format 7"},
      {wrongCheck, RunCodeRefusal::WrongCheck, "check digit"},
      {mistyped, RunCodeRefusal::WrongCheck, "check digit"},
      {swapped, RunCodeRefusal::WrongCheck, "check digit"},
      {EncodeRunCode(otherVersion), RunCodeRefusal::WrongVersion, "content version 1234, and this game has content version 3A9F"},
      {EncodeRunCode(noLevel), RunCodeRefusal::NoSuchLevel, "level 31, and this game has 30 levels"},
      {EncodeRunCode(noSkin), RunCodeRefusal::Malformed, "pusher skin 7 of 7"},
      {std::string("\xff\x00", 2), RunCodeRefusal::Malformed, "byte 255"},
  };
  for (const Case& c : cases) {
    RunCodeDecoded d = DecodeRunCode(c.text, Limits());
    EXPECT_EQ(d.refusal, c.refusal) << c.text << ": " << d.message;
    EXPECT_NE(d.message.find(c.says), std::string::npos) << c.text << ": " << d.message;
  }
}

// Whatever text comes in, the decoder answers; a code altered in any one character is refused.
TEST(RunCode, AnySingleCharacterChangeIsCaught) {
  const std::string good = EncodeRunCode(Sample());
  for (size_t i = 0; i < good.size(); ++i)
    for (const char* p = kAlphabet; *p; ++p) {
      if (*p == good[i]) continue;
      std::string s = good;
      s[i] = *p;
      RunCodeDecoded d = DecodeRunCode(s, Limits());
      EXPECT_FALSE(d.ok() && d.code == Sample()) << s;
      EXPECT_FALSE(d.ok()) << s;
      EXPECT_FALSE(d.message.empty());
    }
}

TEST(RunCode, PowersAreTheStrikesOwnValues) {
  for (int step = 1; step <= 5; ++step) EXPECT_EQ(RunCodePowerStep(RunCodePower(step)), step);
  EXPECT_EQ(RunCodePower(3), 0.6f);
  EXPECT_EQ(RunCodePowerStep(0.61f), 4);
}

}  // namespace
