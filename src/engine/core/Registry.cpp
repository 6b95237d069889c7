/*
 * Turns JSON values into component fields and keeps the table of component types through which
 * components are created, checked and called by name. The codecs here parse into locals and write
 * the field only on success; on failure they return false with a message in err. Lookups and
 * checks handle a type's own entries first, then its bases, which are resolved by type index at
 * call time. References are only queued while a tree is read, and ResolvePath later finds the
 * object a path names.
 */
#include "engine/core/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/Log.h"

namespace engine {

std::string JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

bool FieldCodec<int>::Read(const Json& j, int& out, LoadContext&, std::string& err) {
  if (j.is_number_integer()) {
    // Clamping keeps large unsigned values positive, so they fail the range test;
    // 18446744073709551615 cast directly would become -1 and pass it.
    int64_t v = j.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(j.get<uint64_t>(), INT64_MAX))
                                       : j.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      err = "integer out of range";
      return false;
    }
    out = static_cast<int>(v);
    return true;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // Accepts 2.0 but lets 2.5 fall through to the type error. The size limit must hold before the
    // cast, since converting a double that does not fit an int is undefined.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 2147483647.0) {
      out = static_cast<int>(d);
      return true;
    }
  }
  if (j.is_boolean()) {
    out = j.get<bool>() ? 1 : 0;
    return true;
  }
  err = "expected an integer, got " + JsonTypeName(j);
  return false;
}

bool FieldCodec<float>::Read(const Json& j, float& out, LoadContext&, std::string& err) {
  if (j.is_number()) {
    double d = j.get<double>();
    // The limit sits below the largest float, about 3.4e38, so the cast cannot overflow to
    // infinity.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) {
      err = "number out of range";
      return false;
    }
    out = static_cast<float>(d);
    return true;
  }
  err = "expected a number, got " + JsonTypeName(j);
  return false;
}

// Writes only as many floats as the list holds, so the caller's initial values stand in for
// omitted ones: 0 for z in a Vec3, 1 for alpha in a Color. out needs room for maxN floats and may
// be partly written on failure.
static bool ReadFloats(const Json& j, float* out, size_t minN, size_t maxN, std::string& err) {
  if (!j.is_array() || j.size() < minN || j.size() > maxN) {
    err = "expected a list of " + std::to_string(minN) + (minN != maxN ? ".." + std::to_string(maxN) : "") +
          " numbers, got " + JsonTypeName(j);
    return false;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number() || !std::isfinite(j[i].get<double>()) || std::fabs(j[i].get<double>()) > 3.0e38) {
      err = "[" + std::to_string(i) + "]: expected a number, got " + JsonTypeName(j[i]);
      return false;
    }
    out[i] = j[i].get<float>();
  }
  return true;
}

bool FieldCodec<Vec2>::Read(const Json& j, Vec2& out, LoadContext&, std::string& err) {
  float v[2] = {0, 0};
  if (!ReadFloats(j, v, 2, 2, err)) return false;
  out = {v[0], v[1]};
  return true;
}

bool FieldCodec<Vec3>::Read(const Json& j, Vec3& out, LoadContext&, std::string& err) {
  float v[3] = {0, 0, 0};
  if (!ReadFloats(j, v, 2, 3, err)) return false;
  out = {v[0], v[1], v[2]};
  return true;
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool FieldCodec<Color>::Read(const Json& j, Color& out, LoadContext&, std::string& err) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
      // Alpha starts at 255 because the short form has only three pairs: "#ff8000" gives 1, 0.502,
      // 0 and alpha 1.
      int v[4] = {0, 0, 0, 255};
      bool ok = true;
      for (size_t k = 0; k < (s.size() - 1) / 2; ++k) {
        int hi = HexDigit(s[1 + 2 * k]), lo = HexDigit(s[2 + 2 * k]);
        if (hi < 0 || lo < 0) ok = false;
        v[k] = hi * 16 + lo;
      }
      if (ok) {
        out = {v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
        return true;
      }
    }
    err = "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"";
    return false;
  }
  float v[4] = {1, 1, 1, 1};
  if (!ReadFloats(j, v, 3, 4, err)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

// ---------------------------------------------------------------- registry

Registry& Registry::Get() {
  // Built on first use, so registrations that run during static initialisation find it ready
  // whatever the order of the source files.
  static Registry r;
  return r;
}

// A field of the type itself hides one of the same name in a base; bases are searched depth first
// in the order they were declared, and unregistered ones are skipped. The pointer refers into the
// fields vector, so adding fields can invalidate it.
const FieldInfo* ComponentType::FindField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  for (auto& b : bases)
    if (const ComponentType* bt = Registry::Get().Find(b))
      if (const FieldInfo* f = bt->FindField(n)) return f;
  return nullptr;
}

