#pragma once
// A whole file's bytes as one string, read in large blocks. (Streaming a file through an
// ostringstream goes a character at a time through the stream buffer, which the browser build
// pays for heavily: content, art and sound recipes are read this way at start-up.)
#include <filesystem>
#include <string>

namespace engine {

// False when the file cannot be opened or a read fails (errno tells why); text then holds what was
// read before the failure.
bool ReadFileText(const std::filesystem::path& file, std::string& text);

}  // namespace engine
