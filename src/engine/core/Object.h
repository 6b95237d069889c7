#pragma once
// Scene objects, their transforms and components, with the lifecycle the game relies on:
// Awake (first activation), OnEnable, Start (once, before the first Update), FixedUpdate /
// Update / LateUpdate every frame, OnDisable, OnDestroy. Destroy takes effect at the end of the
// frame; deactivating an object stops its components' timed tasks.
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"

namespace engine {

class GameObject;
class Component;
struct ComponentType;
// Defined by the physics module; the callbacks below take them by reference.
class Collision;
class Collider;
class Collision2D;
class Collider2D;

class Transform {
 public:
  explicit Transform(GameObject* owner) : _go(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* gameObject() const { return _go; }

  Vec3 localPosition() const { return _localPos; }
  Quat localRotation() const { return _localRot; }
  Vec3 localScale() const { return _localScale; }
  Vec3 localEulerAngles() const { return _localRot.eulerAngles(); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  Vec3 lossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
  void SetPositionAndRotation(Vec3 p, Quat q);
  void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }
  // Rotates about the object's own axes by Euler degrees.
  void Rotate(Vec3 eulerDelta) { SetLocalRotation(_localRot * Quat::Euler(eulerDelta)); }

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 localDir) const { return rotation() * localDir; }
  Vec3 InverseTransformDirection(Vec3 worldDir) const { return rotation().inverse() * worldDir; }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  Vec3 forward() const { return rotation() * Vec3::forward(); }

  Transform* parent() const;
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const;
  Transform* GetChild(int index) const;
  // "A/B/C" below this transform; ".." steps up. Inactive objects are found too.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  bool IsChildOf(const Transform* other) const;

  // Bumped whenever this transform's world pose may have changed (its own or an ancestor's
  // change); lets systems skip unchanged objects.
  uint32_t worldVersion() const;

 private:
  friend class GameObject;
  void MarkDirty();
  void UpdateWorld() const;

  GameObject* _go;
  Vec3 _localPos{};
  Quat _localRot{};
  Vec3 _localScale{1, 1, 1};
  mutable Vec3 _worldPos{};
  mutable Quat _worldRot{};
  mutable Vec3 _worldScale{1, 1, 1};
  mutable bool _dirty = true;
  mutable uint32_t _version = 1;
};

class GameObject {
 public:
  // Creates an empty active object under parent, or at the scene root.
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  Transform transform{this};

  bool activeSelf() const { return _activeSelf; }
  bool activeInHierarchy() const;
  void SetActive(bool value);
  bool CompareTag(std::string_view t) const { return tag == t; }
  bool IsDestroyed() const { return _destroyed; }
  bool IsDestroyPending() const { return _destroyPending; }
  // Whether the object lives in the list of objects that survive scene loads.
  bool IsPersistent() const;

