#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// ---------------------------------------------------------------- Transform

void Transform::MarkDirty() {
  if (_dirty) {
    // Children can only be clean if they were read after this one; walk them anyway.
  }
  _dirty = true;
  ++_version;
  for (auto& ch : _go->_children) ch->transform.MarkDirty();
}

void Transform::UpdateWorld() const {
  if (!_dirty) return;
  GameObject* p = _go->_parent;
  if (!p) {
    _worldPos = _localPos;
    _worldRot = _localRot;
    _worldScale = _localScale;
  } else {
    const Transform& pt = p->transform;
    pt.UpdateWorld();
    _worldPos = pt._worldPos + pt._worldRot * Vec3::Scale(pt._worldScale, _localPos);
    _worldRot = pt._worldRot * _localRot;
    _worldScale = Vec3::Scale(pt._worldScale, _localScale);
  }
  _dirty = false;
}

uint32_t Transform::worldVersion() const {
  uint32_t v = _version;
  for (GameObject* p = _go->_parent; p; p = p->_parent) v += p->transform._version;
  return v;
}

void Transform::SetLocalPosition(Vec3 p) {
  _localPos = p;
  MarkDirty();
}
void Transform::SetLocalRotation(Quat q) {
  _localRot = q.normalized();
  MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
  _localScale = s;
  MarkDirty();
}

Vec3 Transform::position() const {
  UpdateWorld();
  return _worldPos;
}
Quat Transform::rotation() const {
  UpdateWorld();
  return _worldRot;
}
Vec3 Transform::lossyScale() const {
  UpdateWorld();
  return _worldScale;
}

static Vec3 SafeDiv(Vec3 a, Vec3 s) {
  auto d = [](float v, float by) { return std::fabs(by) < 1e-8f ? 0.f : v / by; };
  return {d(a.x, s.x), d(a.y, s.y), d(a.z, s.z)};
}

void Transform::SetPosition(Vec3 p) {
  GameObject* par = _go->_parent;
  if (!par) {
    _localPos = p;
  } else {
    const Transform& pt = par->transform;
    pt.UpdateWorld();
    _localPos = SafeDiv(pt._worldRot.inverse() * (p - pt._worldPos), pt._worldScale);
  }
  MarkDirty();
}

void Transform::SetRotation(Quat q) {
  GameObject* par = _go->_parent;
  if (!par) {
    _localRot = q.normalized();
  } else {
    _localRot = (par->transform.rotation().inverse() * q).normalized();
  }
  MarkDirty();
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  UpdateWorld();
  return _worldPos + _worldRot * Vec3::Scale(_worldScale, local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  UpdateWorld();
  return SafeDiv(_worldRot.inverse() * (world - _worldPos), _worldScale);
}

Transform* Transform::parent() const { return _go->_parent ? &_go->_parent->transform : nullptr; }

int Transform::childCount() const { return static_cast<int>(_go->_children.size()); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &_go->_children[static_cast<size_t>(index)]->transform;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      cur = cur->parent();
      continue;
    }
    const Transform* next = nullptr;
    for (auto& ch : cur->_go->_children) {
      if (ch->name == part && !ch->_destroyed) {
        next = &ch->transform;
        break;
      }
    }
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  GameObject* p = _go->_parent;
  if (!p) return Scene::Current().rootIndexOf(_go);
  for (size_t i = 0; i < p->_children.size(); ++i)
    if (p->_children[i].get() == _go) return static_cast<int>(i);
  return -1;
}

