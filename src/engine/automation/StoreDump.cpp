/*
 * Renders the main store as JSON text and writes text to files. StoreDumpText copies the store
 * into a new object, passing keys and string values through EscapeInvalidUtf8, which asks
 * Utf8SequenceAt how many bytes to keep as they are. WriteWholeFile stands apart and reports why a
 * write failed.
 */
#include "engine/automation/StoreDump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/store/Store.h"

namespace engine {
namespace {

// Length of the valid UTF-8 sequence at s[i] (RFC 3629: no overlong forms, no surrogates, nothing
// past U+10FFFF), or 0.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Checked before the later bytes are read: a lead byte E2 with just one byte after it needs
  // three and gives 0.
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return n;
}

nlohmann::json Escaped(const nlohmann::json& v) {
  if (!v.is_string()) return v;
  return EscapeInvalidUtf8(v.get_ref<const std::string&>());
}

}  // namespace

std::string EscapeInvalidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (size_t n = Utf8SequenceAt(s, i)) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(s[i]));
      out += buf;
      // Steps over one byte only, so the next is judged afresh: E2 82 41 becomes \xe2\x82A.
      ++i;
    }
  }
  return out;
}

std::string StoreDumpText(int indent) {
  nlohmann::json all = Store::Main().Dump();
  nlohmann::json out = nlohmann::json::object();
  for (auto it = all.begin(); it != all.end(); ++it) out[EscapeInvalidUtf8(it.key())] = Escaped(it.value());
  // Everything is valid UTF-8 now; the replacing handler is only a last guard against aborting.
  return out.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool WriteWholeFile(const std::string& file, const std::string& text, std::string& why) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The flush comes first in the expression so that it runs even after a short write; buffered
  // data may fail only here.
  ok = std::fflush(f) == 0 && ok;
  if (!ok) why = std::strerror(errno ? errno : EIO);
  // The file is closed in either case, but an earlier reason is kept.
  if (std::fclose(f) != 0 && ok) {
    why = std::strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace engine
