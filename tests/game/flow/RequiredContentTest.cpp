// The game's components say what they cannot work without, and the shipped templates give it:
// each template loads as shipped, and with one required reference taken out it fails, naming the
// object and the field.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Content.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace {

// The component entry of `type` on the object at `path` below the template's root.
Json* ComponentAt(Json& node, const std::string& path, const std::string& type) {
  Json* n = &node;
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    Json* next = nullptr;
    for (Json& ch : (*n)["children"])
      if (ch.value("name", "") == name) next = &ch;
    if (!next) return nullptr;
    n = next;
    start = slash == std::string::npos ? path.size() : slash + 1;
  }
  for (Json& c : (*n)["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

TEST(RequiredContent, ShippedTemplatesLoadAndFailWithoutARequiredReference) {
  Engine engine;
  Content::SetRoot(FB_CONTENT_DIR);
  struct Case {
    const char* resource;
    const char* path;  // of the object below the root ("" for the root)
    const char* type;
    const char* field;
    const char* expect;  // after "<file>: "
  } cases[] = {
      {"Player/AttemptController", "", "PlayerControlManager", "newBar",
       "PlayerControlManager: PlayerControlManager.newBar: required, but names no object"},
      {"Player/AttemptController", "Bar/Needle", "NewBar", "pivot",
       "PlayerControlManager/Bar/Needle: NewBar.pivot: required, but names no object"},
      {"Managers/Dialogs", "", "DialogHub", "loading", "Dialogs: DialogHub.loading: required, but names no object"},
      {"Managers/Screens", "Canvas/Win", "UIWin", "textScore", "Screens/Canvas/Win: UIWin.textScore: required, but names no object"},
      {"Player/Ragdoll0", "Torso", "CollisionControl", "sprStatus",
       "Ragdoll0/Torso: CollisionControl.sprStatus: required, but names no object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resource + std::string(" ") + c.type + "." + c.field);
    std::string file = std::string("resources/") + c.resource + ".json";
    Json root = Content::ReadJsonFile(Content::Root() / file, file);
    EXPECT_NO_THROW(Content::Parse(root.dump(), file));
    Json* comp = ComponentAt(root, c.path, c.type);
    ASSERT_NE(comp, nullptr);
    (*comp)[c.field] = nullptr;
    try {
      Content::Parse(root.dump(), file);
      ADD_FAILURE() << "loaded without " << c.field;
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), file + ": " + c.expect);
    }
  }
}

}  // namespace
