#pragma once
// Small helpers shared by the store tests: a temporary save directory and a log capture.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace storetest {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "fb-store-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    _path = tmpl;
  }
  ~TempDir() {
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

// What is at `p`, without following a link or opening a FIFO: "file <size> <hash of the bytes>",
// "fifo", "link <target>", "dir", "other", or "missing".
inline std::string Describe(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return "missing";
  if (S_ISREG(st.st_mode)) {
    const std::string bytes = ReadFile(p);
    return "file " + std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes));
  }
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISDIR(st.st_mode)) return "dir";
  if (S_ISLNK(st.st_mode)) return "link " + fs::read_symlink(p).string();
  return "other";
}

// Every entry under dir (not following links) and what it holds.
inline std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out[fs::relative(e.path(), dir).string()] = Describe(e.path());
  return out;
}

// Runs fn in a child process; returns its result (the exit code), or 128 + the signal that ended it.
template <class Fn>
int InChild(Fn fn) {
  pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace storetest
