/*
 * Turns JSON templates and scenes into trees of game objects. Builder creates a tree with its root
 * inactive, applies the fields, then resolves the references gathered in LoadContext and checks
 * the components; _finishBuild follows only when all of that worked. Content caches templates,
 * each proven by a trial build, and runs a start-up check in slices, with worker threads doing the
 * reading and parsing. SceneManager builds whole scenes, at once or after a background parse. The
 * file-level state has no locks: the workers must be joined before their results are used, and the
 * rest belongs to one thread.
 */
#include "engine/core/Content.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <limits>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "engine/core/FileText.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
fs::path g_root;
std::unordered_map<std::string, std::shared_ptr<Template>> g_cache;
// Templates read and parsed ahead of their load by LoadAll's workers: the document, or the error
// the read or the parse gave (thrown when the load reaches the file, so errors come in order).
struct Preparsed {
  Json json;
  std::string error;
};
// Keyed by resource path. Load moves an entry out when it uses it, and EndCheck drops what is
// left.
std::unordered_map<std::string, Preparsed> g_preparsed;
std::vector<SceneEntry> g_scenes;
bool g_scenesLoaded = false;

// The start-up check in steps (BeginLoadAll .. FinishLoadAll): the templates in order, then the
// scenes; the workers that read and parse the templates meanwhile.
struct CheckAll {
  // True from BeginLoadAll until EndCheck, whether the check passed, failed or was dropped.
  bool active = false;
  std::vector<std::string> paths;  // sorted: the same order, so the same first error, every run
  size_t nextTemplate = 0;
  size_t nextScene = 0;
  // Sized before the workers start, and each element is written by a single worker, so no lock is
  // needed.
  std::vector<Preparsed> parsed;  // by index of paths, written by the workers
  std::vector<std::thread> workers;
  std::atomic<size_t> nextParse{0};
  ~CheckAll() {  // a run that ends before its check did
    // Destroying a thread that is still joinable would terminate the process.
    for (std::thread& t : workers) t.join();
  }
};
CheckAll g_check;

// Waits for the workers and hands their documents to Load.
void JoinParsers() {
  // Makes the call cheap for Load, which makes it on each cache miss.
  if (g_check.workers.empty()) return;
  for (std::thread& t : g_check.workers) t.join();
  g_check.workers.clear();
  for (size_t i = 0; i < g_check.paths.size(); ++i) {
    Preparsed& p = g_check.parsed[i];
    // An entry with neither a document nor an error stays out, and Load then reads that file
    // itself.
    if (!p.error.empty() || !p.json.is_null()) g_preparsed[g_check.paths[i]] = std::move(p);
  }
  g_check.parsed.clear();
}

void EndCheck() {
  // The join has to come first: running workers still use paths and parsed, which are cleared
  // here.
  JoinParsers();
  g_check.active = false;
  g_check.paths.clear();
  g_check.nextTemplate = g_check.nextScene = 0;
  g_preparsed.clear();
}

constexpr int kMaxTemplateDepth = 16;

fs::path ExeDir() {
  char buf[4096];
  // readlink adds no terminator, so one byte of the buffer is kept free for it.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return fs::path(buf).parent_path();
}

struct Builder {
  std::string file;
  int depth = 0;
  // Set as soon as the first object exists, because a throw inside Node returns nothing. Later
  // nodes of the tree are created below it, so this pointer stands for the whole partial tree.
  GameObject* firstCreated = nullptr;  // destroyed again when the build fails

  // Builds messages of the form file: object path: field: reason, such as "resources/ui/menu.json:
  // Menu/Play: layer: expected a layer number 0..31".
  [[noreturn]] void Fail(const std::string& objPath, const std::string& field, const std::string& msg) const {
    std::string m = file + ": " + (objPath.empty() ? "<root>" : objPath);
    if (!field.empty()) m += ": " + field;
    m += ": " + msg;
    throw ContentError(m);
  }

  // Walks up the parents and puts each name in front, ending with the name of root itself.
  static std::string RelPath(const GameObject* go, const GameObject* root) {
    std::string p;
    for (const GameObject* g = go; g; g = g->parentObject()) {
      p = p.empty() ? g->name : g->name + "/" + p;
      if (g == root) break;
    }
    return p;
  }

