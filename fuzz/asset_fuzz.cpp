// Feeds arbitrary text to the two other content parsers, as an animation controller (with inline
// clips) and as a sound recipe. Each must accept it or refuse it with its error (ContentError, or
// the recipe parser's false and message); a crash, a hang or another exception is a bug.
#include <cstdint>
#include <string>

#include "FuzzTarget.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/Synth.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"

extern "C" {
void (*fb_fuzz_rejected)(const char*) = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  bool accepted = false;
  try {
    (void)engine::AnimatorController::Parse(text, "fuzz.controller.json");
    accepted = true;
  } catch (const engine::ContentError& e) {
    why = e.what();
  }
  engine::synth::Recipe recipe;
  std::string error;
  // Named instruments resolve against the shipped sounds (FB_CONTENT_DIR).
  if (engine::synth::ParseRecipe("fuzz.json", text, recipe, error, (engine::Content::Root() / "sounds").string()))
    accepted = true;
  else
    why += "\n" + error;
  if (!accepted) FuzzRejected(why);
  return 0;
}
