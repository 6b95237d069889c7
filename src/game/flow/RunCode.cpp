/*
 * Turns an attempt's record into its short text and back. Encoding checks each field's range,
 * packs the fields into a list of single bits, writes the finished length back into the header,
 * and cuts the list into five-bit characters with a check character at the end. Decoding goes the
 * other way, and tests characters, format, length and check character before it reads a field,
 * then compares the fields with the running content. Both directions must name the fields in the
 * same order and with the same widths, since nothing in the bits marks where a field begins.
 */
#include "game/flow/RunCode.h"

#include <cstdio>

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int kBase = 32;
constexpr int kMinChars = 8;
constexpr float kPowers[5] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};

// Folds lower case first, then searches the alphabet. The bound of 32 keeps the string's
// terminating zero out of the search, so a zero byte gives -1 like any other foreign character.
int ValueOf(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (int i = 0; i < kBase; ++i)
    if (kAlphabet[i] == c) return i;
  return -1;
}

// Luhn mod 32 over the characters' values: catches every single mistyped character and nearly
// every swap of two neighbours.
int CheckValue(const std::vector<int>& values) {
  // Weights alternate from the right, starting with 2 next to the check character. For values 3
  // and 20: 20 doubles to 40, which counts as 1 + 8 = 9, and 3 counts once, so the sum is 12 and
  // the check value 20.
  int factor = 2, sum = 0;
  for (size_t i = values.size(); i-- > 0;) {
    int addend = factor * values[i];
    factor = factor == 2 ? 1 : 2;
    sum += addend / kBase + addend % kBase;
  }
  // The outer remainder turns 32 into 0 when the sum is already a multiple of 32; without it the
  // result would lie outside the alphabet.
  return (kBase - sum % kBase) % kBase;
}

// Holds one bit per byte, so that a field already written can be overwritten by its index, as the
// length is.
struct BitWriter {
  std::vector<uint8_t> bits;
  // Writes the low n bits, highest first. Higher bits are dropped without notice, so the caller
  // must have checked the range.
  void Put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back(static_cast<uint8_t>((v >> i) & 1u));
  }
  // False when the value needs more than four groups (20 bits).
  bool PutVar(uint32_t v) {
    if (v >= (1u << 20)) return false;
    // Runs at least once, so zero still takes a group. 70 is written as 1 00110 (6, more follows)
    // and 0 00010 (2 times 32).
    do {
      uint32_t group = v & 31u;
      v >>= 5;
      Put(v ? 1 : 0, 1);
      Put(group, 5);
    } while (v);
    return true;
  }
};

// Reads what BitWriter wrote. It refers to the caller's bits, which must outlive it.
struct BitReader {
  const std::vector<uint8_t>& bits;
  size_t pos = 0;
  bool overrun = false;
  uint32_t Get(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (pos >= bits.size()) {
        // The flag stays set, so a caller can read many fields and test it once at the end. The
        // zero returned also reads as "no more groups", which ends GetVar.
        overrun = true;
        return 0;
      }
      v = (v << 1) | bits[pos++];
    }
    return v;
  }
  // Groups come least significant first.
  uint32_t GetVar(bool& ok) {
    // ok is only ever cleared here, so one flag can gather the outcome of several reads.
    uint32_t v = 0;
    for (int g = 0; g < 4; ++g) {
      bool more = Get(1) != 0;
      v |= Get(5) << (5 * g);
      if (!more) return v;
    }
    // The fourth group still announced another one, which the writer never produces.
    ok = false;
    return 0;
  }
};

RunCodeDecoded Refuse(RunCodeRefusal r, std::string message) {
  RunCodeDecoded d;
  d.refusal = r;
  d.message = std::move(message);
  return d;
}

bool InRange(int v, int lo, int hiExclusive) { return v >= lo && v < hiExclusive; }

}  // namespace

// Steps outside 1..5 are clamped: 0 gives 0.2 and 9 gives 1.0.
float RunCodePower(int step) { return kPowers[step < 1 ? 0 : step > 5 ? 4 : step - 1]; }

// Rounds up to the nearest listed power: 0.5 gives step 3 (0.6). Anything above 1 gives 5. A power
// from RunCodePower returns to its own step, as both read the same table.
int RunCodePowerStep(float ratio) {
  for (int i = 0; i < 5; ++i)
    if (ratio <= kPowers[i]) return i + 1;
  return 5;
}