  static void ApplyTransformProps(const Builder& b, const Json& node, GameObject* go, const std::string& path,
                                  LoadContext& ctx) {
    // A property that is absent leaves the transform as it was, so a node that uses a template
    // keeps the template's value.
    std::string err;
    if (auto it = node.find("position"); it != node.end()) {
      Vec3 v;
      if (!FieldCodec<Vec3>::Read(*it, v, ctx, err)) b.Fail(path, "position", err);
      go->transform.SetLocalPosition(v);
    }
    if (auto it = node.find("rotation"); it != node.end()) {
      Quat q;
      if (!FieldCodec<Quat>::Read(*it, q, ctx, err)) b.Fail(path, "rotation", err);
      go->transform.SetLocalRotation(q);
    }
    if (auto it = node.find("scale"); it != node.end()) {
      // A single number scales all axes alike, and a list of two leaves z at 1: [2, 3] gives 2, 3,
      // 1.
      if (it->is_number()) {
        float s = it->get<float>();
        go->transform.SetLocalScale({s, s, s});
      } else {
        Vec3 v{1, 1, 1};
        if (it->is_array() && it->size() == 2) v.z = 1;
        if (!FieldCodec<Vec3>::Read(*it, v, ctx, err)) b.Fail(path, "scale", err);
        if (it->size() == 2) v.z = 1;
        go->transform.SetLocalScale(v);
      }
    }
  }

  // Builds one node under parent; the new object starts inactive if `forceInactive`.
  GameObject* Node(const Json& node, Transform* parent, LoadContext& ctx, GameObject* treeRoot,
                   const std::string& parentPath, bool forceInactive) {
    // The order matters: keys are checked before an object exists, the object or its template
    // comes next, then this node's own properties override it, and components and children follow.
    if (!node.is_object()) Fail(parentPath, "", "expected an object node, got " + JsonTypeName(node));
    static const char* kKeys[] = {"name", "tag", "layer", "active", "position", "rotation",
                                  "scale", "template", "components", "children"};
    // An unknown key is an error, so a misspelt "postion" is reported instead of being ignored.
    for (auto it = node.begin(); it != node.end(); ++it) {
      const std::string& k = it.key();
      if (!k.empty() && k[0] == '_') continue;  // comments
      bool known = false;
      for (const char* kk : kKeys) known |= (k == kk);
      if (!known) {
        std::string nm = node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : "?";
        Fail(parentPath.empty() ? nm : parentPath + "/" + nm, k, "unknown object property");
      }
    }
    std::string name = "GameObject";
    if (auto it = node.find("name"); it != node.end()) {
      if (!it->is_string()) Fail(parentPath, "name", "expected a string, got " + JsonTypeName(*it));
      name = it->get<std::string>();
      // '/' separates the steps of an object path, so a name containing one could not be referred
      // to.
      if (name.find('/') != std::string::npos) Fail(parentPath, "name", "an object name cannot contain '/'");
    }
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;

    GameObject* go = nullptr;
    // The component types the template brought; Component uses them up as this node overrides
    // them.
    std::vector<const ComponentType*> fromTemplate;
    if (auto it = node.find("template"); it != node.end()) {
      if (!it->is_string()) Fail(path, "template", "expected a resource path, got " + JsonTypeName(*it));
      // The outermost builder has depth 0 and each template inside adds one, so a builder at depth
      // 16 may not open another.
      if (depth >= kMaxTemplateDepth) Fail(path, "template", "templates nested too deeply (a cycle?)");
      const Template* t = nullptr;
      try {
        t = &Content::Load(it->get<std::string>());
      } catch (const ContentError& e) {
        // Wrapped again so that the message shows the node using the template as well as the fault
        // inside it.
        Fail(path, "template", e.what());
      }
      // The template gets its own builder and context, so its references resolve within its own
      // tree and its errors name its own file. Its fixups are finished before this node's
      // overrides are applied.
      Builder inner{t->file(), depth + 1};
      LoadContext innerCtx;
      innerCtx.file = t->file();
      try {
        go = inner.Node(t->root(), parent, innerCtx, nullptr, "", forceInactive);
        innerCtx.root = go;
        inner.RunFixups(innerCtx);
      } catch (...) {
        // The outer builder does not know this tree yet, so it has to be destroyed here.
        if (inner.firstCreated) Object::DestroyImmediate(inner.firstCreated);
        throw;
      }
      if (!firstCreated) firstCreated = go;
      // Without a name of its own, the node keeps the one from the template.
      if (node.contains("name")) go->name = name;
      for (size_t i = 0; i < go->componentCount(); ++i) fromTemplate.push_back(go->componentAt(i)->type());
    } else {
      go = GameObject::Create(name, parent);
      if (forceInactive) go->_activeSelfForBuild(false);
      if (!firstCreated) firstCreated = go;
    }
    if (!treeRoot) treeRoot = go;
    if (ctx.root == nullptr) ctx.root = treeRoot;

    if (auto it = node.find("tag"); it != node.end()) {
      if (!it->is_string()) Fail(path, "tag", "expected a string, got " + JsonTypeName(*it));
      go->tag = it->get<std::string>();
    }
    if (auto it = node.find("layer"); it != node.end()) {
      if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 31)
        Fail(path, "layer", "expected a layer number 0..31");
      go->layer = it->get<int>();
    }
    ApplyTransformProps(*this, node, go, path, ctx);
    bool active = true;
    if (auto it = node.find("active"); it != node.end()) {
      if (!it->is_boolean()) Fail(path, "active", "expected a bool, got " + JsonTypeName(*it));
      active = it->get<bool>();
    } else if (!fromTemplate.empty() || node.contains("template")) {
      // Takes over the template's choice. It is read from _pendingActive because the object's real
      // flag may be held at false during the build.
      active = go->_pendingActive;
    }
    go->_pendingActive = active;
    // A root built with forceInactive stays inactive here, and its wanted state waits in
    // _pendingActive. Other objects get theirs at once.
    if (go != treeRoot || !forceInactive) go->_activeSelfForBuild(active);

