/*
 * Gives physics tests a clean engine, short builders for box and ball objects, and a component
 * that records contact callbacks. Engine and settings of both physics worlds are shared by the
 * whole process, so they are reset around each test. A test builds its objects, adds a log to one
 * of them, advances time with Steps and then reads the counters.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"

// A fresh engine and physics settings per test; one fixed step per frame.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { Fresh(); }
  static void Fresh() {
    engine::Engine::Get().Reset();
    engine::Physics::ResetSettings();
    engine::Physics2D::ResetSettings();
  }
  // Simulated time is n * 0.02 s, so Steps(50) plays one second.
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().RunFrame(0.02);
  }

  // A box object; with a body when `body` is true.
  static engine::GameObject* Box(const char* name, engine::Vec2 pos, engine::Vec2 size, bool body, int layer = 0,
                                 engine::Transform* parent = nullptr) {
    auto* go = engine::GameObject::Create(name, parent);
    go->transform.SetPosition(engine::Vec3(pos));
    go->layer = layer;
    auto* c = go->AddComponent<engine::BoxCollider>();
    c->size = engine::Vec3(size.x, size.y, 1);
    // Without a body the object is only a collider that stays where it was put, which is how
    // ground is made.
    if (body) go->AddComponent<engine::Rigidbody>();
    return go;
  }
  static engine::GameObject* Ball(const char* name, engine::Vec2 pos, float radius, bool body, int layer = 0) {
    auto* go = engine::GameObject::Create(name);
    go->transform.SetPosition(engine::Vec3(pos));
    go->layer = layer;
    go->AddComponent<engine::SphereCollider>()->radius = radius;
    if (body) go->AddComponent<engine::Rigidbody>();
    return go;
  }
  // Null for an object built with `body` false.
  static engine::Rigidbody* Rb(engine::GameObject* go) { return go->GetComponent<engine::Rigidbody>(); }
};

// Counts what the physics callbacks tell an object.
struct ContactLog : engine::Component {
  int enter = 0, stay = 0, exit = 0;
  int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
  int jointBreaks = 0;
  float breakValue = 0;
  engine::Vec3 enterRelative, stayRelative;
  engine::ContactList enterContacts;
  // Set by collision and trigger enters alike, while lastOtherObject is set by collision enters
  // only; after a trigger the two can belong to different objects.
  engine::Collider* lastOther = nullptr;
  engine::GameObject* lastOtherObject = nullptr;
  // Holds collision events only, in the order they came; triggers are counted but leave no entry
  // here.
  std::vector<std::string> order;
  void OnCollisionEnter(const engine::Collision& c) override {
    ++enter;
    enterRelative = c.relativeVelocity;
    enterContacts = c.contacts;
    lastOther = c.collider;
    lastOtherObject = c.gameObject;
    order.push_back("enter");
  }
  void OnCollisionStay(const engine::Collision& c) override {
    ++stay;
    stayRelative = c.relativeVelocity;
    order.push_back("stay");
  }
  void OnCollisionExit(const engine::Collision&) override {
    ++exit;
    order.push_back("exit");
  }
  void OnTriggerEnter(engine::Collider& other) override {
    ++triggerEnter;
    lastOther = &other;
  }
  void OnTriggerStay(engine::Collider&) override { ++triggerStay; }
  void OnTriggerExit(engine::Collider&) override { ++triggerExit; }
  void OnJointBreak(float f) override {
    ++jointBreaks;
    breakValue = f;
  }
  unsigned frameCalls() const override { return 0; }
};
