#pragma once
// Content: JSON object trees under content/. Templates are loaded by resource path
// ("Vehicles/Car" -> content/resources/Vehicles/Car.json); scenes by build index
// (content/scenes/build.json lists them). Loading validates everything: an unknown component
// type or field, a wrong value type, a dangling reference, or a field, companion component or
// value rule that a component type requires (Registry.h: Require, RequireComponent, Check) is a
// ContentError naming the file, the object path and the field.
//
// Object node:
//   { "name": "Saw", "tag": "BOX", "layer": 8, "active": true,
//     "position": [x, y, z], "rotation": z-degrees | [x, y, z], "scale": [x, y, z] | s,
//     "template": "Hazards/Saw",            // optional: start from a template, then apply this node
//     "components": [ { "type": "Rigidbody", "mass": 2, "connectedBody": "../Torso" } ],
//     "children": [ ...nodes... ] }
// A component entry whose type the template root already has overrides that component's fields.
// Keys starting with '_' are comments, except a component's own fields of such a name.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {

class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A parsed, validated template. Instantiating it builds a fresh object tree.
class Template {
 public:
  const std::string& path() const { return _path; }
  const std::string& file() const { return _file; }
  const Json& root() const { return _root; }

 private:
  friend class Content;
  std::string _path;
  std::string _file;
  Json _root;
};

struct SceneEntry {
  std::string name;
  std::string file;
};

class Content {
 public:
  // The content root: FB_CONTENT_DIR, else next to the binary, else the source tree's.
  static std::filesystem::path Root();
  static void SetRoot(std::filesystem::path root);

  // Loads and validates (cached). Throws ContentError.
  static const Template& Load(const std::string& resourcePath);
  // Nullptr instead of throwing; the error is logged.
  static const Template* TryLoad(const std::string& resourcePath);
  // Parses a JSON text as a template (file is the name used in messages). Throws ContentError.
  static std::shared_ptr<Template> Parse(const std::string& text, const std::string& file);
  // The same for a document already parsed.
  static std::shared_ptr<Template> ParseTree(Json root, const std::string& file);
  static void ClearCache();

  // Builds the tree under parent (or at the scene root), activates it if active, and returns
  // its root. Validation has already happened at load, so this does not throw for a loaded
  // template.
  static GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
  static GameObject* Instantiate(const Template& t, Transform* parent, Vec3 position);
  static GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent = nullptr);
  // Builds a tree from a node (scene loading, tests). Throws ContentError.
  static GameObject* Build(const Json& node, const std::string& file, Transform* parent);

  // Scene list (content/scenes/build.json).
  static const std::vector<SceneEntry>& Scenes();
  // Everything the game can reach, checked at start-up: the scene list, every template under
  // resources/ (loaded into the cache) and every scene of the list (built inactive and thrown
  // away). Throws the first ContentError.
  static void LoadAll();
  // The same check in steps, so that start-up does not wait for it. BeginLoadAll reads the scene
  // list, lists the templates and has workers read and parse them (in the browser build, which
  // has no threads, each is read and parsed where it is checked); throws a ContentError of the
  // scene list or the listing. CheckPending builds and checks templates in order, then the
  // scenes, until about budgetSeconds have gone by, and says whether anything is left;
  // FinishLoadAll checks the rest. Both throw the first ContentError in the order LoadAll
  // checks, as does Load of a template not checked yet: a failing one is reported only after
  // every template before it has been checked. SceneManager calls CheckPending once a frame
  // and finishes the check before any scene but the boot scene (build index 0) activates.
  static void BeginLoadAll();
  static bool CheckPending(double budgetSeconds);
  static void FinishLoadAll();
  static bool LoadAllPending();
  static Json ReadJsonFile(const std::filesystem::path& file, const std::string& shownName);
};

// Scene switching, immediate or in the background with activation held back.
class AsyncOperation {
 public:
  float progress() const { return _progress; }
  bool isDone() const { return _done; }
  bool allowSceneActivation = true;

 private:
  friend class SceneManager;
  float _progress = 0;
  bool _done = false;
  int _index = -1;
  std::shared_ptr<void> _work;
};

class SceneManager {
 public:
  // Unloads the current scene (persistent objects stay) and builds the scene at index. Throws
  // ContentError for a bad scene file.
  static void LoadScene(int buildIndex);
  // Parses on a worker thread; progress climbs to 0.9 and holds there until
  // allowSceneActivation is true; the switch then happens at the start of the next frame (the
  // main thread waits for the parse if it has not finished, so the switch frame is
  // deterministic).
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  // Called by the frame loop at the start of each frame.
  static void Tick();
  static int activeSceneIndex();
  // Called each time a scene becomes active (index, name).
  static void SetSceneActivatedHook(std::function<void(int, const std::string&)> hook);
  // Builds the scene at index inactive, with every reference resolved, and throws it away: a
  // ContentError if it could not load. Changes nothing in the current scene.
  static void Validate(int buildIndex);
  // Called with the message when a background load fails at its switch (instead of a log line):
  // the program ends the run, since the game cannot go on without its scene.
  static void SetLoadFailedHook(std::function<void(const std::string&)> hook);

 private:
  // activate false: build, check and throw away (Validate).
  static void Activate(int buildIndex, const Json& sceneJson, const std::string& file, bool activate = true);
};

}  // namespace engine