    if (auto it = node.find("components"); it != node.end()) {
      if (!it->is_array()) Fail(path, "components", "expected a list, got " + JsonTypeName(*it));
      for (const Json& cj : *it) Component(cj, go, path, ctx, fromTemplate);
    }
    if (auto it = node.find("children"); it != node.end()) {
      if (!it->is_array()) Fail(path, "children", "expected a list, got " + JsonTypeName(*it));
      // These are added to the children a template brought, not matched with them by name. They
      // need no forced inactive state, since the root above them holds the tree back.
      for (const Json& ch : *it) Node(ch, &go->transform, ctx, treeRoot, path, false);
    }
    return go;
  }

  void Component(const Json& cj, GameObject* go, const std::string& path, LoadContext& ctx,
                 std::vector<const ComponentType*>& fromTemplate) {
    if (!cj.is_object()) Fail(path, "components", "expected a component object, got " + JsonTypeName(cj));
    auto tit = cj.find("type");
    if (tit == cj.end() || !tit->is_string()) Fail(path, "components", "component without a \"type\" name");
    std::string typeName = tit->get<std::string>();
    const ComponentType* type = Registry::Get().Find(typeName);
    if (!type) Fail(path, typeName, "unknown component type");
    engine::Component* c = nullptr;
    // Override the template's component of this type, once each.
    for (size_t i = 0; i < fromTemplate.size(); ++i) {
      if (fromTemplate[i] == type) {
        for (size_t k = 0; k < go->componentCount(); ++k) {
          if (go->componentAt(k)->type() == type) {
            c = go->componentAt(k);
            break;
          }
        }
        fromTemplate[i] = nullptr;
        break;
      }
    }
    // With no template component left to override, the node gets a new one.
    if (!c) c = Registry::Get().AddTo(go, *type);
    ctx.current = go;
    for (auto it = cj.begin(); it != cj.end(); ++it) {
      const std::string& k = it.key();
      if (k == "type") continue;
      // A key starting with '_' is a comment unless the type has a field of that name (scene
      // references such as "_fader" are private-looking fields set in content).
      if (!k.empty() && k[0] == '_' && !type->FindField(k)) continue;
      if (k == "enabled") {
        if (!it->is_boolean()) Fail(path, typeName + ".enabled", "expected a bool, got " + JsonTypeName(*it));
        c->SetEnabled(it->get<bool>());
        continue;
      }
      const FieldInfo* f = type->FindField(k);
      if (!f) Fail(path, typeName + "." + k, "unknown field");
      ctx.fieldPath = path + ": " + typeName + "." + k;
      std::string err;
      // A reference to another object may point at a node not built yet, so it waits in ctx.fixups
      // until the tree stands.
      if (!f->apply(c, *it, ctx, err)) Fail(path, typeName + "." + k, err);
    }
  }

  void RunFixups(LoadContext& ctx) {
    for (auto& fx : ctx.fixups) {
      GameObject* target = nullptr;
      // An empty path is not an error: the fixup is applied with a null target.
      if (!fx.path.empty()) {
        target = ResolvePath(fx.from, ctx.root, fx.path);
        if (!target) {
          std::string where = fx.where;
          throw ContentError(file + ": " + where + ": dangling reference \"" + fx.path + "\"");
        }
      }
      std::string err;
      if (!fx.apply(target, err)) throw ContentError(file + ": " + fx.where + ": " + err);
    }
    ctx.fixups.clear();
    // Runs last because the rules may look at references, which are set only now.
    if (ctx.root) CheckTree(ctx.root, ctx.root);
  }

  // The required fields and rules of every component in a finished tree (references resolved).
  void CheckTree(GameObject* go, const GameObject* pathRoot) const {
    // Goes through this object's components, then its children. pathRoot stays the same throughout
    // so that messages give the full path.
    for (size_t i = 0; i < go->componentCount(); ++i) {
      const engine::Component* c = go->componentAt(i);
      std::string where, err;
      if (const ComponentType* t = c->type(); t && !t->CheckLoaded(c, where, err)) Fail(RelPath(go, pathRoot), where, err);
    }
    for (size_t i = 0; i < go->childCount(); ++i) CheckTree(go->childAt(i), pathRoot);
  }
};

