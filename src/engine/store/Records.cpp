/*
 * Turns typed values into bytes and back in two layouts: a length-prefixed record that ends with
 * its key name, and a bare tag plus payload. Both carry a number as its 32 raw bits, picked and
 * restored by tag. The decoders check sizes before reading the payload; on false, the tag may
 * already be overwritten.
 */
#include "engine/store/Records.h"

#include <cstring>
#include <nlohmann/json.hpp>

namespace engine::storage {

void PutU32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint32_t GetU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t GetU64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

namespace {

uint32_t NumberBits(const Value& v) {
  uint32_t bits;
  if (v.tag == kTagInt) {
    bits = static_cast<uint32_t>(v.i);
  } else {
    // Copies the bit pattern rather than converting, so 1.0f gives 0x3F800000 and comes back
    // exact.
    std::memcpy(&bits, &v.f, 4);
  }
  return bits;
}

// The tag must be set first: it selects the field that receives the bits.
void SetNumber(Value& v, uint32_t bits) {
  if (v.tag == kTagInt) {
    v.i = static_cast<int32_t>(bits);
  } else {
    std::memcpy(&v.f, &bits, 4);
  }
}

}  // namespace

void EncodeRecord(std::vector<unsigned char>& out, std::string_view key, const Value& v) {
  out.clear();
  out.push_back(v.tag);
  if (v.tag == kTagText) {
    PutU32(out, static_cast<uint32_t>(v.s.size()));
    out.insert(out.end(), v.s.begin(), v.s.end());
  } else {
    PutU32(out, 4);
    PutU32(out, NumberBits(v));
  }
  // The key needs no length, being whatever follows the payload: int 1 under "hp" takes 1 + 4 + 4
  // + 2 = 11 bytes.
  out.insert(out.end(), key.begin(), key.end());
}

bool DecodeRecord(const unsigned char* p, size_t n, Value& v, std::string_view& key) {
  if (n < 5) return false;
  v.tag = p[0];
  uint32_t len = GetU32(p + 1);
  // n is at least 5 here, so the subtraction cannot wrap.
  if (len > n - 5) return false;
  const unsigned char* payload = p + 5;
  switch (v.tag) {
    case kTagInt:
    case kTagFloat:
      if (len != 4) return false;
      SetNumber(v, GetU32(payload));
      break;
    case kTagText:
      v.s.assign(reinterpret_cast<const char*>(payload), len);
      break;
    default:
      return false;
  }
  key = std::string_view(reinterpret_cast<const char*>(payload + len), n - 5 - len);
  return true;
}

void EncodePlain(std::string& out, const Value& v) {
  out.clear();
  out.push_back(static_cast<char>(v.tag));
  if (v.tag == kTagText) {
    out.append(v.s);
  } else {
    const uint32_t bits = NumberBits(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
  }
}

bool DecodePlain(std::string_view in, Value& v) {
  if (in.empty()) return false;
  v.tag = static_cast<uint8_t>(in[0]);
  if (v.tag == kTagText) {
    // A lone tag byte is valid and decodes as empty text.
    v.s.assign(in.substr(1));
    return true;
  }
  if ((v.tag != kTagInt && v.tag != kTagFloat) || in.size() != 5) return false;
  SetNumber(v, GetU32(reinterpret_cast<const unsigned char*>(in.data()) + 1));
  return true;
}

nlohmann::json ToJson(const Value& v) {
  switch (v.tag) {
    case kTagInt:
      return v.i;
    case kTagFloat:
      return v.f;
    default:
      return v.s;
  }
}

std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace engine::storage
