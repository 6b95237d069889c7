#pragma once
// Component registry: every component type registers its content name, its fields (typed, filled
// from JSON content) and its named operations (called by animation events and by name).
//
//   FB_REGISTER_COMPONENT(Spinner) {
//     t.Field("speed", &Spinner::speed);
//     t.Field("target", &Spinner::target);      // Ref<GameObject> / Ref<SomeComponent>: a path
//     t.Require("target");                      // a load without it fails, naming the field
//     t.RequireComponent<Rigidbody>("a spinner turns its body");
//     t.Check([](const Spinner& s, std::string& field, std::string& err) { ... });
//     t.Operation("Flip", &Spinner::Flip);      // void() or void(int|float|std::string)
//   }
//
// Requirements and checks run once a loaded tree is complete (every reference resolved, before
// anything in it wakes): a template when it is loaded, a scene when it is built, and every
// instance of a template. A component made in code is not checked.
//
// Field value types: bool, int, float, double, std::string, Vec2, Vec3, Color, Quat (Euler
// degrees), enums registered with FB_REGISTER_ENUM, Ref<GameObject>, Ref<Transform>, Ref<T> for a
// component T, std::vector of any of these, std::array<T, N>.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

using Json = nlohmann::json;

// Resolves object paths while a tree is being built; collects pending reference fixups.
class LoadContext {
 public:
  // The object that holds the field; relative paths start here.
  GameObject* current = nullptr;
  // The root of the tree being built ("/X" paths start there).
  GameObject* root = nullptr;
  std::string file;
  std::string fieldPath;  // "Object/Path: Type.field" for messages

  // Deferred: fn is called after the whole tree exists, with the resolved object (or nullptr
  // when the path was empty/null). A path that names nothing is an error.
  void Defer(std::string path, std::function<bool(GameObject*, std::string& err)> fn);

  struct Fixup {
    GameObject* from;
    std::string path;
    std::string where;
    std::function<bool(GameObject*, std::string& err)> apply;
  };
  std::vector<Fixup> fixups;
};

GameObject* ResolvePath(GameObject* from, GameObject* root, std::string_view path);

// Enum names for content ("KickA" or its number).
template <class E>
struct EnumNames {
  static inline std::vector<std::pair<std::string, int>> names;
  static inline bool registered = false;
};

template <class T>
struct FieldCodec;  // specialised below

struct FieldInfo {
  std::string name;
  std::string typeName;
  // Applies the JSON value to the component; false with a message on a type error.
  std::function<bool(Component*, const Json&, LoadContext&, std::string& err)> apply;
  // Whether the field holds something (a reference that names an object, a list whose entries
  // are all set, a text that is not empty); empty for types that always hold a value.
  std::function<bool(const Component*)> isSet;
  bool required = false;
};

// A rule on a loaded component: false, with the field it concerns and a message, when broken.
using ContentRule = std::function<bool(const Component*, std::string& field, std::string& err)>;

struct OperationInfo {
  std::string name;
  // The argument is null, an integer, a number or a string, as the event gives it.
  std::function<void(Component*, const Json& arg)> call;
};

struct ComponentType {
  std::string name;
  std::type_index type{typeid(void)};
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  std::vector<ContentRule> rules;
  // Registered base classes whose fields and operations this type inherits (looked up lazily, so
  // registration order across files does not matter).
  std::vector<std::type_index> bases;
  const FieldInfo* FindField(std::string_view n) const;
  const OperationInfo* FindOperation(std::string_view n) const;
  // Checks the required fields and rules of this type and its bases on a loaded component;
  // false with "Type.field" and a message for the first one broken.
  bool CheckLoaded(const Component* c, std::string& where, std::string& err) const;
};

// What counts as set for a required field: a reference to an object, a list with entries that
// are all set, a text that is not empty.
template <class V>
struct FieldPresence {
  static constexpr bool kKnown = false;
};
template <class T>
struct FieldPresence<Ref<T>> {
  static constexpr bool kKnown = true;
  static bool IsSet(const Ref<T>& r) { return r.get() != nullptr; }
};
template <>
struct FieldPresence<std::string> {
  static constexpr bool kKnown = true;
  static bool IsSet(const std::string& s) { return !s.empty(); }
};
template <class V>
struct FieldPresence<std::vector<V>> {
  static constexpr bool kKnown = true;
  static bool IsSet(const std::vector<V>& v) {
    if (v.empty()) return false;
    if constexpr (FieldPresence<V>::kKnown)
      for (const V& e : v)
        if (!FieldPresence<V>::IsSet(e)) return false;
    return true;
  }
};

