#pragma once
// The animation state machine component. It plays an AnimatorController on its object: each layer
// runs one state (or a cross-fade between two), the states' clips key local transforms, the
// activation, colours and float properties of named descendants, and clip events call named
// operations on the components of the animator's object.
//
// Layers are evaluated bottom to top; a higher layer overrides what lies below by its weight
// (the base layer's weight is always 1). A state with writeDefaults puts every channel that its
// layer keys elsewhere, but it does not, back to the rest value. An empty state (no clip) leaves
// everything alone. A layer fires its clip events only while it shows (weight above 0 and not
// hidden under full-weight layers that key everything it keys); while a cross-fade runs, both
// states fire theirs, and no other transition of that layer starts.
//
// The animation system advances every enabled animator after the frame's timed tasks, by the
// game's frame time (or the real one in UnscaledTime mode). Update(dt) advances by hand, also
// while disabled. Enabling a disabled animator starts it over from the rest pose and the default
// states (unless keepAnimatorStateOnDisable).
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatedProperties.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {

enum class AnimatorUpdateMode { Normal = 0, UnscaledTime = 1 };

struct AnimatorStateInfo {
  int fullPathHash = 0;   // of "Layer.State"
  int shortNameHash = 0;  // of "State"
  float normalizedTime = 0;  // grows past 1: the integer part counts the passes
  float length = 0;          // seconds of the state's clip (1 for an empty state)
  float speed = 1;
  float speedMultiplier = 1;
  bool loop = false;
  bool IsName(std::string_view name) const {
    int h = AnimatorStringToHash(name);
    return h == shortNameHash || h == fullPathHash;
  }
};

// The content field: a controller resource name, loaded (and validated) when the field is read.
struct AnimatorControllerRef {
  std::string name;
  std::shared_ptr<const AnimatorController> asset;
};

template <>
struct FieldCodec<AnimatorControllerRef> {
  static const char* Name() { return "animator controller"; }
  static bool Read(const Json& j, AnimatorControllerRef& out, LoadContext&, std::string& err);
};

class Animator : public Component {
 public:
  AnimatorControllerRef controller;
  float speed = 1;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  bool keepAnimatorStateOnDisable = false;

  static constexpr int StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

  // Switches the controller (by resource name, or a loaded one). A bad name logs the error and
  // leaves the animator without a controller.
  void SetController(const std::string& name);
  void SetController(std::shared_ptr<const AnimatorController> c);
  const AnimatorController* runtimeAnimatorController() const { return controller.asset.get(); }

  // Parameters. An unknown name or a parameter of another type is ignored with one warning.
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  void ResetTrigger(int id);
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
  void SetInteger(int id, int value);
  int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
  int GetInteger(int id) const;
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  void SetFloat(int id, float value);
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
  float GetFloat(int id) const;
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  void SetBool(int id, bool value);
  // Also reads whether a trigger is set.
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  bool GetBool(int id) const;

  // Jumps to a state (layer -1: the first layer that has it). With the default time the state
  // keeps playing if it already is the current one, else starts at 0.
  static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime) {
    Play(StringToHash(stateName), layer, normalizedTime);
  }
  void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
  // Cross-fades from the current state; the duration is a fraction of the current clip's length
  // (CrossFade) or seconds (CrossFadeInFixedTime).
  void CrossFade(std::string_view stateName, float normalizedDuration, int layer = -1, float normalizedTimeOffset = 0) {
    CrossFade(StringToHash(stateName), normalizedDuration, layer, normalizedTimeOffset);
  }
  void CrossFade(int stateHash, float normalizedDuration, int layer = -1, float normalizedTimeOffset = 0);
  void CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer = -1, float fixedTimeOffset = 0) {
    CrossFadeInFixedTime(StringToHash(stateName), seconds, layer, fixedTimeOffset);
  }
  void CrossFadeInFixedTime(int stateHash, float seconds, int layer = -1, float fixedTimeOffset = 0);

  // Back to the rest pose of everything the clips drive, the default states, the default
  // parameter values and layer weights; object paths are looked up again.
  void Rebind();
  // Advances by dt seconds (times speed) and applies the pose, enabled or not.
  void Update(float dt);
  using Component::Update;

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  // The destination while in transition (else an empty info).
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  bool HasState(int layer, int stateHash) const;
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;
  int layerCount() const;
  int GetLayerIndex(std::string_view layerName) const;
  std::string GetLayerName(int layer) const;
  int parameterCount() const;

  void OnEnable() override;
  void OnDisable() override;
  unsigned frameCalls() const override { return 0; }

  // The animation system's advance (game or real time by updateMode); tests may call it.
  void Advance(float dt) { Step(dt); }

 private:
  friend class AnimationSystem;

  struct ParamValue {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct LayerState {
    int state = 0;
    double time = 0;   // seconds into the state (unbounded; the clip wraps it)
    bool fresh = true; // the next advance includes its start point (events, exit times)
    double checkFrom = 0;  // normalised time from which exit times count
    bool checkInclusive = true;
    bool inTransition = false;
    int next = -1;
    double nextTime = 0;
    bool nextFresh = true;
    double nextCheckFrom = 0;
    float elapsed = 0;
    float duration = 0;
    float weight = 1;
  };
  struct Target {
    GameObject* go = nullptr;
    AliveTokenPtr alive;
    IColorTarget* color = nullptr;
    AliveTokenPtr colorAlive;
    Vec3 euler;      // the last rotation written, as Euler angles (exact for unchanged rotations)
    Quat eulerQuat;
    bool eulerValid = false;
  };
  struct Channel {
    float rest = 0;
    float acc = 0;
    float a = 0, b = 0;
    float* ptr = nullptr;       // float properties
    Component* comp = nullptr;  // enabled flags
    AliveTokenPtr ptrAlive;
    bool resolved = false;
    bool accSet = false, aSet = false, bSet = false;
  };

  void EnsureInstance();
  void EnsureBound();
  void ResetMachine();
  void ResolveTargets(bool keepRest);
  void WriteRest();
  void Step(float dt);
  bool UpdateLayer(int li, float dt);
  bool AdvanceState(int li, int stateIndex, double& time, bool& fresh, float dt, bool fire);
  bool FireEvents(const AnimState& s, double t0, double t1, bool inclusive);
  bool Dispatch(int function, const Json& arg);
  bool Aborted() const;
  bool ConditionsHold(const AnimTransition& tr) const;
  bool StartTransition(int li, const AnimTransition* tr, int to, float duration, double dstTime, float leftover,
                       bool advance);
  void FinishTransition(LayerState& ls);
  float StateRate(const AnimState& s) const;
  bool FiresEvents(int li) const;
  double Normalized(const AnimState& s, double time) const;
  void Sample(const AnimState& s, double time, bool intoB);
  void Evaluate();
  void Write();
  float ReadLive(int binding);
  float Base(int binding);
  Vec3 CurrentEuler(Target& t);
  int ParamIndex(int id, AnimParamType type, bool warn) const;
  int ResolveStateLayer(int stateHash, int layer, int& state) const;
  AnimatorStateInfo Info(int layer, int state, double time) const;

  std::shared_ptr<const AnimatorController> _ctrl;  // the controller the state below belongs to
  std::vector<ParamValue> _params;
  std::vector<LayerState> _layers;
  std::vector<Target> _targets;
  std::vector<Channel> _channels;
  std::vector<uint8_t> _warnedFunctions;
  mutable std::vector<int> _warnedParams;
  bool _bound = false;
  bool _stepping = false;
  bool _ranEnabled = false;
  int _sysIndex = -1;
  uint32_t _gen = 0;  // bumped by anything that changes the state machine under a running update
};

// Advances every enabled animator once per frame.
class AnimationSystem : public EngineSystem {
 public:
  static AnimationSystem& Get();
  void OnAnimate(float dt) override;
  void OnShutdown() override;
  int order() const override { return 0; }
  size_t animatorCount() const { return _count; }

 private:
  friend class Animator;
  void Add(Animator* a);
  void Remove(Animator* a);
  std::vector<Animator*> _list;
  size_t _count = 0;
  bool _holes = false;
  bool _registered = false;
};

}  // namespace engine
