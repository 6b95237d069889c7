#pragma once
// A small world for the hazards on the game tests' fixture: a camera looking at the origin (20
// units high) and helpers that make body parts, Tags::Box volumes and bodies.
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

#include "GameFixture.h"

class HazardTest : public SoundRecordingTest {
 protected:
  // Frames of one physics step (0.02 s): the hazards' per-step rules read frame by frame.
  static constexpr double kStep = 0.02;

  void SetUp() override {
    using namespace engine;
    SoundRecordingTest::SetUp();
    if (HasFatalFailure()) return;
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
  // A static trigger tagged Tags::Box.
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
};
