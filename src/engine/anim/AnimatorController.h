#pragma once
// Animation clips and state machines, loaded from content/animations/:
//   <name>.clip.json        one clip: curves keyed on named descendants, and events
//   <name>.controller.json  parameters, layers, states and transitions (clips by name or inline)
// The format is described in content/animations/README.md. Loading validates everything and
// throws ContentError naming the file and the field; loaded assets are immutable and shared.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::json;

enum class AnimWrap : uint8_t { Once, Loop, PingPong };
enum class KeyInterp : uint8_t { Linear, Constant, Smooth };
enum class AnimProperty : uint8_t { Position, Rotation, Scale, Active, Color, Float, Enabled };

struct AnimKey {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope (value per second) arriving at the key; smooth segments only
  float outTangent = 0;  // slope leaving the key
  KeyInterp interp = KeyInterp::Linear;  // shape of the segment that starts at this key
};

// One animated float channel of one object.
struct AnimCurve {
  std::string path;        // relative to the animator's object; "" is the object itself
  AnimProperty property = AnimProperty::Position;
  uint8_t channel = 0;     // x, y, z (0..2) or r, g, b, a (0..3)
  std::string floatName;   // Float: the property name; Enabled: the component type's name
  std::vector<AnimKey> keys;  // sorted by time, at least one

  float Evaluate(float t) const;
};

struct AnimEvent {
  float time = 0;
  std::string function;
  Json arg;  // null, an integer, a float or a string
};

struct AnimationClip {
  std::string name;
  std::string file;  // for messages
  float length = 1;  // seconds, > 0
  AnimWrap wrap = AnimWrap::Once;
  std::vector<AnimCurve> curves;
  std::vector<AnimEvent> events;  // sorted by time

  bool loops() const { return wrap != AnimWrap::Once; }
  // The clip time shown at an (unbounded) state time.
  float SampleTime(double stateTime) const;

  // content/animations/<name>.clip.json (cached).
  static std::shared_ptr<const AnimationClip> Load(const std::string& name);
  static std::shared_ptr<const AnimationClip> Parse(const Json& j, const std::string& file, const std::string& where,
                                                    const std::string& name);
};

enum class AnimParamType : uint8_t { Float, Int, Bool, Trigger };

struct AnimParam {
  std::string name;
  int hash = 0;
  AnimParamType type = AnimParamType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class AnimConditionMode : uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimCondition {
  int parameter = 0;  // index into the controller's parameters
  AnimConditionMode mode = AnimConditionMode::If;
  float threshold = 0;
};

struct AnimTransition {
  int to = 0;  // state index in the same layer
  std::vector<AnimCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;        // normalised time of the source state
  float duration = 0;        // cross-fade length
  bool fixedDuration = true; // duration in seconds; else a fraction of the source clip's length
  float offset = 0;          // normalised start time of the destination
  bool canTransitionToSelf = true;  // Any State transitions only
};

struct AnimState {
  std::string name;
  int nameHash = 0;      // StringToHash(name)
  int fullPathHash = 0;  // StringToHash(layer + "." + name)
  int clip = -1;         // index into the controller's clips; -1: an empty state
  float speed = 1;
  int speedParameter = -1;  // float parameter multiplying the speed
  bool writeDefaults = true;
  std::vector<AnimTransition> transitions;
  // Bound to the controller: the binding of each clip curve, the layer bindings this state does
  // not key (set to their rest values when writeDefaults), and the controller-wide id of each
  // clip event's function.
  std::vector<int> curveBindings;
  std::vector<int> defaultBindings;
  std::vector<int> eventFunctions;
};

struct AnimLayer {
  std::string name;
  int nameHash = 0;
  float defaultWeight = 1;
  int defaultState = 0;
  std::vector<AnimState> states;
  std::vector<AnimTransition> anyState;
  std::vector<int> bindings;  // every binding that a state of this layer keys, sorted
  // Higher layers that key everything this one keys: at full weight they hide it, and a hidden
  // layer fires no events.
  std::vector<int> coveredBy;
};

// One animated channel of the controller (shared by every clip that keys it).
struct AnimBinding {
  int object = 0;  // index into objects
  AnimProperty property = AnimProperty::Position;
  uint8_t channel = 0;
  std::string floatName;
};

// One animated object path, with the bindings of its channels (-1 when not animated).
struct AnimBoundObject {
  std::string path;
  int position[3] = {-1, -1, -1};
  int rotation[3] = {-1, -1, -1};
  int scale[3] = {-1, -1, -1};
  int color[4] = {-1, -1, -1, -1};
  int active = -1;
  std::vector<int> floats;
  std::vector<int> enabled;
};

class AnimatorController {
 public:
  std::string name;
  std::string file;
  std::vector<AnimParam> parameters;
  std::vector<AnimLayer> layers;
  std::vector<std::shared_ptr<const AnimationClip>> clips;
  std::vector<AnimBinding> bindings;
  std::vector<AnimBoundObject> objects;
  std::vector<std::string> eventFunctions;  // interned event function names

  int FindParameter(int hash) const;
  int FindLayer(std::string_view layerName) const;
  // State index in a layer by short or full-path hash; -1 when absent.
  int FindState(int layer, int hash) const;
  float StateLength(const AnimState& s) const { return s.clip >= 0 ? clips[s.clip]->length : 1.f; }

  // content/animations/<name>.controller.json (cached). Throws ContentError.
  static std::shared_ptr<const AnimatorController> Load(const std::string& name);
  // Logs the error and returns nullptr.
  static std::shared_ptr<const AnimatorController> TryLoad(const std::string& name);
  // Every controller and clip under animations/ (start-up checks them all). Throws the first
  // ContentError.
  static void LoadAll();
  // From JSON text; file is the name used in messages. Clips named by string load from files.
  static std::shared_ptr<const AnimatorController> Parse(const std::string& text, const std::string& file);
  static void ClearCache();
};

// FNV-1a of the name: the same name always gives the same id, so ids can be computed once.
constexpr int AnimatorStringToHash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

}  // namespace engine