void Transform::SetSiblingIndex(int index) {
  GameObject* p = _go->_parent;
  if (!p) {
    Scene::Current().MoveRoot(_go, index);
    return;
  }
  auto& v = p->_children;
  auto it = std::find_if(v.begin(), v.end(), [&](auto& u) { return u.get() == _go; });
  if (it == v.end()) return;
  auto self = std::move(*it);
  v.erase(it);
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, std::move(self));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* np = newParent ? newParent->_go : nullptr;
  if (np == _go->_parent) return;
  if (np && newParent->IsChildOf(this)) {
    Log::Error("Transform.SetParent: cannot parent '" + _go->name + "' under its own descendant");
    return;
  }
  bool wasActive = _go->activeInHierarchy();
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();

  std::unique_ptr<GameObject> self;
  if (GameObject* op = _go->_parent) {
    auto& v = op->_children;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& u) { return u.get() == _go; });
    self = std::move(*it);
    v.erase(it);
  } else {
    self = Scene::Current().TakeRoot(_go);
  }
  if (!self) return;
  _go->_parent = np;
  if (np) {
    np->_children.push_back(std::move(self));
  } else {
    Scene::Current().AddRoot(std::move(self), false);
  }
  if (worldPositionStays) {
    if (!np) {
      _localPos = wp;
      _localRot = wr;
      _localScale = ws;
    } else {
      np->transform.UpdateWorld();
      const Transform& pt = np->transform;
      _localPos = SafeDiv(pt._worldRot.inverse() * (wp - pt._worldPos), pt._worldScale);
      _localRot = (pt._worldRot.inverse() * wr).normalized();
      _localScale = SafeDiv(ws, pt._worldScale);
    }
  }
  MarkDirty();
  bool nowActive = _go->activeInHierarchy();
  if (wasActive != nowActive && _go->_activeSelf) _go->PropagateActivation(nowActive);
}

// ---------------------------------------------------------------- GameObject

GameObject* GameObject::Create(std::string name, Transform* parent) {
  std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
  GameObject* raw = go.get();
  if (parent) {
    raw->_parent = parent->_go;
    parent->_go->_children.push_back(std::move(go));
  } else {
    Scene::Current().AddRoot(std::move(go), false);
  }
  raw->transform.MarkDirty();
  return raw;
}

GameObject::~GameObject() { _alive->alive = false; }

bool GameObject::activeInHierarchy() const {
  for (const GameObject* g = this; g; g = g->_parent)
    if (!g->_activeSelf) return false;
  return !_destroyed;
}

bool GameObject::IsPersistent() const {
  const GameObject* root = this;
  while (root->_parent) root = root->_parent;
  return root->_persistent;
}

bool GameObject::IsComponentGone(const Component* c) { return c->_destroyed || c->_destroyPending; }

void GameObject::SetActive(bool value) {
  if (_activeSelf == value || _destroyed) return;
  bool parentActive = !_parent || _parent->activeInHierarchy();
  _activeSelf = value;
  if (parentActive) PropagateActivation(value);
}

void GameObject::PropagateActivation(bool active) {
  if (active)
    Activate();
  else
    Deactivate();
}

// Awake and OnEnable for the components of this object, then its active children, pre-order.
// Handlers may change the hierarchy, so everything is re-checked as we go.
void GameObject::Activate() {
  if (_destroyed || !activeInHierarchy()) return;
  auto alive = _alive;
  for (size_t i = 0; i < _components.size(); ++i) {
    Component* c = _components[i].get();
    if (c->_destroyed) continue;
    if (!c->_awoken) {
      c->_awoken = true;
      c->Awake();
      if (!alive->alive || !activeInHierarchy()) return;
    }
    if (c->_enabled && !c->_enableCalled && !c->_destroyed) {
      c->_enableCalled = true;
      Scene::Current().Register(c);
      c->OnEnable();
      if (!alive->alive || !activeInHierarchy()) return;
    }
  }
  for (size_t i = 0; i < _children.size(); ++i) {
    GameObject* ch = _children[i].get();
    if (ch->_activeSelf) ch->Activate();
    if (!alive->alive || !activeInHierarchy()) return;
  }
}

void GameObject::Deactivate() {
  auto alive = _alive;
  for (size_t i = 0; i < _components.size(); ++i) {
    Component* c = _components[i].get();
    c->StopAllTasks();
    if (c->_enableCalled) {
      c->_enableCalled = false;
      Scene::Current().Unregister(c);
      c->OnDisable();
      if (!alive->alive) return;
    }
  }
  for (size_t i = 0; i < _children.size(); ++i) {
    GameObject* ch = _children[i].get();
    if (ch->_activeSelf) ch->Deactivate();
    if (!alive->alive) return;
  }
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->_go = this;
  _components.push_back(std::move(c));
  if (activeInHierarchy()) {
    auto alive = raw->_alive;
    raw->_awoken = true;
    raw->Awake();
    if (alive->alive && raw->_enabled && !raw->_enableCalled && activeInHierarchy() && !raw->_destroyed) {
      raw->_enableCalled = true;
      Scene::Current().Register(raw);
      raw->OnEnable();
    }
  }
  return raw;
}