const OperationInfo* ComponentType::FindOperation(std::string_view n) const {
  for (auto& o : operations)
    if (o.name == n) return &o;
  for (auto& b : bases)
    if (const ComponentType* bt = Registry::Get().Find(b))
      if (const OperationInfo* o = bt->FindOperation(n)) return o;
  return nullptr;
}

namespace {
// Passes shownName unchanged through the recursion, so a broken base rule is reported under the
// component's own type. A rule may rely on the required fields of the type that declares it, but
// not on those of its bases, which are checked afterwards.
bool CheckAs(const ComponentType& t, const std::string& shownName, const Component* c, std::string& where,
             std::string& err) {
  for (auto& f : t.fields)
    if (f.required && !f.isSet(c)) {
      where = shownName + "." + f.name;
      err = f.typeName == std::string("reference") ? "required, but names no object"
                                                   : "required, but not set (" + f.typeName + ")";
      return false;
    }
  for (auto& rule : t.rules) {
    std::string field;
    if (!rule(c, field, err)) {
      where = field.empty() ? shownName : shownName + "." + field;
      return false;
    }
  }
  for (auto& b : t.bases)
    if (const ComponentType* bt = Registry::Get().Find(b))
      if (!CheckAs(*bt, shownName, c, where, err)) return false;
  return true;
}
}  // namespace

bool ComponentType::CheckLoaded(const Component* c, std::string& where, std::string& err) const {
  return CheckAs(*this, name, c, where, err);
}

void RegistrationError(const std::string& what) {
  Log::Error("component registration: " + what);
  std::abort();
}

// A name already present returns the existing entry with its type and creator unchanged. The
// entries are held by unique_ptr so that their addresses survive growth of _types; both maps and
// the components' _type point at them.
ComponentType& Registry::Add(std::string name, std::type_index t, std::function<std::unique_ptr<Component>()> create) {
  auto it = _byName.find(name);
  if (it != _byName.end()) return *it->second;
  auto ct = std::make_unique<ComponentType>();
  ct->name = name;
  ct->type = t;
  ct->create = std::move(create);
  ComponentType* raw = ct.get();
  _types.push_back(std::move(ct));
  _byName[name] = raw;
  _byType[t] = raw;
  return *raw;
}

const ComponentType* Registry::Find(std::string_view name) const {
  auto it = _byName.find(std::string(name));
  return it == _byName.end() ? nullptr : it->second;
}

const ComponentType* Registry::Find(std::type_index t) const {
  auto it = _byType.find(t);
  return it == _byType.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> Registry::All() const {
  std::vector<const ComponentType*> out;
  for (auto& t : _types) out.push_back(t.get());
  // Sorting by name makes the list independent of registration order.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}

Component* Registry::AddTo(GameObject* go, const ComponentType& type) {
  auto c = type.create();
  // Set before the component is handed over, so that code run by AddComponent already sees its
  // type.
  c->_type = &type;
  return go->AddComponent(std::move(c));
}

bool Registry::Invoke(Component* c, std::string_view op, const Json& arg) {
  if (!c) return false;
  const ComponentType* t = c->type();
  // Components that were not created through AddTo may carry no type, so the runtime class is
  // looked up instead.
  if (!t) t = Get().Find(std::type_index(typeid(*c)));
  if (!t) return false;
  const OperationInfo* o = t->FindOperation(op);
  if (!o) return false;
  o->call(c, arg);
  return true;
}

// ---------------------------------------------------------------- paths

void LoadContext::Defer(std::string path, std::function<bool(GameObject*, std::string& err)> fn) {
  // Copies the current object and field path now, because the fixup is applied only after the
  // whole tree exists.
  fixups.push_back({current, std::move(path), fieldPath, std::move(fn)});
}

// Relative paths need a non-null from. An absolute path must start with the root's name: with root
// "Level", "/Level/Door/Hinge" searches for "Door/Hinge" from the root, while another first name
// gives null.
GameObject* ResolvePath(GameObject* from, GameObject* root, std::string_view path) {
  if (path.empty()) return nullptr;
  GameObject* cur = from;
  if (path.front() == '/') {
    path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    if (!root || root->name != head) return nullptr;
    cur = root;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // Ends "/Level" at the root itself, since nothing is left to search for once the root's name is
  // removed.
  if (path.empty() || path == ".") return cur;
  Transform* t = cur->transform.Find(path);
  return t ? t->gameObject() : nullptr;
}

}  // namespace engine