// shown is the name used in messages, relative to the content folder, instead of the path on disk.
std::string ReadFile(const fs::path& p, const std::string& shown) {
  std::string text;
  if (!ReadFileText(p, text)) throw ContentError(shown + ": cannot open file");
  return text;
}

Json ParseText(const std::string& text, const std::string& shown) { return ParseJsonText(text, shown); }

}  // namespace

// ---------------------------------------------------------------- Content

fs::path Content::Root() {
  // The order is a root set earlier, FB_CONTENT_DIR, the folders around the executable, then the
  // built-in default. The result is kept, so a later change of the variable has no effect until
  // SetRoot is given an empty path.
  if (!g_root.empty()) return g_root;
  if (const char* env = std::getenv("FB_CONTENT_DIR"); env && *env) {
    g_root = env;
    return g_root;
  }
  fs::path exe = ExeDir();
  for (fs::path cand : {exe / "content", exe / ".." / "share" / "flingbody" / "content"}) {
    std::error_code ec;
    // The scene list marks a content folder. With the error code, a candidate that cannot be
    // examined is passed over instead of throwing.
    if (fs::exists(cand / "scenes" / "build.json", ec)) {
      g_root = cand;
      return g_root;
    }
  }
  g_root = FB_DEFAULT_CONTENT_DIR;
  return g_root;
}

void Content::SetRoot(fs::path root) {
  // Ends the check before the root changes, because its workers are still reading from the old
  // one.
  EndCheck();
  g_root = std::move(root);
  g_cache.clear();
  g_scenesLoaded = false;
}

Json Content::ReadJsonFile(const fs::path& file, const std::string& shown) { return ParseText(ReadFile(file, shown), shown); }

// Accepts relative names of letters, digits and a few signs, up to 200 characters. Any ".." is
// refused, even in "a..b", so the name cannot step out of the folder it is joined to.
static bool SafeResourcePath(const std::string& p) {
  if (p.empty() || p.size() > 200 || p.front() == '/') return false;
  // The cast is needed because isalnum is undefined for negative char values.
  for (char c : p)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == ' ' || c == '.'))
      return false;
  return p.find("..") == std::string::npos;
}

std::shared_ptr<Template> Content::Parse(const std::string& text, const std::string& file) {
  return ParseTree(ParseText(text, file), file);
}

std::shared_ptr<Template> Content::ParseTree(Json root, const std::string& file) {
  auto t = std::make_shared<Template>();
  t->_file = file;
  t->_path = file;
  t->_root = std::move(root);
  // Validate by building once, inactive, and throwing the tree away.
  Builder b{file, 0};
  try {
    LoadContext ctx;
    ctx.file = file;
    // The trial build loads the templates this one uses, so loading a template also checks what it
    // includes.
    GameObject* probe = b.Node(t->_root, nullptr, ctx, nullptr, "", true);
    ctx.root = probe;
    b.RunFixups(ctx);
  } catch (...) {
    if (b.firstCreated) Object::DestroyImmediate(b.firstCreated);
    throw;
  }
  Object::DestroyImmediate(b.firstCreated);
  return t;
}

namespace {
// Checks, in order, the templates of the start-up check that sort before `path`: a template that
// fails while the check is under way reports the first error the whole check would have.
void CheckTemplatesBefore(const std::string& path) {
  // Each success moves nextTemplate on. If "ui/menu" fails while "level/a" is still unchecked,
  // "level/a" is loaded first, and its error, if it has one, replaces the other.
  while (g_check.active && g_check.nextTemplate < g_check.paths.size() && g_check.paths[g_check.nextTemplate] < path) {
    Content::Load(g_check.paths[g_check.nextTemplate]);
    ++g_check.nextTemplate;
  }
}
}  // namespace