class Registry {
 public:
  static Registry& Get();
  const ComponentType* Find(std::string_view name) const;
  const ComponentType* Find(std::type_index t) const;
  ComponentType& Add(std::string name, std::type_index t, std::function<std::unique_ptr<Component>()> create);
  std::vector<const ComponentType*> All() const;
  // Creates a registered component on go (Awake/OnEnable as for AddComponent).
  Component* AddTo(GameObject* go, const ComponentType& type);
  // Calls a named operation on a component; false when the type has no such operation.
  static bool Invoke(Component* c, std::string_view op, const Json& arg = nullptr);

 private:
  std::vector<std::unique_ptr<ComponentType>> _types;
  std::unordered_map<std::string, ComponentType*> _byName;
  std::unordered_map<std::type_index, ComponentType*> _byType;
};

// A mistake in a registration (found when the program starts, before any content loads).
[[noreturn]] void RegistrationError(const std::string& what);

// The content name a component type is registered under (its C++ name when not yet registered).
template <class T>
std::string_view RegisteredName() {
  const ComponentType* t = Registry::Get().Find(std::type_index(typeid(T)));
  return t ? std::string_view(t->name) : std::string_view(typeid(T).name());
}

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& t) : _t(t) {}
  // The member may belong to C or to one of its bases.
  template <class V, class B>
    requires std::is_base_of_v<B, C>
  TypeBuilder& Field(std::string name, V B::*member) {
    FieldInfo f;
    f.name = name;
    f.typeName = FieldCodec<V>::Name();
    f.apply = [member](Component* c, const Json& j, LoadContext& ctx, std::string& err) {
      return FieldCodec<V>::Read(j, static_cast<C*>(c)->*member, ctx, err);
    };
    if constexpr (FieldPresence<V>::kKnown)
      f.isSet = [member](const Component* c) { return FieldPresence<V>::IsSet(static_cast<const C*>(c)->*member); };
    _t.fields.push_back(std::move(f));
    return *this;
  }
  // The field (declared above, a reference, list or text) must be set once the content is
  // loaded: a load that leaves it unset fails, naming the file, the object and the field.
  TypeBuilder& Require(std::string_view field) {
    for (auto& f : _t.fields)
      if (f.name == field) {
        if (!f.isSet) RegistrationError("Require(\"" + std::string(field) + "\"): a " + f.typeName + " field is always set");
        f.required = true;
        return *this;
      }
    RegistrationError("Require(\"" + std::string(field) + "\"): no such field declared before it");
    return *this;
  }
  // The component's object must also carry a T; `why` ends the message ("needs a Rigidbody: why").
  template <class T>
  TypeBuilder& RequireComponent(std::string why) {
    _t.rules.push_back([why = std::move(why)](const Component* c, std::string& field, std::string& err) {
      if (c->gameObject()->template GetComponent<T>()) return true;
      field.clear();
      err = "needs a " + std::string(RegisteredName<T>()) + " on the same object (" + why + ")";
      return false;
    });
    return *this;
  }
  // A rule on the loaded values (a pool of at least one, a turret with a barrel): return false
  // with the field concerned and a message when it is broken.
  TypeBuilder& Check(std::function<bool(const C&, std::string& field, std::string& err)> rule) {
    _t.rules.push_back([rule = std::move(rule)](const Component* c, std::string& field, std::string& err) {
      return rule(*static_cast<const C*>(c), field, err);
    });
    return *this;
  }
  // Inherit the fields and operations registered for a base class.
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, C>);
    _t.bases.push_back(std::type_index(typeid(B)));
    return *this;
  }
  template <class B>
    requires std::is_base_of_v<B, C>
  TypeBuilder& Operation(std::string name, void (B::*fn)()) {
    _t.operations.push_back({std::move(name), [fn](Component* c, const Json&) { (static_cast<C*>(c)->*fn)(); }});
    return *this;
  }
  template <class B>
    requires std::is_base_of_v<B, C>
  TypeBuilder& Operation(std::string name, void (B::*fn)(int)) {
    _t.operations.push_back({std::move(name), [fn](Component* c, const Json& a) {
                               (static_cast<C*>(c)->*fn)(a.is_number() ? a.get<int>() : 0);
                             }});
    return *this;
  }
  template <class B>
    requires std::is_base_of_v<B, C>
  TypeBuilder& Operation(std::string name, void (B::*fn)(float)) {
    _t.operations.push_back({std::move(name), [fn](Component* c, const Json& a) {
                               (static_cast<C*>(c)->*fn)(a.is_number() ? a.get<float>() : 0.f);
                             }});
    return *this;
  }
  template <class B>
    requires std::is_base_of_v<B, C>
  TypeBuilder& Operation(std::string name, void (B::*fn)(const std::string&)) {
    _t.operations.push_back({std::move(name), [fn](Component* c, const Json& a) {
                               (static_cast<C*>(c)->*fn)(a.is_string() ? a.get<std::string>() : std::string());
                             }});
    return *this;
  }
  ComponentType& type() { return _t; }

 private:
  ComponentType& _t;
};