std::string GameObject::Path() const {
  if (!_parent) return name;
  return _parent->Path() + "/" + name;
}

// ---------------------------------------------------------------- Component

Component::~Component() { _alive->alive = false; }

void Component::SetEnabled(bool value) {
  if (_enabled == value || _destroyed) return;
  _enabled = value;
  if (!_go || !_go->activeInHierarchy()) return;
  if (value) {
    if (!_awoken) {
      _awoken = true;
      Awake();
    }
    if (_enabled && !_enableCalled) {
      _enableCalled = true;
      Scene::Current().Register(this);
      OnEnable();
    }
  } else if (_enableCalled) {
    _enableCalled = false;
    Scene::Current().Unregister(this);
    OnDisable();
  }
}

TaskHandle Component::StartTask(Task task) {
  if (_destroyed || !_go || !_go->activeInHierarchy()) {
    // Like the engines the game was designed on: a task cannot start on an inactive object.
    Log::Warning("StartTask on inactive object '" + (_go ? _go->name : std::string("?")) + "' ignored");
    return {};
  }
  return TaskScheduler::Get().Start(this, std::move(task));
}

void Component::StopTask(TaskHandle handle) { TaskScheduler::Get().Stop(handle); }

void Component::StopAllTasks() {
  if (_taskCount > 0) TaskScheduler::Get().StopAll(this);
}

// ---------------------------------------------------------------- Object

void Object::Destroy(GameObject* go, float delay) {
  if (!go || go->_destroyed || go->_destroyPending) return;
  if (delay > 0) {
    Scene::Current().QueueDelayedDestroy(go, Time::time + delay);
    return;
  }
  go->_destroyPending = true;
  Scene::Current().QueueDestroy(go);
}

void Object::Destroy(Component* c) {
  if (!c || c->_destroyed || c->_destroyPending) return;
  c->_destroyPending = true;
  Scene::Current().QueueDestroy(c);
}

void Object::DestroyImmediate(GameObject* go) {
  if (!go || go->_destroyed) return;
  go->_destroyPending = true;
  Scene::Current().QueueDestroy(go);
  Scene::Current().ProcessDestroyQueue();
}

void Object::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  GameObject* root = go;
  while (root->_parent) root = root->_parent;
  if (root->_persistent) return;
  auto owned = Scene::Current().TakeRoot(root);
  if (owned) Scene::Current().AddRoot(std::move(owned), true);
}

GameObject* Object::Find(std::string_view path) {
  if (path.empty()) return nullptr;
  if (path.front() == '/') path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  GameObject* found = nullptr;
  Scene::Current().ForEachObject(
      [&](GameObject* g) {
        if (g->parentObject() == nullptr && g->name == head && g->activeInHierarchy()) {
          Transform* t = rest.empty() ? &g->transform : g->transform.Find(rest);
          if (t && t->gameObject()->activeInHierarchy()) {
            found = t->gameObject();
            return false;
          }
        }
        return true;
      },
      false);
  return found;
}

// ---------------------------------------------------------------- Scene

Scene& Scene::Current() {
  static Scene scene;
  return scene;
}

void Scene::AddRoot(std::unique_ptr<GameObject> go, bool persistent) {
  go->_parent = nullptr;
  go->_persistent = persistent;
  (persistent ? _persistent : _roots).push_back(std::move(go));
}

std::unique_ptr<GameObject> Scene::TakeRoot(GameObject* go) {
  for (auto* list : {&_roots, &_persistent}) {
    auto it = std::find_if(list->begin(), list->end(), [&](auto& u) { return u.get() == go; });
    if (it != list->end()) {
      auto owned = std::move(*it);
      list->erase(it);
      owned->_persistent = false;
      return owned;
    }
  }
  return nullptr;
}