std::string RunCodeVersionText(uint32_t version) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(version & RunCode::kVersionMask));
  return buf;
}

std::string EncodeRunCode(const RunCode& c) {
  const bool old = c.format == RunCode::kOldFormat;
  // Put would cut an oversized value to its width and yield a valid code for a different attempt,
  // so such values are refused here. Pose and power have tighter bounds than their three bits. The
  // old format has no place for a seat or shop close, so a record with either is refused rather
  // than losing it. vehicleChosen is a frame plus one, hence a strike at frame 120 allows up to
  // 121.
  if (!InRange(c.level, 0, 256) || !InRange(c.skin, 0, 32) || !InRange(c.skinSim, 0, 32) || !InRange(c.pose, 0, 5) ||
      !InRange(c.vehicle, 0, 16) || !InRange(c.seat, 0, 4) || !InRange(c.weapon, 0, 16) || !InRange(c.powerStep, 1, 6) ||
      c.seed > RunCode::kSeedMask || !InRange(c.attemptOnLevel, 0, 32) ||
      c.inputs.size() > static_cast<size_t>(RunCode::kMaxInputs) || (c.format != RunCode::kFormat && !old) ||
      (old && (c.seat != 0 || c.vehicleChosen != 0)) || c.vehicleChosen > c.strikeFrame + 1)
    return {};
  BitWriter w;
  w.Put(static_cast<uint32_t>(c.format), 3);
  w.Put(0, 6);  // the length, filled in below
  w.Put(c.contentVersion & RunCode::kVersionMask, 16);
  w.Put(static_cast<uint32_t>(c.level), 8);
  w.Put(c.seed & RunCode::kSeedMask, 24);
  w.Put(static_cast<uint32_t>(c.skin), 5);
  w.Put(static_cast<uint32_t>(c.skinSim), 5);
  w.Put(static_cast<uint32_t>(c.pose), 3);
  w.Put(static_cast<uint32_t>(c.vehicle), 4);
  if (!old) {
    // Most attempts have neither: one bit says whether the seat and the shop's close follow.
    const bool ride = c.seat != 0 || c.vehicleChosen != 0;
    w.Put(ride ? 1 : 0, 1);
    if (ride) {
      w.Put(static_cast<uint32_t>(c.seat), 2);
      if (!w.PutVar(c.vehicleChosen)) return {};
    }
  }
  w.Put(static_cast<uint32_t>(c.weapon), 4);
  w.Put(static_cast<uint32_t>(c.attemptOnLevel), 5);
  w.Put(c.slowBar ? 1 : 0, 1);
  w.Put(static_cast<uint32_t>(c.powerStep), 3);
  if (!w.PutVar(c.strikeFrame)) return {};
  if (!w.PutVar(c.introSkip)) return {};
  if (!w.PutVar(static_cast<uint32_t>(c.inputs.size()))) return {};
  // Inputs are stored as distances to keep them short: with a strike at 100, inputs at 110 and 150
  // are written as 10 (one group) and 40 (two groups).
  uint32_t prev = c.strikeFrame;
  for (const RunInput& in : c.inputs) {
    // A frame earlier than the previous one would make the unsigned distance wrap, so inputs must
    // be in time order. Equal frames are allowed.
    if (in.frame < prev || !InRange(in.value, in.kind == RunInput::Kind::Joystick ? -15 : 0, in.kind == RunInput::Kind::Joystick ? 16 : 32))
      return {};
    w.Put(static_cast<uint32_t>(in.kind), 2);
    if (!w.PutVar(in.frame - prev)) return {};
    // Negative joystick values keep their low five bits: -3 is written as 29.
    w.Put(static_cast<uint32_t>(in.value) & 31u, 5);
    prev = in.frame;
  }
  while (w.bits.size() % 5) w.bits.push_back(0);
  // The one added is the check character. A format 3 record without inputs, seat or shop close,
  // and with strike frame and introSkip below 32, takes 106 bits, padded to 110: 22 characters
  // plus one.
  const size_t chars = w.bits.size() / 5 + 1;
  if (chars > static_cast<size_t>(RunCode::kMaxChars)) return {};
  // The length sits right after the three format bits. It has to be in place before the check
  // value is computed, which covers it too.
  for (int i = 0; i < 6; ++i) w.bits[3 + static_cast<size_t>(i)] = static_cast<uint8_t>((chars >> (5 - i)) & 1u);
  std::vector<int> values;
  for (size_t i = 0; i < w.bits.size(); i += 5) {
    int v = 0;
    for (size_t b = 0; b < 5; ++b) v = (v << 1) | w.bits[i + b];
    values.push_back(v);
  }
  values.push_back(CheckValue(values));
  std::string out;
  for (int v : values) out.push_back(kAlphabet[v]);
  return out;
}