template <class C>
TypeBuilder<C> RegisterComponentType(std::string name) {
  auto& t = Registry::Get().Add(std::move(name), std::type_index(typeid(C)),
                                [] { return std::unique_ptr<Component>(new C()); });
  return TypeBuilder<C>(t);
}

// Registers a component type under its C++ name at static-initialisation time.
#define FB_REGISTER_COMPONENT_AS(Type, Name)                                                  \
  static void fb_register_fields_##Type(::engine::TypeBuilder<Type>& t);                      \
  namespace {                                                                                 \
  const bool fb_registered_##Type = [] {                                                      \
    auto t = ::engine::RegisterComponentType<Type>(Name);                                     \
    fb_register_fields_##Type(t);                                                             \
    return true;                                                                              \
  }();                                                                                        \
  }                                                                                           \
  static void fb_register_fields_##Type([[maybe_unused]] ::engine::TypeBuilder<Type>& t)
#define FB_REGISTER_COMPONENT(Type) FB_REGISTER_COMPONENT_AS(Type, #Type)

// Registers enum names for content: FB_REGISTER_ENUM(PoseStart, {{"KickA", 0}, {"BoxingA", 1}}).
#define FB_REGISTER_ENUM(E, ...)                                 \
  namespace {                                                    \
  const bool fb_enum_registered_##E = [] {                       \
    ::engine::EnumNames<E>::names = __VA_ARGS__;                 \
    ::engine::EnumNames<E>::registered = true;                   \
    return true;                                                 \
  }();                                                           \
  }

// ---------------------------------------------------------------- codecs

std::string JsonTypeName(const Json& j);

template <>
struct FieldCodec<bool> {
  static const char* Name() { return "bool"; }
  static bool Read(const Json& j, bool& out, LoadContext&, std::string& err) {
    if (j.is_boolean()) { out = j.get<bool>(); return true; }
    if (j.is_number_integer()) { out = j.get<int64_t>() != 0; return true; }
    err = "expected a bool, got " + JsonTypeName(j);
    return false;
  }
};

template <>
struct FieldCodec<int> {
  static const char* Name() { return "int"; }
  static bool Read(const Json& j, int& out, LoadContext&, std::string& err);
};
template <>
struct FieldCodec<float> {
  static const char* Name() { return "float"; }
  static bool Read(const Json& j, float& out, LoadContext&, std::string& err);
};
template <>
struct FieldCodec<double> {
  static const char* Name() { return "float"; }
  static bool Read(const Json& j, double& out, LoadContext& ctx, std::string& err) {
    float f = 0;
    if (!FieldCodec<float>::Read(j, f, ctx, err)) return false;
    out = j.get<double>();
    return true;
  }
};
template <>
struct FieldCodec<std::string> {
  static const char* Name() { return "string"; }
  static bool Read(const Json& j, std::string& out, LoadContext&, std::string& err) {
    if (j.is_string()) { out = j.get<std::string>(); return true; }
    if (j.is_null()) { out.clear(); return true; }
    err = "expected a string, got " + JsonTypeName(j);
    return false;
  }
};
template <>
struct FieldCodec<Vec2> {
  static const char* Name() { return "vec2"; }
  static bool Read(const Json& j, Vec2& out, LoadContext&, std::string& err);
};
template <>
struct FieldCodec<Vec3> {
  static const char* Name() { return "vec3"; }
  static bool Read(const Json& j, Vec3& out, LoadContext&, std::string& err);
};
template <>
struct FieldCodec<Color> {
  static const char* Name() { return "color"; }
  static bool Read(const Json& j, Color& out, LoadContext&, std::string& err);
};
template <>
struct FieldCodec<Quat> {
  static const char* Name() { return "rotation"; }
  static bool Read(const Json& j, Quat& out, LoadContext& ctx, std::string& err) {
    Vec3 e;
    if (j.is_number()) { out = Quat::Euler(0, 0, j.get<float>()); return true; }
    if (!FieldCodec<Vec3>::Read(j, e, ctx, err)) return false;
    out = Quat::Euler(e);
    return true;
  }
};