bool Scene::IsPersistentRoot(const GameObject* go) const {
  return std::any_of(_persistent.begin(), _persistent.end(), [&](auto& u) { return u.get() == go; });
}

int Scene::rootIndexOf(const GameObject* go) const {
  for (size_t i = 0; i < _roots.size(); ++i)
    if (_roots[i].get() == go) return static_cast<int>(i);
  for (size_t i = 0; i < _persistent.size(); ++i)
    if (_persistent[i].get() == go) return static_cast<int>(i);
  return -1;
}

void Scene::MoveRoot(const GameObject* go, int index) {
  for (auto* list : {&_roots, &_persistent}) {
    auto it = std::find_if(list->begin(), list->end(), [&](auto& u) { return u.get() == go; });
    if (it == list->end()) continue;
    auto owned = std::move(*it);
    list->erase(it);
    index = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + index, std::move(owned));
    return;
  }
}

Scene::Scene() {
  // Room for a level's components and a burst of activations and destructions: steady play
  // (effects taken from pools, limbs torn off) grows none of these lists.
  _live.reserve(4096);
  _roots.reserve(512);  // pooled effects that come off a body part wait at the root
  _pendingStart.reserve(256);
  _destroyObjects.reserve(256);
  _destroyComponents.reserve(256);
  _delayed.reserve(64);
}

void Scene::Register(Component* c) {
  if (c->_liveIndex >= 0) return;
  if (c->frameCalls() != 0) {
    c->_liveIndex = static_cast<int>(_live.size());
    _live.push_back(c);
  }
  if (!c->_started) QueueStart(c);
}

void Scene::Unregister(Component* c) {
  if (c->_liveIndex >= 0) {
    _live[static_cast<size_t>(c->_liveIndex)] = nullptr;
    ++_liveHoles;
    c->_liveIndex = -1;
  }
}

void Scene::QueueStart(Component* c) {
  if (c->_startQueued || c->_started) return;
  c->_startQueued = true;
  _pendingStart.push_back(c);
}

void Scene::RunStarts() {
  // Start may activate more objects, which queue more Starts; run them in the same pass.
  for (size_t i = 0; i < _pendingStart.size(); ++i) {
    Component* c = _pendingStart[i];
    if (!c) continue;
    c->_startQueued = false;
    if (c->_started || c->_destroyed) continue;
    if (!c->_enableCalled) continue;  // queued again when next enabled
    c->_started = true;
    c->Start();
  }
  _pendingStart.clear();
}

void Scene::RunFixedUpdate() {
  size_t n = _live.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = _live[i];
    if (c && c->_started && (c->frameCalls() & Component::kFixedUpdate)) c->FixedUpdate();
  }
}

void Scene::RunUpdate() {
  size_t n = _live.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = _live[i];
    if (c && c->_started && (c->frameCalls() & Component::kUpdate)) c->Update();
  }
}

void Scene::RunLateUpdate() {
  size_t n = _live.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = _live[i];
    if (c && c->_started && (c->frameCalls() & Component::kLateUpdate)) c->LateUpdate();
  }
}

void Scene::QueueDestroy(GameObject* go) { _destroyObjects.push_back(go); }
void Scene::QueueDestroy(Component* c) { _destroyComponents.push_back(c); }

void Scene::QueueDelayedDestroy(GameObject* go, double gameTime) {
  _delayed.push_back({go, gameTime, go->aliveToken()});
}

void Scene::TickDelayedDestroys() {
  for (size_t i = 0; i < _delayed.size();) {
    if (!_delayed[i].alive->alive) {
      _delayed.erase(_delayed.begin() + static_cast<long>(i));
      continue;
    }
    if (Time::time >= _delayed[i].time) {
      GameObject* go = _delayed[i].go;
      _delayed.erase(_delayed.begin() + static_cast<long>(i));
      Object::Destroy(go);
      continue;
    }
    ++i;
  }
}

static void CallDestroyCallbacks(GameObject* go) {
  for (size_t i = 0; i < go->componentCount(); ++i) {
    Component* c = go->componentAt(i);
    if (c->IsDestroyed()) continue;
    // OnDestroy only for components that were set up, as the game expects.
    c->StopAllTasks();
  }
}

