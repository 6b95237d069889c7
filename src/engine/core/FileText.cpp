#include "engine/core/FileText.h"

#include <cstdio>
#include <memory>

namespace engine {

bool ReadFileText(const std::filesystem::path& file, std::string& text) {
  text.clear();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!f) return false;
  // The size is a hint only: the loop reads to the end whatever the file turns out to hold.
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  size_t block = ec || size == 0 ? 64 * 1024 : static_cast<size_t>(size) + 1;
  size_t used = 0;
  for (;;) {
    text.resize(used + block);
    size_t got = std::fread(text.data() + used, 1, block, f.get());
    used += got;
    if (got < block) break;
    block = 64 * 1024;
  }
  text.resize(used);
  return !std::ferror(f.get());
}

}  // namespace engine
