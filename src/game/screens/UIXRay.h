#pragma once
// The impact X-ray on the result screen: the attempt's flight drawn over the level (the body's
// path, a marker at every scoring contact sized by its points and coloured by what it struck,
// a cross where a part tore off), beside a table of the points per kind of hit and per body
// part. The level's best attempt before this one is drawn too, faintly, and compared.
//
// The best attempt of each level (its score, run code and path) is kept in the store, and during
// the next attempt on that level its path shows as a faint ghost (GhostPath).
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/Widgets.h"

namespace engine {
class LineRenderer;
}

// The level's best attempt so far, as the store keeps it.
struct BestRun {
  int score = 0;
  std::string code;
  std::vector<engine::Vec2> path;
  bool exists() const { return score > 0 && path.size() >= 2; }

  static BestRun Load(int level);
  // Keeps the attempt just ended (AttemptTrace::Last) when it beats the stored best; the best
  // it beat (or the one that stands) is what the X-ray compares with.
  static void OnAttemptEnd(const std::string& code);
  static const BestRun& Compared();
  // Changes whenever a best is stored, so that a ghost knows to read it again.
  static int version();
};

class Parallax;

class UIXRay : public engine::Component {
 public:
  engine::Ref<engine::GameObject> view;               // the X-ray's own screen
  std::vector<engine::Ref<engine::GameObject>> hide;  // the result panels, put away meanwhile
  engine::Ref<engine::Image> dim;                     // the result screen's dimmed backdrop
  engine::Ref<engine::GameObject> btnXRay;
  engine::Ref<engine::GameObject> world;  // over the level: Path, Best, Markers/*, Tears/*
  engine::Ref<engine::Text> textSummary;
  engine::Ref<engine::Text> textBest;
  std::vector<engine::Ref<engine::GameObject>> bestLegend;  // shown when there is a best to compare
  std::vector<engine::Ref<engine::GameObject>> kindRows;  // Swatch, Name, Points
  std::vector<engine::Ref<engine::GameObject>> partRows;  // Name, Points, Torn
  std::vector<engine::Color> kindColors;                  // by HitBy
  float markerScale = 0.35f;  // a one-point marker's scale; it grows with the square root of the points
  float markerMax = 2.2f;
  // Where on the screen the flight is framed (the table takes the rest): a rectangle of the
  // reference canvas, left, top, right, bottom.
  std::vector<float> frame{40, 170, 1300, 1040};

  void OnEnable() override;
  void OnDisable() override;
  unsigned frameCalls() const override { return 0; }

  void ClickOpen();
  void ClickClose();
  bool isOpen() const { return _open; }
  // The display name of a kind of hit ("Ground", "Saw", ...).
  static const char* KindName(int kind);

 private:
  void Fill();
  void Draw();
  void Frame();
  void Restore();

  bool _open = false;
  engine::Color _dimColor;
  engine::Vec3 _camPos;
  float _camSize = 0;
  bool _camControl = false;
  // The backdrop layers that stay behind the whole view (the sky), stretched over the zoomed-out
  // view while it shows: each with its place, size and whether it followed the game's camera.
  struct Stretched {
    engine::Ref<Parallax> layer;
    engine::Vec3 position, scale;
    bool enabled = true;
  };
  std::vector<Stretched> _stretched;
  // How far the view is zoomed out from the camera's rest size: markers and lines grow with it.
  static constexpr float kRestSize = 13.f;
  float _viewScale = 1;
};

// The faint path of the level's best attempt, shown from the bar's start to the attempt's end.
class GhostPath : public engine::Component {
 public:
  engine::Ref<engine::LineRenderer> line;
  int points = 160;

  void Awake() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }
  bool shown() const;

 private:
  int _level = -1;
  int _version = -1;
  bool _inAttempt = false;
};
