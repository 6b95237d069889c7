// Feeds arbitrary text to the automation script parser: it must accept it or throw ScriptError.
#include <cstdint>
#include <string>

#include "FuzzTarget.h"
#include "engine/automation/Script.h"

extern "C" {
void (*fb_fuzz_rejected)(const char*) = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    auto cmds = engine::ParseScript(text);
    (void)cmds;
  } catch (const engine::ScriptError& e) {
    FuzzRejected(e.what());
  }
  return 0;
}
