#include "game/screens/BootJump.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"

using namespace engine;

void BootJump::Start() {
  // The object outlives the switch so that the task doing it is not torn down mid-way.
  Object::DontDestroyOnLoad(gameObject());
  StartTask(Jump());
}

Task BootJump::Jump() {
  co_await EndOfFrame();
  try {
    SceneManager::LoadScene(sceneIndex);
  } catch (const ContentError& e) {
    Log::Error(e.what());
  }
  Object::Destroy(gameObject());
}

FB_REGISTER_COMPONENT(BootJump) { t.Field("sceneIndex", &BootJump::sceneIndex); }
