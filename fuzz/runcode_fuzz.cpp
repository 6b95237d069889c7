// Feeds arbitrary text to the run-code decoder: it must decode it or refuse it with a message,
// and a code it decodes must write back to a code that decodes to the same attempt.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzTarget.h"
#include "game/flow/RunCode.h"

extern "C" {
void (*fb_fuzz_rejected)(const char*) = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fixed limits, so that the corpus seeds (written for them) stay valid codes.
  RunCodeLimits limits;
  limits.contentVersion = 0x3A9F;
  limits.levelCount = 30;
  limits.skinCount = 1;
  limits.skinSimCount = 7;
  std::string text(reinterpret_cast<const char*>(data), size);
  RunCodeDecoded d = DecodeRunCode(text, limits);
  if (!d.ok()) {
    if (d.message.empty()) std::abort();
    FuzzRejected(d.message);
    return 0;
  }
  std::string again = EncodeRunCode(d.code);
  if (again.empty() || again.size() > 40) std::abort();
  RunCodeDecoded d2 = DecodeRunCode(again, limits);
  if (!d2.ok() || !(d2.code == d.code)) std::abort();
  return 0;
}