const Template& Content::Load(const std::string& resourcePath) {
  // A hit returns before the join, so it never waits for the workers. The returned reference lasts
  // until ClearCache or SetRoot empties the cache.
  if (auto it = g_cache.find(resourcePath); it != g_cache.end()) return *it->second;
  if (!SafeResourcePath(resourcePath)) throw ContentError("resource path \"" + resourcePath + "\" is not valid");
  // g_preparsed is filled by the join, so it must not be searched earlier.
  JoinParsers();
  fs::path file = Root() / "resources" / (resourcePath + ".json");
  std::string shown = "resources/" + resourcePath + ".json";
  // Finds cycles: if a includes b and b includes a, the list holds a and b when a is asked for
  // again. The cache cannot answer, since a is stored only after its trial build.
  static std::vector<std::string> loading;  // the templates being loaded, outermost first
  Json root;
  try {
    if (auto pre = g_preparsed.find(resourcePath); pre != g_preparsed.end()) {
      Preparsed p = std::move(pre->second);
      // Erased before the error is thrown, so another try reads the file afresh.
      g_preparsed.erase(pre);
      if (!p.error.empty()) throw ContentError(p.error);
      root = std::move(p.json);
    } else {
      root = ParseText(ReadFile(file, shown), shown);
    }
  } catch (const ContentError&) {
    // Only the outermost load does this; a nested failure travels up to it through ParseTree.
    if (loading.empty()) CheckTemplatesBefore(resourcePath);
    throw;
  }
  // Insert a placeholder first so that a template including itself is caught, not recursed.
  for (auto& l : loading)
    if (l == resourcePath) throw ContentError(shown + ": template includes itself");
  loading.push_back(resourcePath);
  std::shared_ptr<Template> t;
  try {
    t = ParseTree(std::move(root), shown);
  } catch (const ContentError&) {
    loading.pop_back();
    if (loading.empty()) CheckTemplatesBefore(resourcePath);
    throw;
  } catch (...) {
    loading.pop_back();
    throw;
  }
  loading.pop_back();
  t->_path = resourcePath;
  // Reached only on success, so a template that failed is tried again at the next request.
  auto& slot = g_cache[resourcePath];
  slot = std::move(t);
  return *slot;
}

const Template* Content::TryLoad(const std::string& resourcePath) {
  try {
    return &Load(resourcePath);
  } catch (const ContentError& e) {
    // Content errors become a log entry and null; other exceptions still reach the caller.
    Log::Error(e.what());
    return nullptr;
  }
}

void Content::ClearCache() {
  // Also gives up a start-up check still under way, whose remaining files are then not checked.
  EndCheck();
  g_cache.clear();
  g_preparsed.clear();
}

// Throws on bad content after destroying the partial tree, so the caller never receives a
// half-built object.
GameObject* Content::Build(const Json& node, const std::string& file, Transform* parent) {
  Builder b{file, 0};
  LoadContext ctx;
  ctx.file = file;
  GameObject* go = nullptr;
  try {
    go = b.Node(node, parent, ctx, nullptr, "", true);
    ctx.root = go;
    b.RunFixups(ctx);
  } catch (...) {
    if (b.firstCreated) Object::DestroyImmediate(b.firstCreated);
    throw;
  }
  go->_finishBuild();
  return go;
}

GameObject* Content::Instantiate(const Template& t, Transform* parent) {
  try {
    return Build(t.root(), t.file(), parent);
  } catch (const ContentError& e) {
    Log::Error(e.what());
    // Callers have to expect null: bad content is logged here, not thrown.
    return nullptr;
  }
}

GameObject* Content::Instantiate(const Template& t, Transform* parent, Vec3 position) {
  // Placed before activation so that Awake sees the final position.
  Builder b{t.file(), 0};
  LoadContext ctx;
  ctx.file = t.file();
  GameObject* go = nullptr;
  try {
    go = b.Node(t.root(), parent, ctx, nullptr, "", true);
    ctx.root = go;
    b.RunFixups(ctx);
  } catch (const ContentError& e) {
    if (b.firstCreated) Object::DestroyImmediate(b.firstCreated);
    Log::Error(e.what());
    return nullptr;
  }
  // Replaces the root's position from the template, after the references are resolved and before
  // _finishBuild.
  go->transform.SetPosition(position);
  go->_finishBuild();
  return go;
}

GameObject* Content::Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent) {
  Builder b{t.file(), 0};
  LoadContext ctx;
  ctx.file = t.file();
  GameObject* go = nullptr;
  try {
    go = b.Node(t.root(), parent, ctx, nullptr, "", true);
    ctx.root = go;
    b.RunFixups(ctx);
  } catch (const ContentError& e) {
    if (b.firstCreated) Object::DestroyImmediate(b.firstCreated);
    Log::Error(e.what());
    return nullptr;
  }
  // Both values replace the template's before _finishBuild, for the same reason as above; the
  // scale is left alone.
  go->transform.SetPositionAndRotation(position, rotation);
  go->_finishBuild();
  return go;
}