void Scene::DestroyNow(Component* c) {
  if (c->_destroyed) return;
  GameObject* go = c->_go;
  c->StopAllTasks();
  if (c->_enableCalled) {
    c->_enableCalled = false;
    Unregister(c);
    c->OnDisable();
  }
  c->StopAllTasks();
  bool awoken = c->_awoken;
  c->_destroyed = true;
  if (awoken) c->OnDestroy();
  c->StopAllTasks();
  c->_alive->alive = false;
  for (auto& p : _pendingStart)
    if (p == c) p = nullptr;
  auto& v = go->_components;
  auto it = std::find_if(v.begin(), v.end(), [&](auto& u) { return u.get() == c; });
  if (it != v.end()) {
    auto owned = std::move(*it);
    v.erase(it);
  }
}

void Scene::DestroyNow(GameObject* go) {
  if (go->_destroyed) return;
  // Disable the whole subtree first (OnDisable, tasks stopped), then OnDestroy bottom-up.
  if (go->activeInHierarchy()) go->Deactivate();
  CallDestroyCallbacks(go);
  std::vector<GameObject*> order;
  order.push_back(go);
  for (size_t i = 0; i < order.size(); ++i)
    for (auto& ch : order[i]->_children) order.push_back(ch.get());
  for (GameObject* g : order) {
    g->_destroyed = true;
    g->_alive->alive = false;
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    GameObject* g = *it;
    for (size_t i = 0; i < g->_components.size(); ++i) {
      Component* c = g->_components[i].get();
      if (c->_destroyed) continue;
      c->StopAllTasks();
      if (c->_liveIndex >= 0) Unregister(c);
      c->_enableCalled = false;
      c->_destroyed = true;
      if (c->_awoken) c->OnDestroy();
      c->StopAllTasks();
      c->_alive->alive = false;
      for (auto& p : _pendingStart)
        if (p == c) p = nullptr;
    }
  }
  // Detach and free.
  std::unique_ptr<GameObject> owned;
  if (GameObject* p = go->_parent) {
    auto& v = p->_children;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& u) { return u.get() == go; });
    if (it != v.end()) {
      owned = std::move(*it);
      v.erase(it);
    }
  } else {
    owned = TakeRoot(go);
  }
  // Anything still queued for this subtree must not be touched after the free.
  auto inTree = [&](GameObject* g) { return std::find(order.begin(), order.end(), g) != order.end(); };
  for (auto& q : _destroyObjects)
    if (q && inTree(q)) q = nullptr;
  for (auto& q : _destroyComponents)
    if (q && inTree(q->_go)) q = nullptr;
  owned.reset();
}

void Scene::ProcessDestroyQueue() {
  // Callbacks may destroy more; loop until both queues are empty.
  while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
    while (!_destroyComponents.empty()) {
      Component* c = _destroyComponents.back();
      _destroyComponents.pop_back();
      if (c) DestroyNow(c);
    }
    while (!_destroyObjects.empty()) {
      GameObject* go = _destroyObjects.back();
      _destroyObjects.pop_back();
      if (go) DestroyNow(go);
    }
  }
  if (_liveHoles > 0) {
    size_t w = 0;
    for (size_t r = 0; r < _live.size(); ++r) {
      if (Component* c = _live[r]) {
        c->_liveIndex = static_cast<int>(w);
        _live[w++] = c;
      }
    }
    _live.resize(w);
    _liveHoles = 0;
  }
}

void Scene::Unload() {
  for (auto& r : _roots) {
    r->_destroyPending = true;
    _destroyObjects.push_back(r.get());
  }
  ProcessDestroyQueue();
  _delayed.erase(std::remove_if(_delayed.begin(), _delayed.end(), [](auto& d) { return !d.alive->alive; }),
                 _delayed.end());
}

void Scene::Clear() {
  Unload();
  for (auto& r : _persistent) {
    r->_destroyPending = true;
    _destroyObjects.push_back(r.get());
  }
  ProcessDestroyQueue();
  _delayed.clear();
  _pendingStart.clear();
  _buildIndex = -1;
  _name.clear();
}

}  // namespace engine
