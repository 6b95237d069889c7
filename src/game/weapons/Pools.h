#pragma once
// Pools of pre-made objects, recycled by activation: an element is free exactly when its object
// is inactive. A pool makes its elements once when started; asked while every element is busy it
// makes one more (and says so in the log: the scene's pool sizes should cover the busiest
// level), and it never shrinks. A scene reset hides every element and takes the ones riding on
// a body part back.
#include <string>
#include <vector>

#include "engine/core/Object.h"

class Bullet;
class Effect;
class ObFollow;

// The shared machinery; each pool says how many it makes up front and how a new element is
// hidden.
class PoolBase : public engine::Component {
 public:
  std::string path;  // resource path of the element's template
  std::vector<engine::Ref<engine::GameObject>> listGo;
  bool bStarted = false;

  // Makes the elements (once only).
  void _Start();
  // Every active element is taken off what it rides on and hidden.
  void ResetPool();
  int size() const { return static_cast<int>(listGo.size()); }
  int activeCount() const;
  // How many elements were made on demand after the start (a pool too small for its level).
  int grown() const { return _grown; }

  unsigned frameCalls() const override { return 0; }

 protected:
  virtual int StartCount() const = 0;
  // Hides a new element; the plain object pool keeps its on-demand copies as made.
  virtual void HideNew(engine::GameObject* go, bool onDemand) = 0;
  virtual bool WarmOnDemand() const { return true; }
  // The first free element, or a new one when all are busy.
  engine::GameObject* CurrentObject();

 private:
  engine::GameObject* Make(bool onDemand);
  int _grown = 0;
};

class PoolBullet : public PoolBase {
 public:
  int numberBulet = 10;
  Bullet* Current();

 protected:
  int StartCount() const override { return numberBulet; }
  void HideNew(engine::GameObject* go, bool onDemand) override;
};

class PoolEffect : public PoolBase {
 public:
  int number = 3;
  Effect* Current();

 protected:
  int StartCount() const override { return number; }
  void HideNew(engine::GameObject* go, bool onDemand) override;
};

class PoolObFollow : public PoolBase {
 public:
  int number = 3;
  ObFollow* Current();

 protected:
  int StartCount() const override { return number; }
  void HideNew(engine::GameObject* go, bool onDemand) override;
};

// The same design for plain objects: 3 hidden copies when first active; a copy added on demand
// is handed out as made (active).
class ObjectPool : public PoolBase {
 public:
  engine::GameObject* Current() { return CurrentObject(); }

  void Start() override { _Start(); }

 protected:
  int StartCount() const override { return 3; }
  void HideNew(engine::GameObject* go, bool onDemand) override;
  bool WarmOnDemand() const override { return false; }
};