// Reads the list once; the position in it is the build index. The loaded flag is set only when
// every entry was good, so a failed read starts over with an empty list.
const std::vector<SceneEntry>& Content::Scenes() {
  if (g_scenesLoaded) return g_scenes;
  g_scenes.clear();
  fs::path file = Root() / "scenes" / "build.json";
  Json j = ReadJsonFile(file, "scenes/build.json");
  auto it = j.find("scenes");
  if (!j.is_object() || it == j.end() || !it->is_array())
    throw ContentError("scenes/build.json: scenes: expected a list of scene names");
  for (size_t i = 0; i < it->size(); ++i) {
    const Json& e = (*it)[i];
    if (!e.is_string() || !SafeResourcePath(e.get<std::string>()))
      throw ContentError("scenes/build.json: scenes[" + std::to_string(i) + "]: expected a scene name");
    g_scenes.push_back({e.get<std::string>(), "scenes/" + e.get<std::string>() + ".json"});
  }
  g_scenesLoaded = true;
  return g_scenes;
}

void Content::LoadAll() {
  BeginLoadAll();
  FinishLoadAll();
}

void Content::BeginLoadAll() {
  // Drops an earlier check and joins its workers before their shared state is filled again.
  EndCheck();
  Scenes();  // the scene list first: its errors come before any template's
  const fs::path dir = Root() / "resources";
  std::vector<std::string> paths;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
    // Gives the key Load expects: resources/ui/menu.json becomes "ui/menu", with forward slashes
    // on any platform.
    std::string rel = it->path().lexically_relative(dir).replace_extension().generic_string();
    paths.push_back(rel);
  }
  if (ec) throw ContentError("resources: cannot list: " + ec.message());
  std::sort(paths.begin(), paths.end());
  g_check.paths = std::move(paths);
  g_check.active = true;
  // Reading and parsing the text is most of the cost and needs nothing of the engine: workers do
  // it for every file while start-up goes on (not in the browser build, which has no threads);
  // the templates are built and checked on the main thread, in order.
#if !defined(__EMSCRIPTEN__)
  const std::vector<std::string>& all = g_check.paths;
  std::vector<char> skip(all.size());
  // Files already cached need no parsing, and names that Load refuses are left for it to report.
  for (size_t i = 0; i < all.size(); ++i) skip[i] = g_cache.count(all[i]) || !SafeResourcePath(all[i]);
  g_check.parsed.assign(all.size(), Preparsed{});
  g_check.nextParse = 0;
  // dir and skip are captured by value because this function returns while the workers run. The
  // paths and results live in g_check, which keeps them until the join.
  auto work = [dir, skip = std::move(skip)] {
    const std::vector<std::string>& paths = g_check.paths;
    // The atomic step hands each index to one worker, so a slow file holds up only the thread that
    // took it.
    for (size_t i = g_check.nextParse++; i < paths.size(); i = g_check.nextParse++) {
      if (skip[i]) continue;
      std::string shown = "resources/" + paths[i] + ".json";
      Preparsed& out = g_check.parsed[i];
      try {
        out.json = ParseText(ReadFile(dir / (paths[i] + ".json"), shown), shown);
      } catch (const ContentError& e) {
        // Kept as text, to be thrown when Load reaches this file in its turn.
        out.error = e.what();
      }
    }
  };
  // hardware_concurrency may be 0, hence the minimum of 1. On eight cores 2 files get 2 threads,
  // 100 files get 4, and an empty folder gets none.
  const size_t threads = std::min<size_t>({all.size(), std::max(1u, std::thread::hardware_concurrency()), 4});
  // One closure shared by the threads, so skip is not copied for each and lives until the last has
  // finished.
  auto shared = std::make_shared<decltype(work)>(std::move(work));
  for (size_t t = 0; t < threads; ++t) g_check.workers.emplace_back([shared] { (*shared)(); });
#endif
}

bool Content::LoadAllPending() { return g_check.active; }

// Does a slice of the check and returns true while some remains. The budget is tested after each
// item, so even a budget of 0 makes progress.
bool Content::CheckPending(double budgetSeconds) {
  if (!g_check.active) return false;
  JoinParsers();
  // The clock starts after the join, so waiting for the workers is not charged to the budget.
  const auto start = std::chrono::steady_clock::now();
  auto spent = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= budgetSeconds;
  };
  try {
    while (g_check.nextTemplate < g_check.paths.size()) {
      Load(g_check.paths[g_check.nextTemplate]);
      ++g_check.nextTemplate;
      if (spent()) return true;
    }
    const size_t scenes = Scenes().size();
    while (g_check.nextScene < scenes) {
      SceneManager::Validate(static_cast<int>(g_check.nextScene));
      ++g_check.nextScene;
      // After the last scene the budget no longer matters: the check ends in this call, not in an
      // extra one.
      if (g_check.nextScene < scenes && spent()) return true;
    }
  } catch (...) {
    // The first error ends the check, so it is reported once and later calls return false.
    EndCheck();
    throw;
  }
  EndCheck();
  return false;
}

