/*
 * Plays a controller asset on a GameObject and the objects below it. Each step moves every layer's
 * state machine forward in time, calls the clip events that were passed, then samples the states,
 * blends the layers into one accumulator per bound property and writes the values that differ from
 * the live ones. Parameters, layer states, targets and channels are arrays indexed like the tables
 * of the current controller, so they are rebuilt together whenever the controller asset changes.
 * Event handlers and component callbacks can re-enter the animator in the middle of a step; a
 * generation counter and alive tokens tell the running code to stop. A singleton system keeps the
 * list of enabled animators and advances them once a frame.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <typeindex>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// Both spellings of a mode map to the same value, so content may use either.
FB_REGISTER_ENUM(AnimatorUpdateMode, {{"Normal", 0}, {"UnscaledTime", 1}, {"normal", 0}, {"unscaledTime", 1}})

FB_REGISTER_COMPONENT(Animator) {
  t.Field("controller", &Animator::controller);
  t.Field("speed", &Animator::speed);
  t.Field("updateMode", &Animator::updateMode);
  t.Field("keepAnimatorStateOnDisable", &Animator::keepAnimatorStateOnDisable);
}

// Null in the content clears the reference, a string loads the asset, and anything else is refused
// with a message naming the JSON type. A ContentError from the load becomes this field's error
// text.
bool FieldCodec<AnimatorControllerRef>::Read(const Json& j, AnimatorControllerRef& out, LoadContext&, std::string& err) {
  if (j.is_null()) {
    out = {};
    return true;
  }
  if (!j.is_string()) {
    err = "expected a controller name, got " + JsonTypeName(j);
    return false;
  }
  try {
    // Load comes before the name is stored: if it throws, out keeps both its old asset and its old
    // name.
    out.asset = AnimatorController::Load(j.get<std::string>());
    out.name = j.get<std::string>();
    return true;
  } catch (const ContentError& e) {
    err = e.what();
    return false;
  }
}

namespace {

// Index 0 is x, 1 is y and any other value is z, so callers must stay within 0 to 2.
float& Axis(Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
float& Channel4(Color& c, int i) { return i == 0 ? c.r : (i == 1 ? c.g : (i == 2 ? c.b : c.a)); }

// Rotation channels take the short way round: from 170 to -170 the difference is 20, so halfway
// gives 180 where a plain blend would give 0. The result may leave the range of -180 to 180.
float Mix(AnimProperty p, float a, float b, float t) {
  if (p == AnimProperty::Rotation) return a + Mathf::DeltaAngle(a, b) * t;
  return a + (b - a) * t;
}

// Exit time e reached while the normalised time went from n0 to n1: where (c).
bool ExitCrossing(float e, double n0, bool inclusive, double n1, double& c) {
  // A state that plays backwards never reaches an exit time.
  if (n1 < n0) return false;
  if (e <= 1) {
    // Checked on every pass: at k + e (1: at the end of every pass).
    double k = inclusive ? std::ceil(n0 - e) : std::floor(n0 - e) + 1;
    // Finds the first pass whose exit point lies after n0, or at n0 when inclusive. With e 0.75
    // and n0 1.8, floor(1.05) + 1 gives pass 2 and c = 2.75, which counts if n1 is at least that.
    // With n0 exactly 0.75, inclusive gives 0.75 and exclusive 1.75.
    if (k < 0) k = 0;
    c = k + e;
    return c >= n0 && c <= n1;
  }
  // An exit time above 1 is a single moment: 2.5 is crossed halfway through the third pass and not
  // again in later ones.
  c = e;
  return (inclusive ? n0 <= e : n0 < e) && e <= n1;
}

// At most this many passes of a clip are walked for events in one advance.
constexpr double kMaxEventPasses = 4096;

}  // namespace

// ---------------------------------------------------------------- controller and binding

void Animator::SetController(const std::string& name) {
  // An empty name removes the controller.
  SetController(name.empty() ? nullptr : AnimatorController::TryLoad(name));
}

// Takes the name from the asset before the pointer is moved away, as c is empty afterwards. An
// inactive or disabled animator is not bound here; OnEnable does that later.
void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
  controller.name = c ? c->name : std::string();
  controller.asset = std::move(c);
  EnsureInstance();
  if (isActiveAndEnabled()) EnsureBound();
}

// Cheap when nothing changed: it compares the asset pointer in the public field with the one the
// arrays were built for. Most entry points call it first, so assigning the field directly works as
// well as SetController.
void Animator::EnsureInstance() {
  if (_ctrl == controller.asset) return;
  _ctrl = controller.asset;
  // Tells a step under way that the arrays it walks are about to be replaced.
  ++_gen;
  // The old targets are forgotten here without their rest values being written back; Rebind is
  // what restores a pose.
  _bound = false;
  _targets.clear();
  _channels.clear();
  _warnedFunctions.clear();
  if (!_ctrl) {
    _params.clear();
    _layers.clear();
    return;
  }
  // One target per bound object, one channel per binding and one warned flag per event function,
  // each at the same index as in the controller's tables.
  _targets.resize(_ctrl->objects.size());
  _channels.resize(_ctrl->bindings.size());
  _warnedFunctions.assign(_ctrl->eventFunctions.size(), 0);
  ResetMachine();
}

// Needs a controller. Puts the parameters back to their defaults and every layer into its default
// state at time 0, with no transition running. Channels and their rest values are left alone.
void Animator::ResetMachine() {
  _params.assign(_ctrl->parameters.size(), {});
  for (size_t i = 0; i < _params.size(); ++i) {
    const AnimParam& p = _ctrl->parameters[i];
    _params[i].f = p.defaultFloat;
    _params[i].i = p.defaultInt;
    _params[i].b = p.defaultBool;
  }
  _layers.assign(_ctrl->layers.size(), {});
  for (size_t i = 0; i < _layers.size(); ++i) {
    const AnimLayer& l = _ctrl->layers[i];
    LayerState& ls = _layers[i];
    ls.state = l.defaultState;
    // The base layer has full weight whatever the asset says.
    ls.weight = i == 0 ? 1.f : l.defaultWeight;
  }
}

// Binds once per controller. Without a GameObject it leaves _bound false, so a later call tries
// again.
void Animator::EnsureBound() {
  EnsureInstance();
  if (!_ctrl || _bound || !gameObject()) return;
  ResolveTargets(false);
  _bound = true;
}

// Finds the objects and components behind each binding and records the rest value of each channel,
// which is the live value before animation touches it. With keepRest, a channel whose target is
// still the same living one keeps its recorded value, since the live one may be animated by now;
// missing targets are then not reported a second time.
void Animator::ResolveTargets(bool keepRest) {
  GameObject* self = gameObject();
  for (size_t o = 0; o < _ctrl->objects.size(); ++o) {
    const AnimBoundObject& def = _ctrl->objects[o];
    Target& t = _targets[o];
    GameObject* go = self;
    // An empty path means the animator's own object.
    if (!def.path.empty()) {
      Transform* found = self->transform.Find(def.path);
      go = found ? found->gameObject() : nullptr;
    }
    // Comparing the pointer is not enough: a new object may sit at the address of a destroyed one,
    // so the old token must be alive too.
    bool sameObject = keepRest && t.go == go && t.alive && t.alive->alive;
    IColorTarget* color = nullptr;
    Component* colorComp = nullptr;
    if (go) {
      for (size_t i = 0; i < go->componentCount() && !color; ++i) {
        Component* c = go->componentAt(i);
        if (c->IsDestroyed()) continue;
        // The loop ends at the first component that implements the interface; later ones are not
        // driven.
        if (auto* ct = dynamic_cast<IColorTarget*>(c)) color = ct, colorComp = c;
      }
    } else if (!def.path.empty() && !keepRest) {
      Log::Warning("Animator on '" + self->Path() + "': no object '" + def.path + "' for the clips of " +
                   _ctrl->file);
    }
    bool sameColor = sameObject && t.color == color && t.colorAlive && t.colorAlive->alive;
    t.go = go;
    t.alive = go ? go->aliveToken() : nullptr;
    t.color = color;
    t.colorAlive = colorComp ? colorComp->aliveToken() : nullptr;
    // Drops the cached angles, so the next read derives them from the object's present rotation.
    t.eulerValid = false;

    // A negative index means the controller does not key that property. ReadLive goes through the
    // target, so the object and colour pointers above must be set before this runs.
    auto bindChannel = [&](int b, bool ok, bool same) {
      if (b < 0) return;
      Channel& ch = _channels[b];
      bool keep = same && ch.resolved && ok;
      ch.resolved = ok;
      if (ok && !keep) ch.rest = ReadLive(b);
    };
    for (int a = 0; a < 3; ++a) {
      bindChannel(def.position[a], go != nullptr, sameObject);
      bindChannel(def.rotation[a], go != nullptr, sameObject);
      bindChannel(def.scale[a], go != nullptr, sameObject);
    }
    bindChannel(def.active, go != nullptr, sameObject);
    // Colour has its own identity test, because the component can be replaced while the object
    // stays the same.
    for (int c = 0; c < 4; ++c) bindChannel(def.color[c], color != nullptr, sameColor);
    for (int b : def.floats) {
      Channel& ch = _channels[b];
      const std::string& prop = _ctrl->bindings[b].floatName;
      float* ptr = nullptr;
      Component* owner = nullptr;
      if (go) {
        // Components with the interface are asked in turn until one returns a pointer. Its token
        // is kept next to the raw pointer, which must not be used once that component is gone.
        for (size_t i = 0; i < go->componentCount() && !ptr; ++i) {
          Component* c = go->componentAt(i);
          if (c->IsDestroyed()) continue;
          if (auto* af = dynamic_cast<IAnimatedFloats*>(c)) {
            ptr = af->AnimatedFloat(prop);
            owner = c;
          }
        }
        if (!ptr && !keepRest)
          Log::Warning("Animator on '" + self->Path() + "': no component of '" + go->Path() +
                       "' animates the float '" + prop + "' (" + _ctrl->file + ")");
      }
      bool same = sameObject && ch.resolved && ch.ptr == ptr && ch.ptrAlive && ch.ptrAlive->alive;
      ch.ptr = ptr;
      ch.ptrAlive = owner ? owner->aliveToken() : nullptr;
      ch.resolved = ptr != nullptr;
      if (ch.resolved && !same) ch.rest = *ptr;
    }
    for (int b : def.enabled) {
      Channel& ch = _channels[b];
      // For an enabled binding, floatName holds the name of a component type.
      const std::string& typeName = _ctrl->bindings[b].floatName;
      Component* comp = nullptr;
      if (go) {
        for (size_t i = 0; i < go->componentCount() && !comp; ++i) {
          Component* c = go->componentAt(i);
          if (c->IsDestroyed()) continue;
          // A component without a type record is looked up by its C++ type.
          const ComponentType* ct = c->type() ? c->type() : Registry::Get().Find(std::type_index(typeid(*c)));
          if (ct && ct->name == typeName) comp = c;
        }
        if (!comp && !keepRest)
          Log::Warning("Animator on '" + self->Path() + "': '" + go->Path() + "' has no " + typeName + " (" +
                       _ctrl->file + ")");
      }
      bool same = sameObject && ch.resolved && ch.comp == comp && ch.ptrAlive && ch.ptrAlive->alive;
      ch.comp = comp;
      ch.ptrAlive = comp ? comp->aliveToken() : nullptr;
      ch.resolved = comp != nullptr;
      // Flags are carried as 1 or 0 so that they blend like other channels; Write turns them back
      // at 0.5.
      if (ch.resolved && !same) ch.rest = comp->enabled() ? 1.f : 0.f;
    }
  }
}

// Starts over from the rest pose. The rest values go out first, while the old targets are still
// known; then targets are looked up again and the state machine is reset. An animator that was
// never bound records its rest values here instead of keeping them.
void Animator::Rebind() {
  EnsureInstance();
  if (!_ctrl) return;
  if (_bound) WriteRest();
  if (gameObject()) {
    ResolveTargets(_bound);
    _bound = true;
  }
  ResetMachine();
  // Stops a step that is running, for instance when an event handler called this.
  ++_gen;
}

// Loads the rest values into the accumulators and lets Write apply them. Unresolved channels are
// skipped.
void Animator::WriteRest() {
  for (size_t b = 0; b < _channels.size(); ++b) {
    _channels[b].acc = _channels[b].rest;
    _channels[b].accSet = _channels[b].resolved;
  }
  Write();
}

// ---------------------------------------------------------------- lifecycle

void Animator::OnEnable() {
  // The first enable only binds. Later ones restart from the rest pose and default states, unless
  // keepAnimatorStateOnDisable asks to go on from where it stopped.
  EnsureInstance();
  if (_ctrl) {
    if (_ranEnabled && !keepAnimatorStateOnDisable)
      Rebind();
    else
      EnsureBound();
  }
  _ranEnabled = true;
  // Registered even without a controller, since one may be assigned later.
  AnimationSystem::Get().Add(this);
}

// Only leaves the update list; the pose and the states stay as they are until the next OnEnable.
void Animator::OnDisable() { AnimationSystem::Get().Remove(this); }

// ---------------------------------------------------------------- parameters

int Animator::ParamIndex(int id, AnimParamType type, bool warn) const {
  // Maps an id to an index in _params, or -1 when it is unknown or of another type; setters then
  // do nothing and getters return 0 or false. A trigger may be used through the bool calls, but a
  // bool is not accepted as a trigger.
  const_cast<Animator*>(this)->EnsureInstance();
  if (!_ctrl) return -1;
  int idx = _ctrl->FindParameter(id);
  bool fits = idx >= 0 && (_ctrl->parameters[idx].type == type ||
                           (type == AnimParamType::Bool && _ctrl->parameters[idx].type == AnimParamType::Trigger));
  if (fits) return idx;
  // Warns once per id, so a call made every frame does not flood the log. A change of controller
  // does not clear this list.
  if (warn && std::find(_warnedParams.begin(), _warnedParams.end(), id) == _warnedParams.end()) {
    _warnedParams.push_back(id);
    std::string what = idx < 0 ? "no parameter with id " + std::to_string(id)
                               : "parameter '" + _ctrl->parameters[idx].name + "' has another type";
    Log::Warning("Animator on '" + (gameObject() ? gameObject()->Path() : std::string("?")) + "': " + what +
                 " (" + _ctrl->file + ")");
  }
  return -1;
}

// The flag stays up until a transition that tests it is taken, or until it is reset, so it may be
// set well before the state machine can react.
void Animator::SetTrigger(int id) {
  int i = ParamIndex(id, AnimParamType::Trigger, true);
  if (i >= 0) _params[i].b = true;
}
void Animator::ResetTrigger(int id) {
  int i = ParamIndex(id, AnimParamType::Trigger, true);
  if (i >= 0) _params[i].b = false;
}
void Animator::SetInteger(int id, int value) {
  int i = ParamIndex(id, AnimParamType::Int, true);
  if (i >= 0) _params[i].i = value;
}
int Animator::GetInteger(int id) const {
  int i = ParamIndex(id, AnimParamType::Int, true);
  return i >= 0 ? _params[i].i : 0;
}
void Animator::SetFloat(int id, float value) {
  int i = ParamIndex(id, AnimParamType::Float, true);
  if (i >= 0) _params[i].f = value;
}
float Animator::GetFloat(int id) const {
  int i = ParamIndex(id, AnimParamType::Float, true);
  return i >= 0 ? _params[i].f : 0.f;
}
void Animator::SetBool(int id, bool value) {
  int i = ParamIndex(id, AnimParamType::Bool, true);
  if (i >= 0) _params[i].b = value;
}
bool Animator::GetBool(int id) const {
  int i = ParamIndex(id, AnimParamType::Bool, true);
  return i >= 0 && _params[i].b;
}
// The const getters refresh the instance as well, so a count asked right after the controller
// field changed is that of the new controller.
int Animator::parameterCount() const {
  const_cast<Animator*>(this)->EnsureInstance();
  return static_cast<int>(_params.size());
}

// ---------------------------------------------------------------- layers and states

int Animator::layerCount() const {
  const_cast<Animator*>(this)->EnsureInstance();
  return static_cast<int>(_layers.size());
}
int Animator::GetLayerIndex(std::string_view layerName) const {
  const_cast<Animator*>(this)->EnsureInstance();
  return _ctrl ? _ctrl->FindLayer(layerName) : -1;
}
std::string Animator::GetLayerName(int layer) const {
  const_cast<Animator*>(this)->EnsureInstance();
  if (!_ctrl || layer < 0 || layer >= static_cast<int>(_ctrl->layers.size())) return {};
  return _ctrl->layers[layer].name;
}
void Animator::SetLayerWeight(int layer, float weight) {
  EnsureInstance();
  if (layer <= 0 || layer >= static_cast<int>(_layers.size())) return;  // the base layer stays at 1
  _layers[layer].weight = Mathf::Clamp01(weight);
}
float Animator::GetLayerWeight(int layer) const {
  const_cast<Animator*>(this)->EnsureInstance();
  if (layer < 0 || layer >= static_cast<int>(_layers.size())) return 0.f;
  return _layers[layer].weight;
}
bool Animator::HasState(int layer, int stateHash) const {
  const_cast<Animator*>(this)->EnsureInstance();
  return _ctrl && _ctrl->FindState(layer, stateHash) >= 0;
}
bool Animator::IsInTransition(int layer) const {
  const_cast<Animator*>(this)->EnsureInstance();
  return layer >= 0 && layer < static_cast<int>(_layers.size()) && _layers[layer].inTransition;
}

// With a layer of 0 or more only that layer is searched; a negative one searches all and takes the
// first that has the state. Returns the layer and sets state, or returns -1 when nothing matches.
int Animator::ResolveStateLayer(int stateHash, int layer, int& state) const {
  state = -1;
  if (!_ctrl) return -1;
  if (layer >= 0) {
    state = _ctrl->FindState(layer, stateHash);
    return state >= 0 ? layer : -1;
  }
  for (int l = 0; l < static_cast<int>(_ctrl->layers.size()); ++l)
    if ((state = _ctrl->FindState(l, stateHash)) >= 0) return l;
  return -1;
}

// Switches at once and drops a running transition. normalizedTime is a fraction of the state's
// length: 0.5 in a 2 second state starts at 1 second.
void Animator::Play(int stateHash, int layer, float normalizedTime) {
  EnsureInstance();
  int state;
  int li = ResolveStateLayer(stateHash, layer, state);
  if (li < 0) {
    Log::Warning("Animator on '" + (gameObject() ? gameObject()->Path() : std::string("?")) +
                 "': Play: no such state (id " + std::to_string(stateHash) + ")");
    return;
  }
  LayerState& ls = _layers[li];
  const AnimState& s = _ctrl->layers[li].states[state];
  // Negative infinity means no start time was asked for: a state that is already playing goes on
  // undisturbed, another starts at 0. Any other value restarts even the current state.
  if (std::isinf(normalizedTime) && normalizedTime < 0) {
    if (ls.state == state && !ls.inTransition) return;
    normalizedTime = 0;
  }
  ls.inTransition = false;
  ls.state = state;
  ls.time = static_cast<double>(normalizedTime) * _ctrl->StateLength(s);
  // Makes an event or exit time that lies exactly on the start point count in the next step.
  ls.fresh = true;
  ls.checkFrom = normalizedTime;
  ls.checkInclusive = true;
  // If an event handler called this, the running step ends before it writes a pose; the new state
  // shows from the next step.
  ++_gen;
}

// Duration is a fraction of the current state's length and the offset a fraction of the target's:
// 0.25 from a 2 second state fades for 0.5 seconds. An unknown state is ignored without a warning,
// unlike in Play.
void Animator::CrossFade(int stateHash, float normalizedDuration, int layer, float normalizedTimeOffset) {
  EnsureInstance();
  int state;
  int li = ResolveStateLayer(stateHash, layer, state);
  if (li < 0) return;
  LayerState& ls = _layers[li];
  // A fade under way jumps to its end, as a layer blends at most two states. This must come before
  // the lengths are read, because it changes ls.state.
  if (ls.inTransition) FinishTransition(ls);
  const AnimLayer& l = _ctrl->layers[li];
  float seconds = std::max(0.f, normalizedDuration) * _ctrl->StateLength(l.states[ls.state]);
  StartTransition(li, nullptr, state, seconds, normalizedTimeOffset * _ctrl->StateLength(l.states[state]), 0, false);
  ++_gen;
}

// Same as CrossFade, but both times are in seconds and negative ones count as 0.
void Animator::CrossFadeInFixedTime(int stateHash, float seconds, int layer, float fixedTimeOffset) {
  EnsureInstance();
  int state;
  int li = ResolveStateLayer(stateHash, layer, state);
  if (li < 0) return;
  LayerState& ls = _layers[li];
  if (ls.inTransition) FinishTransition(ls);
  StartTransition(li, nullptr, state, std::max(0.f, seconds), std::max(0.f, fixedTimeOffset), 0, false);
  ++_gen;
}

// Layer and state must be valid indices. Speed and multiplier are reported as set, while StateRate
// treats a product that is not finite as 0.
AnimatorStateInfo Animator::Info(int layer, int state, double time) const {
  AnimatorStateInfo info;
  const AnimState& s = _ctrl->layers[layer].states[state];
  info.fullPathHash = s.fullPathHash;
  info.shortNameHash = s.nameHash;
  info.length = _ctrl->StateLength(s);
  info.normalizedTime = static_cast<float>(Normalized(s, time));
  info.speed = s.speed;
  info.speedMultiplier = s.speedParameter >= 0 ? _params[s.speedParameter].f : 1.f;
  info.loop = s.clip >= 0 && _ctrl->clips[s.clip]->loops();
  return info;
}

// During a transition this is still the state being left. A bad layer or a missing controller
// gives a default info.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  const_cast<Animator*>(this)->EnsureInstance();
  if (!_ctrl || layer < 0 || layer >= static_cast<int>(_layers.size())) return {};
  return Info(layer, _layers[layer].state, _layers[layer].time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  const_cast<Animator*>(this)->EnsureInstance();
  if (!_ctrl || layer < 0 || layer >= static_cast<int>(_layers.size()) || !_layers[layer].inTransition) return {};
  return Info(layer, _layers[layer].next, _layers[layer].nextTime);
}

// ---------------------------------------------------------------- advancing

void Animator::Update(float dt) { Step(dt); }

// Looks at the object, not at the enabled flag: disabling just the component during a step does
// not end that step.
bool Animator::Aborted() const {
  return !aliveToken()->alive || IsDestroyed() || !gameObject()->activeInHierarchy();
}

void Animator::Step(float dt) {
  // An event handler that advances this animator again is ignored: the step it is inside goes on.
  if (_stepping || !gameObject() || !gameObject()->activeInHierarchy()) return;
  // Catches a controller that was assigned straight to the field, or an earlier bind that had no
  // object.
  EnsureBound();
  if (!_ctrl) return;
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(_stepping);
  // Events may switch the controller or destroy things; keep what this step walks alive.
  std::shared_ptr<const AnimatorController> hold = _ctrl;
  // A copy of the token can still be asked after a handler destroyed this animator, so it is
  // tested before any member is read.
  AliveTokenPtr alive = aliveToken();
  // Play, the cross-fades, Rebind and a controller change raise _gen; transitions the step takes
  // by itself do not.
  uint32_t gen = _gen;
  // A negative speed counts as 0 here, so backward play comes only from a state's own rate. A step
  // of 0 still tests transitions and writes the pose.
  float d = std::isfinite(dt) ? std::max(0.f, dt * speed) : 0.f;
  for (int li = 0; li < static_cast<int>(_layers.size()); ++li) {
    if (!UpdateLayer(li, d)) return;
    if (!alive->alive || _gen != gen || Aborted()) return;
  }
  // Runs after every layer has moved, so the blend sees them all at the same moment.
  Evaluate();
}

// A layer fires its events while it shows: its weight above 0 and not hidden under layers at full
// weight that key everything it keys. Without this a pose layer would fire the same event as the
// base layer it overrides.
bool Animator::FiresEvents(int li) const {
  // What remains visible is the product of what each covering layer lets through: covers at 0.25
  // and 0.5 leave 0.375, so events fire; one cover at 1 leaves 0.
  float w = li == 0 ? 1.f : _layers[li].weight;
  for (int k : _ctrl->layers[li].coveredBy) w *= 1.f - _layers[k].weight;
  return w > 0;
}

// A negative rate plays backwards; one that is not finite stops the state instead of spoiling its
// time.
float Animator::StateRate(const AnimState& s) const {
  float m = s.speedParameter >= 0 ? _params[s.speedParameter].f : 1.f;
  float r = s.speed * m;
  return std::isfinite(r) ? r : 0.f;
}

// Not wrapped: 5 seconds into a 2 second state gives 2.5, the middle of the third pass.
// ExitCrossing relies on the whole part to count passes.
double Animator::Normalized(const AnimState& s, double time) const { return time / _ctrl->StateLength(s); }

// All conditions must hold, and an empty list does. Triggers are only read here; StartTransition
// clears them, so a trigger is not lost when the exit time has not been reached yet.
bool Animator::ConditionsHold(const AnimTransition& tr) const {
  for (const AnimCondition& c : tr.conditions) {
    const ParamValue& v = _params[c.parameter];
    bool isInt = _ctrl->parameters[c.parameter].type == AnimParamType::Int;
    bool ok = false;
    switch (c.mode) {
      case AnimConditionMode::If: ok = v.b; break;
      case AnimConditionMode::IfNot: ok = !v.b; break;
      case AnimConditionMode::Greater: ok = isInt ? v.i > c.threshold : v.f > c.threshold; break;
      case AnimConditionMode::Less: ok = isInt ? v.i < c.threshold : v.f < c.threshold; break;
      // Compares integers, with the threshold cut to its whole part: 2.9 tests for 2.
      case AnimConditionMode::Equals: ok = v.i == static_cast<int>(c.threshold); break;
      case AnimConditionMode::NotEqual: ok = v.i != static_cast<int>(c.threshold); break;
    }
    if (!ok) return false;
  }
  return true;
}

// Makes the target the current state, with the time it has already played.
void Animator::FinishTransition(LayerState& ls) {
  ls.state = ls.next;
  ls.time = ls.nextTime;
  ls.fresh = ls.nextFresh;
  // Exit times were not tested during the fade, so checking resumes from where the target was
  // entered. If it came in at 0 and the fade lasted until 0.3, an exit time of 0.2 is still found
  // at the next update.
  ls.checkFrom = ls.nextCheckFrom;
  ls.checkInclusive = true;
  ls.inTransition = false;
  ls.next = -1;
}

// Sets up the fade to state to; dstTime is in seconds. With advance, the part of the step left
// after the exit point is played in the new state, so no time is lost at the switch. Scripted
// fades pass no transition and no advance. Returns false if a handler changed the state machine,
// and the caller must then stop.
bool Animator::StartTransition(int li, const AnimTransition* tr, int to, float duration, double dstTime,
                               float leftover, bool advance) {
  LayerState& ls = _layers[li];
  const AnimLayer& l = _ctrl->layers[li];
  // Triggers are used up only by the transition that is taken, so one trigger does not cause a
  // second switch.
  if (tr)
    for (const AnimCondition& c : tr->conditions)
      if (_ctrl->parameters[c.parameter].type == AnimParamType::Trigger) _params[c.parameter].b = false;
  const AnimState& dst = l.states[to];
  ls.inTransition = true;
  ls.next = to;
  ls.nextTime = dstTime;
  ls.nextFresh = true;
  ls.nextCheckFrom = Normalized(dst, dstTime);
  ls.elapsed = 0;
  ls.duration = duration;
  if (!advance) {
    if (duration <= 0) FinishTransition(ls);
    return true;
  }
  bool fire = FiresEvents(li);
  uint32_t gen = _gen;
  // The state being left has already played the whole step, so only the target is advanced.
  if (!AdvanceState(li, to, ls.nextTime, ls.nextFresh, leftover, fire)) return false;
  if (_gen != gen) return false;
  ls.elapsed = leftover;
  // A short fade may end in the step that starts it: with duration 0.1 and leftover 0.15 the
  // target is current at once.
  if (ls.elapsed >= ls.duration) FinishTransition(ls);
  return true;
}

bool Animator::UpdateLayer(int li, float dt) {
  LayerState& ls = _layers[li];
  const AnimLayer& l = _ctrl->layers[li];
  bool fire = FiresEvents(li);
  uint32_t gen = _gen;
  if (ls.inTransition) {
    // Both states play on; no other transition starts until this one is done.
    if (!AdvanceState(li, ls.state, ls.time, ls.fresh, dt, fire) || _gen != gen) return false;
    if (!AdvanceState(li, ls.next, ls.nextTime, ls.nextFresh, dt, fire) || _gen != gen) return false;
    // Counts the animator's time, not scaled by the rate of either state.
    ls.elapsed += dt;
    if (ls.elapsed >= ls.duration) FinishTransition(ls);
    return true;
  }
  const AnimState& s = l.states[ls.state];
  if (!AdvanceState(li, ls.state, ls.time, ls.fresh, dt, fire) || _gen != gen) return false;
  // From the last check to now, which can reach back further than this step after a fade.
  double n0 = ls.checkFrom, n1 = Normalized(s, ls.time);
  bool inclusive = ls.checkInclusive;
  // Moved on even if no transition is taken. An exit time whose conditions fail as it is passed is
  // therefore missed until the next pass, and the exclusive start keeps one point from counting
  // twice.
  ls.checkFrom = n1;
  ls.checkInclusive = false;
  float rate = StateRate(s);
  float len = _ctrl->StateLength(s);
  // Any State first, then the state's own transitions, each in order; the first that holds wins.
  auto test = [&](const AnimTransition& tr, float& leftover) {
    if (!ConditionsHold(tr)) return false;
    if (!tr.hasExitTime) {
      // With no exit point to measure from, the target gets the whole step.
      leftover = dt;
      return true;
    }
    double c;
    if (!ExitCrossing(tr.exitTime, n0, inclusive, n1, c)) return false;
    // Turns the normalised overshoot into seconds: length 2, rate 1, n1 1.1 and c 1.0 leave 0.2
    // seconds. The clamp is needed because the checked range can be longer than dt.
    leftover = rate > 0 ? static_cast<float>((n1 - c) * len / rate) : 0.f;
    leftover = Mathf::Clamp(leftover, 0.f, dt);
    return true;
  };
  float leftover = 0;
  const AnimTransition* taken = nullptr;
  for (const AnimTransition& tr : l.anyState) {
    // Otherwise a condition that stays true would restart the state on every step.
    if (tr.to == ls.state && !tr.canTransitionToSelf) continue;
    if (test(tr, leftover)) {
      taken = &tr;
      break;
    }
  }
  if (!taken)
    for (const AnimTransition& tr : s.transitions)
      if (test(tr, leftover)) {
        taken = &tr;
        break;
      }
  if (!taken) return true;
  // A duration that is not fixed is a fraction of the state being left, while the offset is a
  // fraction of the target.
  float duration = taken->fixedDuration ? taken->duration : taken->duration * len;
  const AnimState& dst = l.states[taken->to];
  return StartTransition(li, taken, taken->to, duration, taken->offset * _ctrl->StateLength(dst), leftover, true);
}

// time and fresh refer to the layer's own fields and are updated before any event fires, so a
// handler that asks for the state sees the new time. Returns false when a handler ended the step.
// fresh is used up even if the layer may not fire.
bool Animator::AdvanceState(int li, int stateIndex, double& time, bool& fresh, float dt, bool fire) {
  const AnimState& s = _ctrl->layers[li].states[stateIndex];
  double t0 = time;
  double t1 = t0 + static_cast<double>(dt) * StateRate(s);
  bool inclusive = fresh;
  time = t1;
  fresh = false;
  if (!fire || s.clip < 0 || _ctrl->clips[s.clip]->events.empty()) return true;
  // A state that stands still passes nothing, except for an event at its start point on the first
  // advance.
  if (t1 == t0 && !inclusive) return true;
  return FireEvents(s, t0, t1, inclusive);
}

// Calls the events whose times the state passed from t0 to t1: every pass of a looping clip,
// there and back for ping-pong, in the order they were passed.
bool Animator::FireEvents(const AnimState& s, double t0, double t1, bool inclusive) {
  const AnimationClip& clip = *_ctrl->clips[s.clip];
  const auto& ev = clip.events;
  const size_t n = ev.size();
  const double len = clip.length;
  const bool forward = t1 >= t0;
  const double lo = forward ? t0 : t1, hi = forward ? t1 : t0;
  // The start is left out unless inclusive and the end is counted. An event at 0.5 fires in the
  // step from 0 to 0.5 and not again in the one from 0.5 to 1.
  auto inside = [&](double at) {
    if (forward) return (inclusive ? at >= t0 : at > t0) && at <= t1;
    return (inclusive ? at <= t0 : at < t0) && at >= t1;
  };
  uint32_t gen = _gen;
  // Ends the walk when a handler changed the state machine, destroyed the animator or deactivated
  // its object.
  auto call = [&](size_t i) {
    if (!Dispatch(s.eventFunctions[i], ev[i].arg)) return false;
    return _gen == gen && !Aborted();
  };
  // A clip that does not repeat has one pass, so event times compare directly with the state's
  // time.
  if (clip.wrap == AnimWrap::Once) {
    for (size_t k = 0; k < n; ++k) {
      size_t i = forward ? k : n - 1 - k;
      if (inside(ev[i].time) && !call(i)) return false;
    }
    return true;
  }
  // With length 1, going from 0.8 to 2.3 visits passes 0, 1 and 2; an event at 0.5 lies at 0.5,
  // 1.5 and 2.5, and only 1.5 is inside.
  double p0 = std::floor(lo / len), p1 = std::floor(hi / len);
  // After a huge step, only the passes nearest to t1 are kept.
  if (p1 - p0 > kMaxEventPasses) {
    if (forward)
      p0 = p1 - kMaxEventPasses;
    else
      p1 = p0 + kMaxEventPasses;
  }
  for (double step = 0; step <= p1 - p0; ++step) {
    double pass = forward ? p0 + step : p1 - step;
    double base = pass * len;
    // Ping-pong: odd passes run backwards; the turning points are shared by two passes.
    bool back = clip.wrap == AnimWrap::PingPong && std::fmod(std::fabs(pass), 2.0) == 1.0;
    // Events are walked in the order of travel: a backward pass played forwards meets the last
    // event first.
    bool along = back ? !forward : forward;
    for (size_t k = 0; k < n; ++k) {
      size_t i = along ? k : n - 1 - k;
      double e = ev[i].time;
      double at;
      if (clip.wrap == AnimWrap::PingPong) {
        // An event at the clip's end belongs to the forward pass and one at 0 to the backward
        // pass, so each fires once per turn. Pass 0 keeps its event at 0, as no pass leads into it
        // when play starts there.
        if (back && e >= len) continue;
        if (!back && e <= 0 && pass != 0) continue;
        // In a backward pass the time is mirrored: with length 2, an event at 0.5 comes 1.5 into
        // pass 1, at 3.5.
        at = base + (back ? len - e : e);
      } else {
        at = base + e;
      }
      if (inside(at) && !call(i)) return false;
    }
  }
  return true;
}

// Offers the event to each live component of the animator's own object. Returns false only if a
// handler destroyed the animator.
bool Animator::Dispatch(int function, const Json& arg) {
  GameObject* go = gameObject();
  // This reference outlives a controller switch in a handler because Step holds the old
  // controller.
  const std::string& name = _ctrl->eventFunctions[function];
  AliveTokenPtr alive = aliveToken();
  bool received = false;
  for (size_t i = 0; i < go->componentCount(); ++i) {
    Component* c = go->componentAt(i);
    if (c->IsDestroyed()) continue;
    if (Registry::Invoke(c, name, arg)) received = true;
    if (!alive->alive) return false;
  }
  // The size is tested since a handler may have switched to a controller with fewer event
  // functions.
  if (!received && function < static_cast<int>(_warnedFunctions.size()) && !_warnedFunctions[function]) {
    _warnedFunctions[function] = 1;
    Log::Warning("Animator on '" + go->Path() + "': animation event '" + name + "' has no receiver");
  }
  return true;
}

// ---------------------------------------------------------------- pose

Vec3 Animator::CurrentEuler(Target& t) {
  // A quaternion does not tell which angles made it, so the angles last written are kept with
  // their quaternion. If something else turned the object, they are derived again and brought into
  // -180 to 180, for example 270 to -90.
  Quat q = t.go->transform.localRotation();
  if (!t.eulerValid || !(q == t.eulerQuat)) {
    Vec3 e = q.eulerAngles();
    for (int i = 0; i < 3; ++i)
      if (Axis(e, i) > 180.f) Axis(e, i) -= 360.f;
    t.euler = e;
    t.eulerQuat = q;
    t.eulerValid = true;
  }
  return t.euler;
}

// The binding's target must be present: the pointers are used without a test. Flags read as 1 or
// 0.
float Animator::ReadLive(int b) {
  const AnimBinding& def = _ctrl->bindings[b];
  Target& t = _targets[def.object];
  switch (def.property) {
    case AnimProperty::Position: {
      Vec3 p = t.go->transform.localPosition();
      return Axis(p, def.channel);
    }
    case AnimProperty::Rotation: {
      Vec3 e = CurrentEuler(t);
      return Axis(e, def.channel);
    }
    case AnimProperty::Scale: {
      Vec3 s = t.go->transform.localScale();
      return Axis(s, def.channel);
    }
    case AnimProperty::Active:
      return t.go->activeSelf() ? 1.f : 0.f;
    case AnimProperty::Color: {
      Color c = t.color->GetAnimatedColor();
      return Channel4(c, def.channel);
    }
    case AnimProperty::Float:
      return *_channels[b].ptr;
    case AnimProperty::Enabled:
      return _channels[b].comp->enabled() ? 1.f : 0.f;
  }
  return 0;
}

// What lies beneath the current layer: the result of the layers below it in this pass, or the live
// value if none has set the channel.
float Animator::Base(int b) {
  Channel& ch = _channels[b];
  return ch.accSet ? ch.acc : ReadLive(b);
}

// Fills slot a for the current state or slot b for the one fading in. A state without a clip sets
// neither.
void Animator::Sample(const AnimState& s, double time, bool intoB) {
  if (s.clip < 0) return;
  const AnimationClip& clip = *_ctrl->clips[s.clip];
  float ct = clip.SampleTime(time);
  for (size_t i = 0; i < clip.curves.size(); ++i) {
    Channel& ch = _channels[s.curveBindings[i]];
    float v = clip.curves[i].Evaluate(ct);
    (intoB ? ch.b : ch.a) = v;
    (intoB ? ch.bSet : ch.aSet) = true;
  }
  // Rest values keep a property from staying where an earlier state left it when this state's clip
  // does not key it.
  if (s.writeDefaults)
    for (int b : s.defaultBindings) {
      Channel& ch = _channels[b];
      (intoB ? ch.b : ch.a) = ch.rest;
      (intoB ? ch.bSet : ch.aSet) = true;
    }
}

// Blends the layers from the base upwards, each over the result of those below.
void Animator::Evaluate() {
  // Targets that went away since binding are dropped.
  for (size_t o = 0; o < _targets.size(); ++o) {
    Target& t = _targets[o];
    if (t.go && !(t.alive && t.alive->alive)) {
      const AnimBoundObject& def = _ctrl->objects[o];
      for (int a = 0; a < 3; ++a)
        for (int b : {def.position[a], def.rotation[a], def.scale[a]})
          if (b >= 0) _channels[b].resolved = false;
      if (def.active >= 0) _channels[def.active].resolved = false;
      t.go = nullptr;
    }
    if (t.color && !(t.colorAlive && t.colorAlive->alive)) {
      for (int b : _ctrl->objects[o].color)
        if (b >= 0) _channels[b].resolved = false;
      t.color = nullptr;
    }
    for (int b : _ctrl->objects[o].floats) {
      Channel& ch = _channels[b];
      if (ch.ptr && !(ch.ptrAlive && ch.ptrAlive->alive)) ch.resolved = false, ch.ptr = nullptr;
    }
    for (int b : _ctrl->objects[o].enabled) {
      Channel& ch = _channels[b];
      if (ch.comp && !(ch.ptrAlive && ch.ptrAlive->alive)) ch.resolved = false, ch.comp = nullptr;
    }
  }
  // Results of the previous pass must not serve as a base for this one.
  for (Channel& ch : _channels) ch.accSet = false;
  for (size_t li = 0; li < _layers.size(); ++li) {
    const LayerState& ls = _layers[li];
    const AnimLayer& l = _ctrl->layers[li];
    float w = li == 0 ? 1.f : ls.weight;
    if (w <= 0) continue;
    // The slots are shared between layers, so whatever a lower layer sampled is cleared first.
    for (int b : l.bindings) _channels[b].aSet = _channels[b].bSet = false;
    Sample(l.states[ls.state], ls.time, false);
    float blend = 1;
    if (ls.inTransition) {
      Sample(l.states[ls.next], ls.nextTime, true);
      // 0.1 seconds into a fade of 0.4 gives 0.25.
      blend = ls.duration > 0 ? Mathf::Clamp01(ls.elapsed / ls.duration) : 1.f;
    }
    for (int b : l.bindings) {
      Channel& ch = _channels[b];
      if (!ch.resolved) continue;
      AnimProperty p = _ctrl->bindings[b].property;
      float v;
      if (ls.inTransition) {
        if (!ch.aSet && !ch.bSet) continue;
        // If just one of the two states sets the property, the other side is the value beneath, so
        // the property fades in or out instead of jumping.
        float va = ch.aSet ? ch.a : Base(b);
        float vb = ch.bSet ? ch.b : Base(b);
        v = Mix(p, va, vb, blend);
      } else {
        if (!ch.aSet) continue;
        v = ch.a;
      }
      // At weight 0.25, a value of 20 over 10 gives 12.5. At full weight the base is not read at
      // all.
      ch.acc = w >= 1 ? v : Mix(p, Base(b), v, w);
      ch.accSet = true;
    }
  }
  Write();
}

// Applies the accumulators. Values are compared first, so setters run only for real changes, and
// axes that are not keyed keep their live value.
void Animator::Write() {
  auto set = [&](int b) { return b >= 0 && _channels[b].accSet && _channels[b].resolved; };
  for (size_t o = 0; o < _targets.size(); ++o) {
    Target& t = _targets[o];
    const AnimBoundObject& def = _ctrl->objects[o];
    if (t.go && t.alive && t.alive->alive) {
      Transform& tr = t.go->transform;
      if (set(def.position[0]) || set(def.position[1]) || set(def.position[2])) {
        Vec3 p = tr.localPosition(), q = p;
        for (int a = 0; a < 3; ++a)
          if (set(def.position[a])) Axis(q, a) = _channels[def.position[a]].acc;
        if (!(q == p)) tr.SetLocalPosition(q);
      }
      if (set(def.rotation[0]) || set(def.rotation[1]) || set(def.rotation[2])) {
        Vec3 e = CurrentEuler(t), f = e;
        for (int a = 0; a < 3; ++a)
          if (set(def.rotation[a])) Axis(f, a) = _channels[def.rotation[a]].acc;
        if (!(f == e)) {
          tr.SetLocalRotation(Quat::Euler(f));
          t.euler = f;
          // Reads back what the transform stored, so that CurrentEuler recognises it next time and
          // returns exactly the angles written.
          t.eulerQuat = tr.localRotation();
          t.eulerValid = true;
        }
      }
      if (set(def.scale[0]) || set(def.scale[1]) || set(def.scale[2])) {
        Vec3 s = tr.localScale(), q = s;
        for (int a = 0; a < 3; ++a)
          if (set(def.scale[a])) Axis(q, a) = _channels[def.scale[a]].acc;
        if (!(q == s)) tr.SetLocalScale(q);
      }
    }
    if (t.color && t.colorAlive && t.colorAlive->alive &&
        (set(def.color[0]) || set(def.color[1]) || set(def.color[2]) || set(def.color[3]))) {
      Color c = t.color->GetAnimatedColor(), d = c;
      for (int k = 0; k < 4; ++k)
        if (set(def.color[k])) Channel4(d, k) = _channels[def.color[k]].acc;
      if (!(c == d)) t.color->SetAnimatedColor(d);
    }
    // Written through the pointer without a comparison; no setter runs.
    for (int b : def.floats)
      if (set(b) && _channels[b].ptr) *_channels[b].ptr = _channels[b].acc;
  }
  // Enabled flags and activation last: they run other components' callbacks, which may change
  // this animator or deactivate its object.
  AliveTokenPtr alive = aliveToken();
  uint32_t gen = _gen;
  for (size_t o = 0; o < _targets.size(); ++o)
    for (int b : _ctrl->objects[o].enabled) {
      Channel& ch = _channels[b];
      if (!set(b) || !ch.comp || !(ch.ptrAlive && ch.ptrAlive->alive)) continue;
      // A flag that blends from 1 to 0 switches off once it falls below one half.
      bool on = ch.acc >= 0.5f;
      if (ch.comp->enabled() != on) {
        ch.comp->SetEnabled(on);
        // The callback may have destroyed this animator or rebuilt its arrays, so nothing of it
        // may be touched after that.
        if (!alive->alive || _gen != gen) return;
      }
    }
  for (size_t o = 0; o < _targets.size(); ++o) {
    Target& t = _targets[o];
    int b = _ctrl->objects[o].active;
    // Tokens are tested again for each object, because an earlier activation may have destroyed
    // this one.
    if (!set(b) || !t.go || !(t.alive && t.alive->alive)) continue;
    bool on = _channels[b].acc >= 0.5f;
    if (t.go->activeSelf() != on) {
      t.go->SetActive(on);
      if (!alive->alive || _gen != gen) return;
    }
  }
}

// ---------------------------------------------------------------- system

AnimationSystem& AnimationSystem::Get() {
  static AnimationSystem s;
  return s;
}

// The index doubles as the membership mark, so adding twice has no effect. The first animator to
// arrive registers the system with the engine.
void AnimationSystem::Add(Animator* a) {
  if (a->_sysIndex >= 0) return;
  if (!_registered) {
    Engine::Get().AddSystem(this);
    _registered = true;
  }
  a->_sysIndex = static_cast<int>(_list.size());
  _list.push_back(a);
  ++_count;
}

// Leaves an empty slot instead of closing the gap: the other indices stay right, and a pass in
// progress does not skip anyone.
void AnimationSystem::Remove(Animator* a) {
  if (a->_sysIndex < 0) return;
  _list[a->_sysIndex] = nullptr;
  a->_sysIndex = -1;
  --_count;
  _holes = true;
}

void AnimationSystem::OnAnimate(float dt) {
  // Animators enabled during this pass start next frame; removed ones leave holes until the end.
  const size_t n = _list.size();
  for (size_t i = 0; i < n; ++i) {
    Animator* a = _list[i];
    if (!a) continue;
    // Unscaled animators ignore the dt passed in.
    a->Advance(a->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime : dt);
  }
  // Closes the gaps in order and renews each index, which Remove depends on: with the middle of
  // three entries gone, the third moves from index 2 to 1.
  if (_holes) {
    size_t w = 0;
    for (size_t i = 0; i < _list.size(); ++i)
      if (_list[i]) {
        _list[i]->_sysIndex = static_cast<int>(w);
        _list[w++] = _list[i];
      }
    _list.resize(w);
    _holes = false;
  }
}

// Animators that are still around get their index cleared, so a later Remove does nothing and a
// later Add works; the next Add also registers with the engine again.
void AnimationSystem::OnShutdown() {
  for (Animator* a : _list)
    if (a) a->_sysIndex = -1;
  _list.clear();
  _count = 0;
  _holes = false;
  _registered = false;
}

}  // namespace engine
