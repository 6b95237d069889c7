/*
 * Builds the advert screen and the banner as UI objects under one root and keeps them in step with
 * AdService. Create makes the two canvases switched off, then hands the driver pointers to the
 * parts that change. From then on the driver's Update reads the service's screen and banner state
 * and copies it to the widgets, while button listeners send taps back to the service. No advert
 * state is decided here: a tap alters the service first, and the widgets follow at the next
 * Update.
 */
#include "engine/services/AdOverlay.h"

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Content.h"
#include "engine/core/Object.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/services/AdService.h"
#include "engine/ui/UI.h"

namespace engine {

namespace {

constexpr int kScreenOrder = 30000;  // above every game canvas
constexpr int kBannerOrder = 29000;
constexpr const char* kRound = "services/ad_round";

const Color kBackdrop{0.05f, 0.06f, 0.09f, 0.94f};
const Color kCard{0.98f, 0.98f, 0.99f, 1};
const Color kInk{0.13f, 0.14f, 0.18f, 1};
const Color kMuted{0.45f, 0.47f, 0.53f, 1};
const Color kAccent{0.16f, 0.47f, 0.96f, 1};
const Color kTrack{0.88f, 0.89f, 0.92f, 1};
const Color kReward{0.95f, 0.55f, 0.10f, 1};  // orange: reads apart from the blue accent

// Holds the one overlay; Create returns it while it is set, and Destroy clears it so that a later
// Create builds anew.
Ref<GameObject> g_root;

void LoadArt() {
  RenderSystem* rs = RenderSystem::Current();
  Renderer* r = rs ? rs->renderer() : nullptr;
  // Skips the file when there is no renderer to take the art, or when the sprite was already added
  // to this renderer.
  if (!r || r->FindSprite(kRound)) return;
  auto file = Content::Root() / "services" / "art" / "ad_round.svg";
  std::ifstream in(file, std::ios::binary);
  if (!in) return;  // the images then draw as plain rectangles
  std::ostringstream ss;
  ss << in.rdbuf();
  r->sprites().AddSvg(kRound, ss.str(), file.string());
}

GameObject* Node(const char* name, GameObject* parent, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
  GameObject* go = GameObject::Create(name, parent ? &parent->transform : nullptr);
  auto* r = go->AddComponent<UIRect>();
  // Both anchors sit at one point, so sizeDelta is the node's full size rather than an addition to
  // a stretched parent.
  r->anchorMin = r->anchorMax = anchor;
  r->pivot = pivot;
  r->anchoredPosition = pos;
  r->sizeDelta = size;
  return go;
}

GameObject* Stretch(const char* name, GameObject* parent) {
  GameObject* go = GameObject::Create(name, &parent->transform);
  go->AddComponent<UIRect>()->SetStretch();
  return go;
}

Image* Panel(GameObject* go, Color c, bool rounded, float border = 0) {
  auto* img = go->AddComponent<Image>();
  img->color = c;
  if (rounded) {
    img->sprite = kRound;
    img->imageType = ImageType::Sliced;
    img->border = border;
  }
  return img;
}

Text* Label(GameObject* go, const char* text, const char* font, float size, Color c, TextAnchor align) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->font = font;
  t->fontSize = size;
  t->color = c;
  t->alignment = align;
  // Text lets taps through to the image behind it; otherwise a tap on the words of a button or of
  // the card would stop at the label.
  t->raycastTarget = false;
  return t;
}

// Mirrors the service's state on the canvases each frame (real time: it runs while paused).
class AdOverlayDriver : public Component {
 public:
  // These pointers are not owned. Create fills in all of them before it returns, and Update uses
  // them without a null check.
  GameObject* screen = nullptr;
  GameObject* bannerCanvas = nullptr;
  Button* close = nullptr;
  Text* subline = nullptr;
  Text* countdown = nullptr;
  GameObject* countdownDisc = nullptr;
  Image* progress = nullptr;
  Text* hint = nullptr;

  unsigned frameCalls() const override { return kUpdate; }