// An infinite budget is never used up, so the whole check runs in this call.
void Content::FinishLoadAll() { CheckPending(std::numeric_limits<double>::infinity()); }

// ---------------------------------------------------------------- scenes

namespace {
// Stored in the operation as an untyped pointer; Tick casts it back to this type.
struct AsyncWork {
  std::future<Json> parsed;
  std::string file;
  std::string error;
};
std::shared_ptr<AsyncOperation> g_pending;
std::function<void(int, const std::string&)> g_sceneHook;
std::function<void(const std::string&)> g_loadFailedHook;
int g_activeIndex = -1;
}  // namespace

namespace {
// Only the boot scene may come up while the start-up check goes on (it checks what it loads);
// any other scene waits for the whole check, whose first error comes before its own.
void FinishCheckBeforeScene(int buildIndex) {
  // Build index 0 is the boot scene. An error of the check passes to the caller, and the requested
  // scene is then not activated.
  if (buildIndex != 0 && Content::LoadAllPending()) Content::FinishLoadAll();
}
}  // namespace

void SceneManager::SetSceneActivatedHook(std::function<void(int, const std::string&)> hook) {
  g_sceneHook = std::move(hook);
}

int SceneManager::activeSceneIndex() { return g_activeIndex; }

void SceneManager::Activate(int buildIndex, const Json& sceneJson, const std::string& file, bool activate) {
  // With activate false this is a dry run: the scene is built, resolved and checked, then
  // destroyed, and the running scene is not unloaded. The index must be in range already, as the
  // callers ensure.
  const auto& scenes = Content::Scenes();
  const std::string& name = scenes[static_cast<size_t>(buildIndex)].name;
  if (!sceneJson.is_object()) throw ContentError(file + ": expected a scene object");
  auto objs = sceneJson.find("objects");
  if (objs == sceneJson.end() || !objs->is_array()) throw ContentError(file + ": objects: expected a list");
  for (auto it = sceneJson.begin(); it != sceneJson.end(); ++it)
    if (it.key() != "objects" && it.key() != "name" && (it.key().empty() || it.key()[0] != '_'))
      throw ContentError(file + ": " + it.key() + ": unknown scene property");

  // The checks above come before the unload, so a file with the wrong outer shape leaves the
  // running scene in place.
  if (activate) {
    Scene& scene = Scene::Current();
    TaskScheduler::Get();  // tasks of destroyed objects are cancelled with them
    scene.Unload();
    scene.SetIdentity(buildIndex, name);
    g_activeIndex = buildIndex;
  }

  // Build every root inactive, resolve references across the whole scene, then activate in order.
  std::vector<GameObject*> roots;
  // One builder and one context serve all roots, so references from the whole scene collect in a
  // single list.
  Builder b{file, 0};
  LoadContext ctx;
  ctx.file = file;
  try {
    for (const Json& node : *objs) {
      // Cleared for each root so that a failure points at the one being built; ctx.root is cleared
      // below so that Node sets it anew.
      b.firstCreated = nullptr;
      GameObject* go = b.Node(node, nullptr, ctx, nullptr, "", true);
      roots.push_back(go);
      ctx.root = nullptr;
    }
    // "/Name/..." in a scene names any top-level object of the scene.
    for (auto& fx : ctx.fixups) {
      GameObject* target = nullptr;
      if (!fx.path.empty()) {
        if (fx.path.front() == '/') {
          // For "/Canvas/Menu" the head is "Canvas": the first root of that name is taken, and the
          // path is resolved from it with the slash put back.
          std::string_view p(fx.path);
          p.remove_prefix(1);
          size_t slash = p.find('/');
          std::string_view head = p.substr(0, slash);
          for (GameObject* r : roots)
            if (r->name == head) {
              target = ResolvePath(r, r, "/" + std::string(p));
              break;
            }
        } else {
          target = ResolvePath(fx.from, nullptr, fx.path);
        }
        if (!target) throw ContentError(file + ": " + fx.where + ": dangling reference \"" + fx.path + "\"");
      }
      std::string err;
      if (!fx.apply(target, err)) throw ContentError(file + ": " + fx.where + ": " + err);
    }
    for (GameObject* r : roots) b.CheckTree(r, r);
  } catch (...) {
    // A root that failed halfway is not in roots yet and needs its own destroy; the search keeps a
    // finished one from being destroyed twice.
    if (b.firstCreated && std::find(roots.begin(), roots.end(), b.firstCreated) == roots.end())
      Object::DestroyImmediate(b.firstCreated);
    for (GameObject* r : roots) Object::DestroyImmediate(r);
    throw;
  }
  if (!activate) {
    for (GameObject* r : roots) Object::DestroyImmediate(r);
    return;
  }
  for (GameObject* r : roots)
    if (!r->IsDestroyed()) r->_finishBuild();
  // Called after the roots are finished, so the hook finds the new scene in place.
  if (g_sceneHook) g_sceneHook(buildIndex, name);
}

