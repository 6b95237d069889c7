#pragma once
// Base of a scene component of which exactly one must exist. Instance finds it in the loaded
// scene or creates it on an object that survives scene loads. Once the instance has been
// destroyed (the app is quitting), Instance returns null.
#include <mutex>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/flow/TypeName.h"

template <class T>
class Singleton : public engine::Component {
 public:
  static T* Instance() {
    if (applicationIsQuitting) {
      engine::Log::Warning("[Singleton] Instance '" + TypeName<T>() +
                           "' already destroyed on application quit. Won't create again - returning null.");
      return nullptr;
    }
    std::lock_guard<std::mutex> guard(_lock);
    if (_instance && !_instance->IsDestroyed()) return _instance;
    _instance = engine::Object::FindObjectOfType<T>();
    if (engine::Object::FindObjectsOfType<T>().size() > 1) {
      engine::Log::Error(
          "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the "
          "scene might fix it.");
      return _instance;
    }
    if (!_instance) {
      engine::GameObject* singleton = engine::GameObject::Create("(singleton) " + TypeName<T>());
      _instance = singleton->AddComponent<T>();
      engine::Object::DontDestroyOnLoad(singleton);
      engine::Log::Info("[Singleton] An instance of " + TypeName<T>() + " is needed in the scene, so '" +
                        singleton->name + "' was created with DontDestroyOnLoad.");
    } else {
      engine::Log::Info("[Singleton] Using instance already created: " + _instance->gameObject()->name);
    }
    return _instance;
  }

  void OnDestroy() override {
    applicationIsQuitting = true;
    if (_instance == this) _instance = nullptr;
  }

  // Back to the process-start state (tests only).
  static void ResetForTests() {
    _instance = nullptr;
    applicationIsQuitting = false;
  }

  static inline bool applicationIsQuitting = false;

 private:
  static inline T* _instance = nullptr;
  static inline std::mutex _lock;
};
