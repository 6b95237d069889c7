#pragma once
// The bytes of one stored value: the typed value itself, the record that is sealed in the
// obscured store, and the row form of the plain store.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine::storage {

enum Tag : uint8_t { kTagInt = 1, kTagFloat = 2, kTagText = 3 };

struct Value {
  uint8_t tag = 0;
  int32_t i = 0;
  float f = 0;
  std::string s;
};

// Little-endian integers.
void PutU32(std::vector<unsigned char>& out, uint32_t v);
uint32_t GetU32(const unsigned char* p);
uint64_t GetU64(const unsigned char* p);

// The record sealed in the obscured store: tag(1) | payload length(4, LE) | payload | key name.
// The key name travels inside so that a dump can list names.
void EncodeRecord(std::vector<unsigned char>& out, std::string_view key, const Value& v);
// `key` points into p.
bool DecodeRecord(const unsigned char* p, size_t n, Value& v, std::string_view& key);

// The plain store's value bytes: tag | payload (int / float bits, 4 bytes LE; text bytes).
void EncodePlain(std::string& out, const Value& v);
bool DecodePlain(std::string_view in, Value& v);

nlohmann::json ToJson(const Value& v);

// A name in a log line: 'name'.
std::string Quote(std::string_view s);

}  // namespace engine::storage