  void Update() override {
    const AdService& ads = AdService::Get();
    const AdService::Screen& s = ads.screen();
    // The driver sits on the root and not on this canvas, so switching the canvas off does not
    // switch off the object that must turn it on again.
    if (screen->activeSelf() != s.showing) screen->SetActive(s.showing);
    if (s.showing) {
      const bool video = s.kind == AdKind::Rewarded;
      // Phase 0 is an interstitial, 1 a rewarded video still running and 2 a rewarded video that
      // has finished. The text is set just when the phase changes, not on every frame.
      const int phase = video ? (s.finished ? 2 : 1) : 0;
      if (phase != _phase) {
        _phase = phase;
        subline->text = phase == 0   ? "A short break between levels"
                        : phase == 1 ? "Watch to the end to earn your reward"
                                     : "Reward earned!";
        subline->color = phase == 2 ? kReward : kMuted;
      }
      if (s.countdown != _countdown) {
        _countdown = s.countdown;
        countdown->text = std::to_string(s.countdown);
        // The service reports 0 once the advert has finished, which hides the disc instead of
        // showing a zero.
        countdownDisc->SetActive(s.countdown > 0);
      }
      // An advert of length 0 counts as complete, which also avoids dividing by zero.
      progress->SetFillAmount(s.length > 0 ? s.elapsed / s.length : 1.f);
      close->SetInteractable(s.canClose);
      // The warning is for the span in which a rewarded video may be closed but has not yet earned
      // its reward. When closing is allowed only at the end, it does not appear.
      const bool warn = video && !s.finished && s.canClose;
      if (hint->gameObject()->activeSelf() != warn) hint->gameObject()->SetActive(warn);
    } else {
      // Forgets the last values, so the next advert sets its text and countdown afresh even if it
      // starts with the same ones.
      _phase = -1;
      _countdown = -1;
    }
    const bool banner = ads.banner().visible;
    if (bannerCanvas->activeSelf() != banner) bannerCanvas->SetActive(banner);
    if (banner) {
      _bannerBack->color = ads.banner().background;
      auto* r = _bannerAd->GetComponent<UIRect>();
      const bool top = ads.banner().position == BannerPosition::TopCenter;
      // Here y runs downwards: anchor 0 is the top edge and 1 the bottom. The pivot moves with the
      // anchor, so the 8 unit gap points into the screen at either edge.
      r->anchorMin = r->anchorMax = {0.5f, top ? 0.f : 1.f};
      r->pivot = {0.5f, top ? 0.f : 1.f};
      r->anchoredPosition = {0, top ? 8.f : -8.f};
      auto* br = _bannerBack->GetComponent<UIRect>();
      // The strip spans the screen: anchors from 0 to 1 in x together with the width of 0 given in
      // Create mean exactly the parent's width.
      br->anchorMin = {0, top ? 0.f : 1.f};
      br->anchorMax = {1, top ? 0.f : 1.f};
      br->pivot = {0.5f, top ? 0.f : 1.f};
    }
  }

  Image* _bannerBack = nullptr;
  GameObject* _bannerAd = nullptr;

 private:
  int _phase = -1;
  int _countdown = -1;
};

}  // namespace

