#pragma once
// What the X-ray shows of an attempt: the body's path, every scoring contact (where, which part,
// how many points, what it struck: the same as each "points" event says) and the parts that tore
// off. Recorded from the strike to the attempt's end; the room is made once, so recording in
// flight allocates nothing.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/hazards/HitKind.h"

class AttemptTrace {
 public:
  static constexpr int kParts = 14;
  static constexpr int kKinds = static_cast<int>(HitBy::Ultimate) + 1;
  static constexpr int kMaxPath = 1024;  // one point every kPathFrames frames: over a minute
  static constexpr int kMaxHits = 512;
  static constexpr int kPathFrames = 4;

  struct Hit {
    engine::Vec2 pos;
    int part = 0;
    int points = 0;
    HitBy by = HitBy::Ground;
  };
  struct Tear {
    engine::Vec2 pos;
    int part = 0;
  };

  // The attempt controller's strike starts a trace; each frame after it adds to the path.
  static void Begin();
  static void Frame();
  static void Points(int part, int points, HitBy by);
  static void Torn(int part);
  static void End();

  static const AttemptTrace& Last();
  static bool recording();

  std::vector<engine::Vec2> path;
  std::vector<Hit> hits;
  std::vector<Tear> tears;
  int level = -1;
  int score = 0;
  // Sums of the hits by body part and by kind of hit.
  std::array<int, kParts> byPart{};
  std::array<int, kKinds> byKind{};

  // A path as a stored text and back (the ghost of a level's best attempt): at most `points`
  // points, a tenth of a unit apart at the finest.
  static std::string PathText(const std::vector<engine::Vec2>& path, int points = 160);
  static bool ParsePathText(const std::string& text, std::vector<engine::Vec2>& out);

  // The names the X-ray's table gives body parts ("Head", "Torso", ...).
  static const char* PartName(int part);
};
