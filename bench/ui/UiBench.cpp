// Cost of the UI per frame on a busy screen: the demo canvas plus a scrolling list of N rows of
// buttons with labels. Layout alone, a whole input frame (layout, pointer events, widget ticks)
// and building the canvas draw list.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "engine/demo/UIDemo.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UI.h"

using namespace engine;

namespace {

GameObject* BuildScreen(int rows) {
  Engine::Get().Reset();
  Input::Reset();
  Content::SetRoot(FB_CONTENT_DIR);
  UI::Install();
  GameObject* demo = BuildUIDemo();
  auto* list = GameObject::Create("Rows", &demo->transform);
  auto* lr = list->AddComponent<UIRect>();
  lr->anchorMin = {0.35f, 0.1f};
  lr->anchorMax = {0.65f, 0.7f};
  lr->sizeDelta = {0, 0};
  list->AddComponent<Image>()->sprite = "ui/panel";
  list->AddComponent<RectMask>();
  auto* scroll = list->AddComponent<ScrollRect>();
  auto* content = GameObject::Create("Content", &list->transform);
  auto* cr = content->AddComponent<UIRect>();
  cr->anchorMin = {0, 0};
  cr->anchorMax = {1, 0};
  cr->pivot = {0.5f, 0};
  cr->sizeDelta = {0, rows * 120.f};
  scroll->content = cr->ref<UIRect>();
  scroll->horizontal = false;
  for (int i = 0; i < rows; ++i) {
    auto* row = GameObject::Create("Row" + std::to_string(i), &content->transform);
    auto* r = row->AddComponent<UIRect>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 0};
    r->pivot = {0.5f, 0};
    r->anchoredPosition = {0, i * 120.f};
    r->sizeDelta = {-20, 110};
    auto* img = row->AddComponent<Image>();
    img->sprite = "ui/button";
    img->imageType = ImageType::Sliced;
    row->AddComponent<Button>();
    auto* label = GameObject::Create("Label", &row->transform);
    auto* t = label->AddComponent<Text>();
    t->text = "LEVEL " + std::to_string(i + 1);
    t->fontSize = 48;
  }
  Engine::Get().RunFrame(1.0 / 60);
  Input::EndFrame();
  return demo;
}

void BM_Layout(benchmark::State& state) {
  BuildScreen((int)state.range(0));
  for (auto _ : state) UISystem::Get().Layout();
  state.counters["nodes"] = (double)UISystem::Get().nodes().size();
  Engine::Get().Reset();
}
BENCHMARK(BM_Layout)->Arg(20)->Arg(200);

// A finger drags the list while another holds the stick; one engine frame per iteration.
void BM_InputFrame(benchmark::State& state) {
  BuildScreen((int)state.range(0));
  Input::PushPointer({PointerEvent::Type::Down, {960, 500}, 1});
  Input::PushPointer({PointerEvent::Type::Down, {200, 880}, 2});
  int i = 0;
  for (auto _ : state) {
    Input::PushPointer({PointerEvent::Type::Move, {960, 400.f + (float)(i % 200)}, 1});
    Input::PushPointer({PointerEvent::Type::Move, {150.f + (float)(i % 100), 880}, 2});
    Engine::Get().RunFrame(1.0 / 60);
    Input::EndFrame();
    ++i;
  }
  Engine::Get().Reset();
  Input::Reset();
}
BENCHMARK(BM_InputFrame)->Arg(20)->Arg(200);

// Building the canvas's draw list (no rasterising) at 1920 x 1080 target pixels.
void BM_DrawList(benchmark::State& state) {
  auto r = Renderer::CreateOffscreen(1920, 1080);
  UISystem::LoadArt(*r);
  BuildScreen((int)state.range(0));
  r->BeginFrame();
  UISystem::Get().Draw(*r);  // warm glyphs and art
  r->EndFrame();
  for (auto _ : state) {
    r->BeginFrame();
    UISystem::Get().Draw(*r);
    benchmark::DoNotOptimize(r->drawList().vertices.size());
  }
  state.counters["vertices"] = (double)r->drawList().vertices.size();
  state.counters["batches"] = (double)r->drawList().batches.size();
  Engine::Get().Reset();
}
BENCHMARK(BM_DrawList)->Arg(20)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
