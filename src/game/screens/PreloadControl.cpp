/*
 * Runs the boot animation and the scene load side by side. Start leads through IeStart to IeLoad,
 * which begins the load with activation held back and launches both runners as separate tasks. The
 * second runner's arrival sets _bActiveScene, and Update passes that flag to the load each frame
 * while filling the bar. Awake must place the markers first, since IeLoad reads both positions
 * once.
 */
#include "game/screens/PreloadControl.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Widgets.h"
#include "game/flow/CacheScene.h"

using namespace engine;

void PreloadControl::Awake() {
  Camera* cam = Camera::main();
  if (!cam) return;
  float aspect = cam->aspect();
  const char* ratio = aspect >= 2.f ? "18:9" : aspect >= 1.7f ? "16:9" : aspect >= 1.5f ? "3:2" : "4:3";
  Log::Info(std::string("Screen aspect ") + ratio);
  // The end marker just beyond the right edge, the start marker as far beyond the left one.
  float x = 4.f + aspect * cam->orthographicSize;
  // With an aspect of 2 and an orthographic size of 5, x is 14, so the runners go from -19 to 14;
  // each marker keeps its own height.
  posStarts[2]->SetPosition({x, posStarts[2]->position().y, 0});
  posStarts[0]->SetPosition({-5.f - x, posStarts[0]->position().y, 0});
}

void PreloadControl::Start() { StartTask(IeStart()); }

Task PreloadControl::IeStart() {
  co_await WaitSeconds(0.3f);
  if (CacheScene::IdScene == 100) CacheScene::IdScene = 1;
  StartTask(IeLoad());
}

Task PreloadControl::IeLoad() {
  _bActiveScene = false;
  Vec3 start = posStarts[0]->position();
  Vec3 target = posStarts[2]->position();
  sim->SetPosition(start);
  sim1->SetPosition(start);
  animator->SetFloat("fRun", 1.5f);
  animator1->SetFloat("fRun", 1.75f);
  _async = SceneManager::LoadSceneAsync(CacheScene::IdScene);
  _async->allowSceneActivation = false;
  StartTask(IeRun(sim, target, fSpeed));
  co_await WaitSeconds(0.7f);
  StartTask(IeSecondRunner(target));
}

// The second runner starts 0.7 seconds late but runs a tenth faster: over 33 units at fSpeed 20
// the first needs 1.65 seconds, and the second arrives after about 2.2.
Task PreloadControl::IeSecondRunner(Vec3 target) {
  co_await IeRun(sim1, target, fSpeed * 1.1f);
  sim->gameObject()->SetActive(false);
  _bActiveScene = true;
}

Task PreloadControl::IeRun(Ref<Transform> runner, Vec3 target, float speed) {
  target.z = 0;
  for (;;) {
    Transform* t = runner.get();
    if (!t) co_return;
    Vec3 p = t->position();
    Vec3 d{target.x - p.x, target.y - p.y, 0};
    float sq = d.x * d.x + d.y * d.y;
    // Close enough counts as arrived, which also keeps the division by dist below away from zero.
    if (sq < 1e-10f) co_return;
    float step = speed * Time::unscaledDeltaTime;
    float dist = std::sqrt(sq);
    if (step >= dist)
      t->SetPosition(target);
    else
      t->SetPosition({p.x + d.x / dist * step, p.y + d.y / dist * step, 0});
    co_await NextFrame();
  }
}

void PreloadControl::Update() {
  if (!_async) return;
  _async->allowSceneActivation = _bActiveScene;
  if (_bActiveScene) {
    _progress = 1.f;
  } else {
    // A fixed step per frame, independent of the load's real progress: the cap is reached after
    // about 132 frames.
    _progress += 0.0075f;
    if (_progress > 0.99f) _progress = 0.99f;
  }
  imgLoading->SetFillAmount(_progress);
}

FB_REGISTER_COMPONENT(PreloadControl) {
  t.Field("posStarts", &PreloadControl::posStarts);
  t.Field("sim", &PreloadControl::sim);
  t.Field("sim1", &PreloadControl::sim1);
  t.Field("animator", &PreloadControl::animator);
  t.Field("animator1", &PreloadControl::animator1);
  t.Field("fSpeed", &PreloadControl::fSpeed);
  t.Field("imgLoading", &PreloadControl::imgLoading);
  t.Require("posStarts").Require("sim").Require("sim1").Require("animator").Require("animator1").Require("imgLoading");
  t.Check([](const PreloadControl& p, std::string& field, std::string& err) {
    if (p.posStarts.size() >= 3) return true;
    field = "posStarts";
    err = "needs the start, middle and end markers, got " + std::to_string(p.posStarts.size());
    return false;
  });
}