  Component* AddComponent(std::unique_ptr<Component> c);
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsComponentGone(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsComponentGone(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const;

  // Components in the order they were added; iterate by index (handlers may add more).
  size_t componentCount() const { return _components.size(); }
  Component* componentAt(size_t i) const { return _components[i].get(); }

  Ref<GameObject> ref() { return Ref<GameObject>(this, _alive); }
  const AliveTokenPtr& aliveToken() const { return _alive; }
  // "Root/Child/Grand".
  std::string Path() const;

  // Internal: children storage, owned here; Transform exposes them.
  size_t childCount() const { return _children.size(); }
  GameObject* childAt(size_t i) const { return _children[i].get(); }
  GameObject* parentObject() const { return _parent; }
  // Room for `extra` more children than it has, for objects that effects get parented to in play
  // (parenting then allocates nothing).
  void ReserveChildren(size_t extra) { _children.reserve(_children.size() + extra); }

  // Internal, for the content builder: objects are built inactive and activated at the end.
  bool _pendingActive = true;
  void _activeSelfForBuild(bool v) { _activeSelf = v; }
  void _finishBuild() { SetActive(_pendingActive); }

 private:
  friend class Transform;
  friend class Component;
  friend class Scene;
  friend class Object;
  explicit GameObject(std::string n) : name(std::move(n)) {}
  static bool IsComponentGone(const Component* c);
  void PropagateActivation(bool active);
  void Activate();
  void Deactivate();

  bool _activeSelf = true;
  bool _destroyed = false;
  bool _destroyPending = false;
  bool _persistent = false;
  GameObject* _parent = nullptr;
  std::vector<std::unique_ptr<GameObject>> _children;
  std::vector<std::unique_ptr<Component>> _components;
  AliveTokenPtr _alive = std::make_shared<AliveToken>();
};

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject* gameObject() const { return _go; }
  Transform& transform() const { return _go->transform; }
  const std::string& name() const { return _go->name; }
  bool enabled() const { return _enabled; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const { return _enabled && _go && _go->activeInHierarchy() && !_destroyed; }
  bool IsDestroyed() const { return _destroyed; }
  const ComponentType* type() const { return _type; }

  template <class T>
  T* GetComponent() const { return _go->GetComponent<T>(); }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return _go->GetComponentInChildren<T>(includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const { return _go->GetComponentInParent<T>(); }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    return _go->GetComponentsInChildren<T>(includeInactive);
  }

  template <class T = Component>
  Ref<T> ref() {
    return Ref<T>(static_cast<T*>(this), _alive);
  }
  const AliveTokenPtr& aliveToken() const { return _alive; }

  // Timed tasks: the body runs at once up to its first wait; then it resumes at the frame's
  // task point. Cancelled by StopAllTasks, by the object's deactivation and by destruction.
  TaskHandle StartTask(Task task);
  void StopTask(TaskHandle handle);
  void StopAllTasks();
  int liveTaskCount() const { return _taskCount; }

  // Lifecycle.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Physics callbacks, after each step.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D&) {}
  virtual void OnJointBreak(float /*breakForce*/) {}
  virtual void OnParticleSystemStopped() {}

  // Which callbacks a component wants per frame; components that override none of the per-frame
  // methods can say so to stay off the frame lists.
  enum FrameCalls : unsigned { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kAll = 7 };
  virtual unsigned frameCalls() const { return kAll; }

 private:
  friend class GameObject;
  friend class Scene;
  friend class Object;
  friend class TaskScheduler;
  friend class Registry;

  GameObject* _go = nullptr;
  const ComponentType* _type = nullptr;
  bool _enabled = true;
  bool _awoken = false;
  bool _enableCalled = false;
  bool _started = false;
  bool _destroyed = false;
  bool _destroyPending = false;
  bool _startQueued = false;
  int _liveIndex = -1;
  int _taskCount = 0;
  struct TaskRecord* _taskHead = nullptr;
  AliveTokenPtr _alive = std::make_shared<AliveToken>();
};

// Object-level operations.
class Object {
 public:
  // Deferred to the end of the frame (or after `delay` game seconds).
  static void Destroy(GameObject* go, float delay = 0);
  static void Destroy(Component* c);
  // At once; for scene teardown and tests. Not from inside the object's own callbacks.
  static void DestroyImmediate(GameObject* go);
  static void DontDestroyOnLoad(GameObject* go);

  template <class T>
  static T* FindObjectOfType(bool includeInactive = false);
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false);
  static GameObject* Find(std::string_view path);  // "Root/Child" among active scene objects

  // Visits every object (scene and persistent), pre-order. Return false from fn to stop.
  template <class Fn>
  static void ForEachObject(Fn&& fn, bool includeInactive);
};

}  // namespace engine

#include "engine/core/Scene.h"

namespace engine {

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto& ch : _children) {
    if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (auto& c : _components)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !IsComponentGone(c.get())) out.push_back(t);
  for (auto& ch : _children) ch->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* g = this; g; g = g->_parent) {
    if (auto* t = g->GetComponent<T>()) return t;
  }
  return nullptr;
}

template <class Fn>
void Object::ForEachObject(Fn&& fn, bool includeInactive) {
  Scene::Current().ForEachObject(fn, includeInactive);
}

template <class T>
T* Object::FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  ForEachObject(
      [&](GameObject* g) {
        if (g->IsDestroyed()) return true;
        if (auto* t = g->GetComponent<T>()) {
          found = t;
          return false;
        }
        return true;
      },
      includeInactive);
  return found;
}

template <class T>
std::vector<T*> Object::FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  ForEachObject(
      [&](GameObject* g) {
        if (g->IsDestroyed()) return true;
        for (auto* t : g->GetComponents<T>()) out.push_back(t);
        return true;
      },
      includeInactive);
  return out;
}

}  // namespace engine
