// Feeds arbitrary text to the content loader with every component type of the game registered.
// Any outcome but a template or a ContentError (a crash, a hang, another exception) is a bug.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "FuzzTarget.h"
#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"

extern "C" {
void (*fb_fuzz_rejected)(const char*) = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetQuiet(true);
  // FB_FUZZ_WRITE_DICT=file: write a libFuzzer dictionary of the registered type and field names
  // (scripts/fuzz.sh adds it to fuzz/dict/content.dict).
  if (const char* dict = std::getenv("FB_FUZZ_WRITE_DICT")) {
    std::set<std::string> words;
    for (const engine::ComponentType* t : engine::Registry::Get().All()) {
      words.insert(t->name);
      for (const auto& f : t->fields) words.insert(f.name);
    }
    std::ofstream out(dict);
    for (const auto& w : words) out << "\"" << w << "\"\n";
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    auto t = engine::Content::Parse(text, "fuzz.json");
    // Build it for real once: activation runs Awake/OnEnable of every component.
    if (engine::GameObject* go = engine::Content::Instantiate(*t)) engine::Object::DestroyImmediate(go);
  } catch (const engine::ContentError& e) {
    FuzzRejected(e.what());
  }
  engine::Engine::Get().Reset();
  return 0;
}