GameObject* AdOverlay::Create() {
  if (g_root) return g_root.get();
  LoadArt();
  GameObject* root = GameObject::Create("AdServices");
  Object::DontDestroyOnLoad(root);
  // Added before its pointers are known; they are assigned at the end of Create, which is why the
  // overlay must be built outside a frame.
  auto* driver = root->AddComponent<AdOverlayDriver>();

  // ---- full-screen advert
  GameObject* screen = GameObject::Create("AdScreen", &root->transform);
  // Starts hidden; Update shows it once the service reports an advert.
  screen->SetActive(false);
  screen->AddComponent<Canvas>()->sortingOrder = kScreenOrder;
  Panel(Stretch("AdBackdrop", screen), kBackdrop, false);  // takes every tap that misses the card

  GameObject* card = Node("AdCard", screen, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {1120, 660});
  Panel(card, kCard, true, 48);
  auto* cardButton = card->AddComponent<Button>();
  cardButton->transition = Transition::None;
  cardButton->onClick.AddListener([] { AdService::Get().ClickAd(); });

  Label(Node("AdTag", card, {0, 0}, {0, 0}, {56, 44}, {600, 50}), "Advertisement", "Medium", 34, kMuted,
        TextAnchor::MiddleLeft);
  Label(Node("AdHeadline", card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -70}, {1000, 130}), "Your advert here", "Bold", 96,
        kInk, TextAnchor::MiddleCenter);
  Text* subline = Label(Node("AdSubline", card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 50}, {1000, 70}), "", "Medium", 44,
                        kMuted, TextAnchor::MiddleCenter);
  GameObject* track = Node("AdTrack", card, {0.5f, 1}, {0.5f, 1}, {0, -70}, {960, 20});
  Panel(track, kTrack, true, 10)->raycastTarget = false;
  GameObject* fill = Stretch("AdProgress", track);
  Image* progress = Panel(fill, kAccent, false);
  // Filled with a horizontal method, the bar grows by its fill amount while its rectangle keeps
  // the full size of the track.
  progress->imageType = ImageType::Filled;
  progress->fillMethod = FillMethod::Horizontal;
  progress->fillAmount = 0;
  progress->raycastTarget = false;

  GameObject* disc = Node("AdCountdown", card, {1, 0}, {1, 0}, {-44, 36}, {120, 120});
  auto* discImage = disc->AddComponent<Image>();
  discImage->sprite = "ui/disc";
  discImage->color = kInk;
  discImage->raycastTarget = false;
  Text* number = Label(Stretch("AdCountdownText", disc), "", "Bold", 60, Color::white(), TextAnchor::MiddleCenter);

  // The hint and the close button are children of the screen, not of the card, so a tap on the
  // close button is not also a click on the advert.
  Text* hint =
      Label(Node("AdNoRewardHint", screen, {0.5f, 1}, {0.5f, 1}, {0, -60}, {1200, 60}), "Closing now gives no reward",
            "Medium", 38, Color{0.85f, 0.87f, 0.92f, 1}, TextAnchor::MiddleCenter);
  hint->gameObject()->SetActive(false);

  GameObject* closeGo = Node("btnAdClose", screen, {1, 0}, {1, 0}, {-40, 40}, {260, 120});
  Panel(closeGo, Color::white(), true, 40);
  auto* close = closeGo->AddComponent<Button>();
  // Stays disabled until Update copies canClose from the service.
  close->interactable = false;
  close->onClick.AddListener([] { AdService::Get().Close(); });
  Label(Stretch("Label", closeGo), "Close", "Bold", 52, kInk, TextAnchor::MiddleCenter);

  // ---- banner
  GameObject* bannerCanvas = GameObject::Create("AdBannerCanvas", &root->transform);
  bannerCanvas->SetActive(false);
  bannerCanvas->AddComponent<Canvas>()->sortingOrder = kBannerOrder;
  // The height of 116 is the 100 of the banner plus the 8 unit gap on both sides. Update sets the
  // final edge and the full width.
  GameObject* back = Node("AdBannerBackground", bannerCanvas, {0.5f, 0}, {0.5f, 0}, {0, 0}, {0, 116});
  Image* backImage = Panel(back, Color{0, 0, 0, 0}, false);
  // The strip beside the banner lets taps through to the game; only the banner itself takes them.
  backImage->raycastTarget = false;
  GameObject* bannerAd = Node("bannerAd", bannerCanvas, {0.5f, 0}, {0.5f, 0}, {0, 8}, {728, 100});
  Panel(bannerAd, kCard, true, 24);
  auto* bannerButton = bannerAd->AddComponent<Button>();
  bannerButton->transition = Transition::None;
  bannerButton->onClick.AddListener([] { AdService::Get().ClickBanner(); });
  Label(Node("AdTag", bannerAd, {0, 0.5f}, {0, 0.5f}, {24, 0}, {200, 40}), "Ad", "Bold", 30, kAccent,
        TextAnchor::MiddleLeft);
  Label(Stretch("AdText", bannerAd), "Your banner here", "Bold", 44, kInk, TextAnchor::MiddleCenter);

  driver->screen = screen;
  driver->bannerCanvas = bannerCanvas;
  driver->close = close;
  driver->subline = subline;
  driver->countdown = number;
  driver->countdownDisc = disc;
  driver->progress = progress;
  driver->hint = hint;
  driver->_bannerBack = backImage;
  driver->_bannerAd = bannerAd;
  g_root = root->ref();
  return root;
}

GameObject* AdOverlay::root() { return g_root.get(); }

void AdOverlay::Destroy() {
  if (GameObject* go = g_root.get()) Object::DestroyImmediate(go);
  g_root.reset();
}

}  // namespace engine