template <class E>
  requires std::is_enum_v<E>
struct FieldCodec<E> {
  static const char* Name() { return "enum"; }
  static bool Read(const Json& j, E& out, LoadContext&, std::string& err) {
    if (j.is_number_integer()) {
      out = static_cast<E>(j.get<int>());
      return true;
    }
    if (j.is_string()) {
      auto s = j.get<std::string>();
      for (auto& [n, v] : EnumNames<E>::names)
        if (n == s) { out = static_cast<E>(v); return true; }
      err = "unknown enum value \"" + s + "\"";
      if (!EnumNames<E>::names.empty()) {
        err += " (one of";
        for (auto& [n, v] : EnumNames<E>::names) err += " " + n;
        err += ")";
      }
      return false;
    }
    err = "expected an enum name or number, got " + JsonTypeName(j);
    return false;
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string NameStr() { return std::string("list of ") + FieldCodec<T>::Name(); }
  static const char* Name() { static std::string n = NameStr(); return n.c_str(); }
  static bool Read(const Json& j, std::vector<T>& out, LoadContext& ctx, std::string& err) {
    if (!j.is_array()) { err = "expected a list, got " + JsonTypeName(j); return false; }
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;
        if (!FieldCodec<bool>::Read(j[i], b, ctx, err)) { err = "[" + std::to_string(i) + "]: " + err; return false; }
        out[i] = b;
      } else {
        if (!ReadElement(j[i], out, i, ctx, err)) { err = "[" + std::to_string(i) + "]: " + err; return false; }
      }
    }
    return true;
  }
  static bool ReadElement(const Json& j, std::vector<T>& out, size_t i, LoadContext& ctx, std::string& err);
};

template <class T, size_t N>
struct FieldCodec<std::array<T, N>> {
  static const char* Name() { static std::string n = "array of " + std::to_string(N) + " " + FieldCodec<T>::Name(); return n.c_str(); }
  static bool Read(const Json& j, std::array<T, N>& out, LoadContext& ctx, std::string& err) {
    if (!j.is_array() || j.size() != N) {
      err = "expected a list of " + std::to_string(N) + ", got " + (j.is_array() ? std::to_string(j.size()) + " entries" : JsonTypeName(j));
      return false;
    }
    for (size_t i = 0; i < N; ++i)
      if (!FieldCodec<T>::Read(j[i], out[i], ctx, err)) { err = "[" + std::to_string(i) + "]: " + err; return false; }
    return true;
  }
};

// References by path, resolved once the whole tree exists.
template <class T>
struct FieldCodec<Ref<T>> {
  static const char* Name() { return "reference"; }
  static bool Read(const Json& j, Ref<T>& out, LoadContext& ctx, std::string& err) {
    if (j.is_null()) { out.reset(); return true; }
    if (!j.is_string()) { err = "expected an object path, got " + JsonTypeName(j); return false; }
    Ref<T>* target = &out;
    ctx.Defer(j.get<std::string>(), [target](GameObject* go, std::string& e) {
      if (!go) { target->reset(); return true; }
      if constexpr (std::is_same_v<T, GameObject>) {
        *target = go->ref();
      } else if constexpr (std::is_same_v<T, Transform>) {
        *target = Ref<Transform>(&go->transform, go->aliveToken());
      } else {
        T* c = go->GetComponent<T>();
        if (!c) { e = "object '" + go->Path() + "' has no component of the referenced type"; return false; }
        *target = c->template ref<T>();
      }
      return true;
    });
    return true;
  }
};

template <class T>
bool FieldCodec<std::vector<T>>::ReadElement(const Json& j, std::vector<T>& out, size_t i, LoadContext& ctx,
                                             std::string& err) {
  if constexpr (requires { typename T::element_type; }) {
    return FieldCodec<T>::Read(j, out[i], ctx, err);
  } else {
    return FieldCodec<T>::Read(j, out[i], ctx, err);
  }
}

}  // namespace engine
