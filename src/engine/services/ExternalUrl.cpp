#include "engine/services/ExternalUrl.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/services/Services.h"
#include "engine/services/WebRequest.h"

extern char** environ;

namespace engine {
namespace {
std::mutex g_mutex;
std::string g_opener = "xdg-open";
}  // namespace

void SetUrlOpener(std::string program) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_opener = std::move(program);
}

bool OpenURL(std::string_view url) {
  if (!IsWebAddress(url)) {
    Log::Warning("OpenURL: refused an address that is not a plain http or https address");
    return false;
  }
  std::string address(url);
  if (Services::headless()) {
    Log::Info("OpenURL: would open " + address);
    return true;
  }
  std::string program;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    program = g_opener;
  }
  // argv: the opener and the address as one argument; no shell reads it.
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Warning("OpenURL: cannot start " + program + ": " + std::strerror(rc));
    return false;
  }
  // Reaped in the background so that no zombie is left.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace engine