// Reads the scene file afresh and makes a dry run of it; faults come out as ContentError.
void SceneManager::Validate(int buildIndex) {
  const auto& scenes = Content::Scenes();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes.size()))
    throw ContentError("scenes/build.json: no scene with build index " + std::to_string(buildIndex));
  const auto& e = scenes[static_cast<size_t>(buildIndex)];
  Json j = Content::ReadJsonFile(Content::Root() / e.file, e.file);
  Activate(buildIndex, j, e.file, false);
}

void SceneManager::SetLoadFailedHook(std::function<void(const std::string&)> hook) { g_loadFailedHook = std::move(hook); }

// Reads, builds and activates within the call. Errors are thrown to the caller, while the
// asynchronous way reports them through the hook or the log.
void SceneManager::LoadScene(int buildIndex) {
  const auto& scenes = Content::Scenes();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes.size()))
    throw ContentError("scenes/build.json: no scene with build index " + std::to_string(buildIndex));
  const auto& e = scenes[static_cast<size_t>(buildIndex)];
  FinishCheckBeforeScene(buildIndex);
  Json j = Content::ReadJsonFile(Content::Root() / e.file, e.file);
  Activate(buildIndex, j, e.file);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  op->_index = buildIndex;
  const auto& scenes = Content::Scenes();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes.size())) {
    Log::Error("LoadSceneAsync: no scene with build index " + std::to_string(buildIndex));
    // Marked done so that a caller waiting on the operation does not wait forever.
    op->_done = true;
    return op;
  }
  auto work = std::make_shared<AsyncWork>();
  work->file = scenes[static_cast<size_t>(buildIndex)].file;
  fs::path full = Content::Root() / work->file;
  std::string shown = work->file;
  // On a worker thread; the browser build has none, and parses at activation instead.
#if defined(__EMSCRIPTEN__)
  constexpr auto policy = std::launch::deferred;
#else
  constexpr auto policy = std::launch::async;
#endif
  // The paths are copied into the task, which outlives this call. An error while parsing is held
  // in the future and thrown when Tick fetches the result.
  work->parsed = std::async(policy, [full, shown] { return Content::ReadJsonFile(full, shown); });
  op->_work = work;
  g_pending = op;
  return op;
}

void SceneManager::Tick() {
  if (Content::LoadAllPending()) {
    // The start-up check goes on a slice per frame beside the boot screen.
    constexpr double kCheckSecondsPerFrame = 0.004;
    try {
      // CheckPending has already ended the check when it throws, so this error is not repeated on
      // the next frame.
      Content::CheckPending(kCheckSecondsPerFrame);
    } catch (const ContentError& e) {
      if (g_loadFailedHook)
        g_loadFailedHook(e.what());
      else
        Log::Error(e.what());
    }
  }
  if (!g_pending) return;
  auto op = g_pending;
  auto work = std::static_pointer_cast<AsyncWork>(op->_work);
  // A deferred task never counts as ready, so in the browser build the progress stays at 0.85 or
  // below until activation is allowed.
  bool ready = work->parsed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  if (!op->allowSceneActivation) {
    // Not a measurement: it grows by 0.05 per frame, about 17 frames from 0 to 0.85, and goes to
    // 0.9 once the parse is finished.
    op->_progress = ready ? 0.9f : std::min(0.85f, op->_progress + 0.05f);
    return;
  }
  // Once activation is allowed the switch happens on this frame, waiting for the worker if it is
  // still parsing: the frame of the switch then depends on the game alone, never on how fast the
  // worker thread happened to be (runs stay deterministic).
  g_pending.reset();
  try {
    FinishCheckBeforeScene(op->_index);
    // Waits for a parse still running, or runs it here if it was deferred, and rethrows its error.
    Json j = work->parsed.get();
    Activate(op->_index, j, work->file);
  } catch (const ContentError& e) {
    if (g_loadFailedHook)
      g_loadFailedHook(e.what());
    else
      Log::Error(e.what());
  }
  // Set after a failure as well, so waiting code goes on; the hook or the log has told of the
  // error.
  op->_progress = 1.f;
  op->_done = true;
}

}  // namespace engine
