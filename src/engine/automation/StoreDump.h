#pragma once
// The store as JSON text, for --store-dump and the script's dump-store: one object, key to value.
// Text that is not valid UTF-8 (a value or key set from outside the game) cannot go into JSON as
// it is: each byte that is not part of a valid UTF-8 sequence is written as the four characters
// \xHH (a backslash, x, two lower-case hex digits). Everything else prints as stored.
#include <string>
#include <string_view>

namespace engine {

std::string StoreDumpText(int indent = -1);
// s with each byte outside a valid UTF-8 sequence as \xHH (s itself when it is valid).
std::string EscapeInvalidUtf8(std::string_view s);
// Writes text as the whole file; false with the reason when it did not all reach the file.
bool WriteWholeFile(const std::string& file, const std::string& text, std::string& why);

}  // namespace engine
