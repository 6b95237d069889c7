// Runs a fuzz target's entry point over files, without libFuzzer (the test build):
//   <target>_replay --valid FILE...     each file must be accepted (the corpus seeds)
//   <target>_replay --invalid FILE...   each file must be refused with the parser's error
//                                       (the regression inputs of faults found so far)
// A crash or an uncaught exception ends the run as it would end the fuzzer.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***);

namespace {
std::string g_rejection;
bool g_rejected = false;
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "--valid") != 0 && std::strcmp(argv[1], "--invalid") != 0)) {
    std::fprintf(stderr, "usage: %s --valid|--invalid FILE...\n", argv[0]);
    return 2;
  }
  const bool wantValid = std::strcmp(argv[1], "--valid") == 0;
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  fb_fuzz_rejected = [](const char* why) {
    g_rejected = true;
    g_rejection = why;
  };
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read\n", argv[i]);
      ++failures;
      continue;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    g_rejected = false;
    g_rejection.clear();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (wantValid && g_rejected) {
      std::fprintf(stderr, "%s: refused: %s\n", argv[i], g_rejection.c_str());
      ++failures;
    } else if (!wantValid && !g_rejected) {
      std::fprintf(stderr, "%s: accepted, but it is a regression input that must be refused\n", argv[i]);
      ++failures;
    } else {
      std::printf("%s: %s\n", argv[i], g_rejected ? g_rejection.c_str() : "ok");
    }
  }
  return failures == 0 ? 0 : 1;
}
