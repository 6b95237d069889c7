#pragma once
// A small world for the hazards: a fresh engine, store and silent audio, a camera looking at the
// origin (20 units high) and helpers that make body parts, "BOX" volumes and bodies.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "game/flow/BadLogic.h"
#include "game/flow/PhysicsNames.h"
#include "game/presentation/CameraControl.h"

class HazardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    using namespace engine;
    Engine::Get().Reset();
    Log::SetQuiet(true);
    Content::SetRoot(FB_CONTENT_DIR);
    std::string tmpl = (fs::temp_directory_path() / "fb-hazards-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    _dir = tmpl;
    ASSERT_TRUE(Store::OpenAll(_dir.string()));
    AudioSettings s;
    s.headless = true;
    s.soundDir = std::string(FB_CONTENT_DIR) + "/sounds";
    Audio::Init(s);
    BadLogic::UnPauseGame();
    auto* start = GameObject::Create("CamStart");
    start->transform.SetPosition({0, 0, -10});
    auto* camGo = GameObject::Create("Cam");
    camGo->SetActive(false);
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographicSize = 10;
    cc = camGo->AddComponent<CameraControl>();
    cc->cameraMain = cam->ref<Camera>();
    cc->posStart = Ref<Transform>(&start->transform, start->aliveToken());
    cc->sizeOr = 10;
    camGo->SetActive(true);
    _listener = EventLog::AddListener([this](std::string_view type, const EventField* f, size_t n, std::string_view) {
      if (type != "sound") return;
      for (size_t i = 0; i < n; ++i)
        if (f[i].key == "name") sounds.emplace_back(f[i].s);
    });
  }
  void TearDown() override {
    using namespace engine;
    EventLog::RemoveListener(_listener);
    Engine::Get().Reset();
    Audio::StopAll();
    Store::CloseAll();
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
    BadLogic::UnPauseGame();
    Log::SetQuiet(false);
  }
  static void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().RunFrame(1.0 / 50);
  }
  // A dynamic ball on the body-part layer, without gravity unless asked.
  static engine::Rigidbody* Part(engine::Vec3 at, float radius = 0.4f, bool gravity = false) {
    using namespace engine;
    auto* g = GameObject::Create("Part");
    g->layer = Layers::RagdollPart;
    g->transform.SetPosition(at);
    auto* c = g->AddComponent<SphereCollider>();
    c->radius = radius;
    auto* b = g->AddComponent<Rigidbody>();
    b->useGravity = gravity;
    return b;
  }
  // A static trigger tagged "BOX".
  static engine::GameObject* Box(engine::Vec3 at, engine::Vec3 size) {
    using namespace engine;
    auto* g = GameObject::Create("Box");
    g->tag = Tags::Box;
    g->layer = Layers::IgnoreRaycast;
    g->transform.SetPosition(at);
    auto* c = g->AddComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = true;
    return g;
  }
  // A body held at its centre by a hinge to the world (a saw or a fan), built inactive so that
  // the caller can add its hazard before it wakes.
  static engine::GameObject* Spinner(const char* name, engine::Vec3 at, float radius) {
    using namespace engine;
    auto* g = GameObject::Create(name);
    g->SetActive(false);
    g->transform.SetPosition(at);
    auto* c = g->AddComponent<SphereCollider>();
    c->radius = radius;
    auto* b = g->AddComponent<Rigidbody>();
    b->mass = 20;
    g->AddComponent<HingeJoint>();
    return g;
  }
  static engine::AudioSource* Loop(engine::GameObject* g, const char* clip) {
    auto* a = g->AddComponent<engine::AudioSource>();
    a->clip = engine::Audio::GetClip(clip);
    a->loop = true;
    a->playOnAwake = false;
    return a;
  }

  CameraControl* cc = nullptr;
  std::vector<std::string> sounds;
  std::filesystem::path _dir;
  int _listener = 0;
};
