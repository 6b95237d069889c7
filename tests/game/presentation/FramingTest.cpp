// What the camera shows, drawn off-screen with the shipped art: at its rest view the ragdoll
// stands at least a tenth of the screen's height and at its widest flight zoom a forearm is
// still tens of pixels long at 720p; and wherever the body can be in a level (inside its walls,
// flown over them, high up, down in its lowest pit) the widest view on the widest phone shows
// ground, deep ground or sky, never the void behind them.
#include <cmath>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/PhysicsNames.h"
#include "game/presentation/CameraControl.h"

using namespace engine;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Framing : public SoundRecordingTest {
 protected:
  void SetUp() override {
    SoundRecordingTest::SetUp();
    // Placed as the game scene places it (its rest point is where the backdrop is laid out from).
    GameObject* cams = Spawn("Managers/Camera");
    const Json scene = Json::parse(ReadAll(std::string(FB_CONTENT_DIR) + "/scenes/Game.json"));
    for (const Json& o : scene["objects"])
      if (o.value("template", "") == "Managers/Camera" && o.contains("position"))
        cams->transform.SetPosition({o["position"][0].get<float>(), o["position"][1].get<float>(), o["position"][2].get<float>()});
    control = cams->GetComponentInChildren<CameraControl>();
    ASSERT_NE(control, nullptr);
    camera = control->cameraMain.get();
    ASSERT_NE(camera, nullptr);
  }
  void TearDown() override {
    system.reset();
    renderer.reset();
    SoundRecordingTest::TearDown();
  }
  void MakeRenderer(int w, int h) {
    renderer = Renderer::CreateOffscreen(w, h);
    ASSERT_TRUE(renderer);
    system = std::make_unique<RenderSystem>(renderer.get());
    system->present = false;
  }
  // Half the visible height at the widest zoom the speed can give.
  float WidestSize() const { return control->sizeOr - 0.5f + control->sizeZoom; }
  // World bounds of a sprite below `part` of the object.
  static Bounds SpriteBounds(GameObject* root, const char* part) {
    Transform* t = root->transform.Find(part);
    EXPECT_NE(t, nullptr) << part;
    auto* s = t ? t->gameObject()->GetComponent<SpriteRenderer>() : nullptr;
    EXPECT_NE(s, nullptr) << part;
    return s ? s->bounds() : Bounds{};
  }

  CameraControl* control = nullptr;
  Camera* camera = nullptr;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<RenderSystem> system;
};

TEST_F(Framing, TheBodyReadsAtRestAndAtTheWidestZoom) {
  // The values the camera's design fixes.
  EXPECT_EQ(control->sizeOr, 13.f);
  EXPECT_EQ(control->sizeZoom, 3.f);
  EXPECT_EQ(control->offset.x, 1.f);
  EXPECT_EQ(control->offset.y, 0.f);
  MakeRenderer(1280, 720);
  GameObject* rag = Spawn("Player/Ragdoll0");
  ASSERT_NE(rag, nullptr);
  Bounds head = SpriteBounds(rag, "Head/Art");
  Bounds foot = SpriteBounds(rag, "FootNear/Art");
  float tall = (head.center.y + head.extents.y) - (foot.center.y - foot.extents.y);
  EXPECT_GE(tall / (2 * control->sizeOr), 0.1f) << "standing " << tall << " units tall at the rest view";
  Bounds forearm = SpriteBounds(rag, "ForearmNear/Art");
  float px = 2 * forearm.extents.y / (2 * WidestSize()) * 720;
  EXPECT_GE(px, 20.f) << "a forearm at the widest zoom, 720p";
}

TEST_F(Framing, EveryLevelShowsGroundOrSkyWhereverTheBodyCanBe) {
  const Color kVoid{1, 0, 1, 1};
  camera->backgroundColor = kVoid;  // whatever is not drawn over shows magenta
  camera->orthographicSize = WidestSize();
  MakeRenderer(504, 216);  // 21:9, the widest phones
  int levels = 0;
  for (int i = 0;; ++i) {
    const Template* t = Content::TryLoad("Maps/Level" + std::to_string(i));
    if (!t) break;
    ++levels;
    GameObject* map = Content::Instantiate(*t);
    Transform* wl = map->transform.Find("WallLeft");
    Transform* wr = map->transform.Find("WallRight");
    // The lowest floor the body can rest on, and how far the ground runs.
    float lowest = 1e9f, g0 = 1e9f, g1 = -1e9f;
    for (auto* b : map->GetComponentsInChildren<BoxCollider>())
      if (b->gameObject()->layer == Layers::Ground) {
        Vec3 p = b->transform().TransformPoint(b->center + Vec3{0, b->size.y / 2, 0});
        lowest = std::min(lowest, p.y);
        g0 = std::min(g0, b->transform().TransformPoint(b->center - b->size * 0.5f).x);
        g1 = std::max(g1, b->transform().TransformPoint(b->center + b->size * 0.5f).x);
      }
    ASSERT_LT(g0, g1) << "level " << i << " has no ground";
    // Inside the walls, and past them where a body that flew over lands; a level without walls
    // (a vehicle level) as far along its ground as the camera follows a body on it.
    std::vector<float> xs;
    if (wl && wr)
      xs = {wl->position().x - 100, wl->position().x, (wl->position().x + wr->position().x) / 2, wr->position().x,
            wr->position().x + 100};
    else
      xs = {g0 + 60, (g0 + g1) / 2, g1 - 60};
    for (float x : xs)
      for (float y : {lowest, lowest + 25, 120.f, 380.f}) {
        camera->transform().SetPosition({x + control->offset.x, y + control->offset.y, -10});
        Frames(1);  // the backdrop's layers follow the camera
        camera->transform().SetPosition({x + control->offset.x, y + control->offset.y, -10});
        Physics::SyncTransforms();
        system->OnRender();
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(renderer->ReadPixels(px, w, h));
        int voids = 0;
        for (uint32_t c : px) {
          int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
          if (r > 240 && g < 20 && b > 240) ++voids;
        }
        EXPECT_EQ(voids, 0) << "level " << i << " at (" << x << ", " << y << ") shows the void";
      }
    Object::DestroyImmediate(map);
  }
  EXPECT_GE(levels, 1);
}

}  // namespace
