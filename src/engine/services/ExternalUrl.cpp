#include "engine/services/ExternalUrl.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include <cstring>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/services/Services.h"
#include "engine/services/WebRequest.h"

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
#if defined(__EMSCRIPTEN__)
  // In the browser: a new tab (a phone's browser may hand it to the store app).
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, address.c_str());
#else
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
#endif
  return true;
}

}  // namespace engine
