#pragma once
// The loaded scene: root objects, the objects that survive scene loads, the per-frame component
// lists, pending Start calls and the end-of-frame destroy queue.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class Component;

class Scene {
 public:
  Scene();
  static Scene& Current();

  int buildIndex() const { return _buildIndex; }
  const std::string& name() const { return _name; }

  size_t rootCount() const { return _roots.size(); }
  GameObject* rootAt(size_t i) const { return _roots[i].get(); }

  template <class Fn>
  void ForEachObject(Fn&& fn, bool includeInactive) {
    for (size_t i = 0; i < _roots.size(); ++i)
      if (!Visit(_roots[i].get(), fn, includeInactive)) return;
    for (size_t i = 0; i < _persistent.size(); ++i)
      if (!Visit(_persistent[i].get(), fn, includeInactive)) return;
  }

  // Frame phases, called by the engine loop.
  void RunStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void ProcessDestroyQueue();
  // Objects destroyed with a delay.
  void TickDelayedDestroys();

  // Destroys every non-persistent object at once and names the new scene.
  void Unload();
  void SetIdentity(int buildIndex, std::string name) {
    _buildIndex = buildIndex;
    _name = std::move(name);
  }
  // Destroys everything, persistent objects too (engine shutdown, tests).
  void Clear();

  // Internal, used by GameObject / Component / Object.
  void AddRoot(std::unique_ptr<GameObject> go, bool persistent);
  std::unique_ptr<GameObject> TakeRoot(GameObject* go);
  bool IsPersistentRoot(const GameObject* go) const;
  void Register(Component* c);
  void Unregister(Component* c);
  void QueueStart(Component* c);
  void QueueDestroy(GameObject* go);
  void QueueDestroy(Component* c);
  void QueueDelayedDestroy(GameObject* go, double gameTime);
  int rootIndexOf(const GameObject* go) const;
  void MoveRoot(const GameObject* go, int index);

 private:
  template <class Fn>
  static bool Visit(GameObject* g, Fn& fn, bool includeInactive);
  void DestroyNow(GameObject* go);
  void DestroyNow(Component* c);

  int _buildIndex = -1;
  std::string _name;
  std::vector<std::unique_ptr<GameObject>> _roots;
  std::vector<std::unique_ptr<GameObject>> _persistent;
  std::vector<Component*> _live;  // enabled components on active objects, in enable order
  size_t _liveHoles = 0;
  std::vector<Component*> _pendingStart;
  std::vector<GameObject*> _destroyObjects;
  std::vector<Component*> _destroyComponents;
  struct Delayed {
    GameObject* go;
    double time;
    std::shared_ptr<struct AliveToken> alive;
  };
  std::vector<Delayed> _delayed;
};

}  // namespace engine

#include "engine/core/Object.h"

namespace engine {
template <class Fn>
bool Scene::Visit(GameObject* g, Fn& fn, bool includeInactive) {
  if (!includeInactive && !g->activeSelf()) return true;
  if (!fn(g)) return false;
  for (size_t i = 0; i < g->childCount(); ++i)
    if (!Visit(g->childAt(i), fn, includeInactive)) return false;
  return true;
}
}  // namespace engine
