#pragma once
// Shared by the fuzz targets and their replay driver (replay_main.cpp). A target calls
// FuzzRejected when its parser refuses an input with the proper error; the replay driver sets
// the hook to tell the corpus seeds (which must load) from the regression inputs (which must be
// refused). Anything else a target meets (a crash, another exception, a hang) is a bug.
#include <string>

extern "C" {
extern void (*fb_fuzz_rejected)(const char* why);
}

inline void FuzzRejected(const std::string& why) {
  if (fb_fuzz_rejected) fb_fuzz_rejected(why.c_str());
}