RunCodeDecoded DecodeRunCode(std::string_view raw, const RunCodeLimits& limits) {
  // Spaces are the shown code's grouping: a code typed or pasted with them is the same code.
  std::string text;
  // Copying stops one character past the limit, however long the pasted text is; the loop below
  // counts the full length for the message.
  for (char c : raw)
    if (c != ' ' && text.size() <= static_cast<size_t>(RunCode::kMaxChars)) text.push_back(c);
  size_t rawLength = 0;
  for (char c : raw) rawLength += c != ' ';
  if (text.empty()) return Refuse(RunCodeRefusal::Empty, "the run code is empty");
  if (rawLength > static_cast<size_t>(RunCode::kMaxChars))
    return Refuse(RunCodeRefusal::Malformed, "the run code is malformed: it has " + std::to_string(rawLength) +
                                                 " characters, and a code has at most 40");
  std::vector<int> values;
  for (size_t i = 0; i < text.size(); ++i) {
    int v = ValueOf(text[i]);
    if (v < 0) {
      unsigned char ch = static_cast<unsigned char>(text[i]);
      std::string shown = ch >= 0x21 && ch < 0x7F ? std::string("'") + text[i] + "'" : "byte " + std::to_string(ch);
      return Refuse(RunCodeRefusal::Malformed, "the run code is malformed: " + shown + " (character " +
                                                   std::to_string(i + 1) +
                                                   ") is not a code character (0-9 and A-Z without I, L, O, U)");
    }
    values.push_back(v);
  }
  // The format and the length are spread over the first two characters, so both must be there
  // before either is read.
  if (values.size() < 2)
    return Refuse(RunCodeRefusal::Truncated, "the run code is truncated: it has only " + std::to_string(values.size()) +
                                                 " character");
  const int format = values[0] >> 2;
  if (format != RunCode::kFormat && format != RunCode::kOldFormat)
    return Refuse(RunCodeRefusal::Malformed, "the run code is malformed: it is of code format " +
                                                 std::to_string(format) + ", and this game reads formats " +
                                                 std::to_string(RunCode::kOldFormat) + " and " +
                                                 std::to_string(RunCode::kFormat));
  const bool old = format == RunCode::kOldFormat;
  // The length's top two bits end the first character and its other four begin the second. For 23
  // (010111) these are 1 and 7, and 1 * 16 + 7 = 23.
  const int length = ((values[0] & 3) << 4) | (values[1] >> 1);
  if (length < kMinChars || length > RunCode::kMaxChars)
    return Refuse(RunCodeRefusal::Malformed,
                  "the run code is malformed: it gives its length as " + std::to_string(length) + " characters");
  // Compared before the check character, so that a code cut short is reported as truncated and not
  // as mistyped.
  if (static_cast<int>(values.size()) < length)
    return Refuse(RunCodeRefusal::Truncated, "the run code is truncated: it has " + std::to_string(values.size()) +
                                                 " of its " + std::to_string(length) + " characters");
  if (static_cast<int>(values.size()) > length)
    return Refuse(RunCodeRefusal::Malformed, "the run code is malformed: it has " + std::to_string(values.size()) +
                                                 " characters, " + std::to_string(values.size() - length) +
                                                 " more than its length of " + std::to_string(length));
  const int check = values.back();
  values.pop_back();
  if (CheckValue(values) != check)
    return Refuse(RunCodeRefusal::WrongCheck,
                  "the run code's check digit does not match: a character is mistyped or the code was altered");

  std::vector<uint8_t> bits;
  for (int v : values)
    for (int b = 4; b >= 0; --b) bits.push_back(static_cast<uint8_t>((v >> b) & 1));
  BitReader r{bits};
  // Skips the format and length, nine bits already taken from the characters.
  r.pos = 9;
  RunCode c;
  c.format = format;
  c.contentVersion = r.Get(16);
  c.level = static_cast<int>(r.Get(8));
  c.seed = r.Get(24);
  c.skin = static_cast<int>(r.Get(5));
  c.skinSim = static_cast<int>(r.Get(5));
  c.pose = static_cast<int>(r.Get(3));
  c.vehicle = static_cast<int>(r.Get(4));
  bool ok = true;
  // The old format has no such bit. The test of old comes first so that nothing is read for it,
  // which would shift all later fields by one.
  bool ride = !old && r.Get(1) != 0;
  if (ride) {
    c.seat = static_cast<int>(r.Get(2));
    c.vehicleChosen = r.GetVar(ok);
    // Written only when one of them is there.
    if (c.seat == 0 && c.vehicleChosen == 0) ok = false;
  }
  c.weapon = static_cast<int>(r.Get(4));
  c.attemptOnLevel = static_cast<int>(r.Get(5));
  c.slowBar = r.Get(1) != 0;
  c.powerStep = static_cast<int>(r.Get(3));
  c.strikeFrame = r.GetVar(ok);
  c.introSkip = r.GetVar(ok);
  uint32_t count = r.GetVar(ok);
  if (ok && count > static_cast<uint32_t>(RunCode::kMaxInputs)) ok = false;
  // Distances add up from the strike frame, as the encoder measured them.
  uint32_t frame = c.strikeFrame;
  for (uint32_t i = 0; ok && i < count && !r.overrun; ++i) {
    RunInput in;
    uint32_t kind = r.Get(2);
    // Two bits can hold 3, which is no input kind.
    if (kind > 2) ok = false;
    in.kind = static_cast<RunInput::Kind>(kind);
    uint32_t delta = r.GetVar(ok);
    if (frame + delta < frame) ok = false;
    frame += delta;
    in.frame = frame;
    uint32_t v = r.Get(5);
    // Undoes the five-bit cut for the joystick: 29 becomes -3. The value 16 would become -16,
    // which the encoder never writes and the next test refuses.
    in.value = in.kind == RunInput::Kind::Joystick ? (v >= 16 ? static_cast<int>(v) - 32 : static_cast<int>(v))
                                                    : static_cast<int>(v);
    if (in.kind == RunInput::Kind::Joystick && in.value < -15) ok = false;
    c.inputs.push_back(in);
  }
  // What is left must be the padding of the last character: fewer than five zero bits.
  bool padding = !r.overrun && bits.size() - r.pos < 5;
  for (size_t i = r.pos; padding && i < bits.size(); ++i) padding = bits[i] == 0;
  if (!ok || !padding)
    return Refuse(RunCodeRefusal::Malformed, "the run code is malformed: its inputs do not add up");
  if (c.vehicleChosen > c.strikeFrame + 1)
    return Refuse(RunCodeRefusal::Malformed, "the run code is malformed: its vehicle was chosen after the strike");
  if (c.pose > 4 || c.powerStep < 1 || c.powerStep > 5)
    return Refuse(RunCodeRefusal::Malformed, "the run code is malformed: " +
                                                 std::string(c.pose > 4 ? "pose " + std::to_string(c.pose)
                                                                        : "strike power " + std::to_string(c.powerStep)) +
                                                 " does not exist");

  // Content is compared only once the code itself has proved well formed. Both sides are cut to 16
  // bits, as a code carries no more of the version.
  if (c.contentVersion != (limits.contentVersion & RunCode::kVersionMask))
    return Refuse(RunCodeRefusal::WrongVersion, "the run code was made by content version " +
                                                    RunCodeVersionText(c.contentVersion) +
                                                    ", and this game has content version " +
                                                    RunCodeVersionText(limits.contentVersion));
  // Levels count from 0 in a code and from 1 in the message. With a level count of 0, every level
  // is refused.
  if (c.level >= limits.levelCount)
    return Refuse(RunCodeRefusal::NoSuchLevel, "the run code names level " + std::to_string(c.level + 1) +
                                                   ", and this game has " + std::to_string(limits.levelCount) +
                                                   " levels");
  if (c.skin >= limits.skinCount || c.skinSim >= limits.skinSimCount)
    return Refuse(RunCodeRefusal::Malformed,
                  "the run code is malformed: it names " +
                      (c.skin >= limits.skinCount ? "outfit " + std::to_string(c.skin) + " of " + std::to_string(limits.skinCount)
                                                  : "pusher skin " + std::to_string(c.skinSim) + " of " +
                                                        std::to_string(limits.skinSimCount)));
  RunCodeDecoded d;
  d.code = std::move(c);
  return d;
}
