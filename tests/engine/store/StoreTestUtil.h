/*
 * Ties scratch files and log hooks to the lifetime of objects, so a test that ends early still
 * cleans up after itself. The file functions work on whole files in binary mode, which lets tests
 * compare and damage exact bytes.
 */
#pragma once
// Small helpers shared by the store tests: a temporary save directory and a log capture.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace storetest {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "fb-store-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string, and the final
    // path is known only after the call.
    if (!mkdtemp(tmpl.data())) std::abort();
    _path = tmpl;
  }
  ~TempDir() {
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(_path, ec);
  }
  const fs::path& path() const { return _path; }

 private:
  fs::path _path;
};

// Collects warnings and errors while alive; keeps stderr quiet.
class LogCapture {
 public:
  LogCapture() {
    engine::Log::SetQuiet(true);
    // The sink holds `this`, so the object must stay in place until the destructor removes the
    // sink.
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      if (level != engine::LogLevel::Info) lines.emplace_back(line);
    });
  }
  ~LogCapture() {
    engine::Log::SetSink(nullptr);
    engine::Log::SetQuiet(false);
  }
  bool Contains(std::string_view part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files in dir whose name starts with prefix.
inline std::vector<fs::path> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
  return out;
}

}  // namespace storetest
