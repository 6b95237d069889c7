/*
 * Keeps one process-wide record of an attempt. Begin empties it and switches recording on, Frame
 * samples the position of part 1 into the path, Points and Torn append contacts and tears, and End
 * takes a last sample and switches recording off. Calls that come while recording is off change
 * nothing, so the finished trace stays readable through Last until the next Begin. The path text
 * functions stand apart from this state and work only on their arguments.
 */
#include "game/scoring/AttemptTrace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/scoring/ScoreManager.h"

using namespace engine;

namespace {

// The vectors reserve their full caps here, once. Begin's clear() keeps that capacity and each
// push is checked against the same cap, so no push reallocates.
struct Recorder {
  AttemptTrace trace;
  bool on = false;
  int frames = 0;
  Recorder() {
    trace.path.reserve(AttemptTrace::kMaxPath);
    trace.hits.reserve(AttemptTrace::kMaxHits);
    trace.tears.reserve(AttemptTrace::kParts);
  }
};

Recorder& R() {
  static Recorder r;
  return r;
}

// Returns false and leaves out untouched when there is no player, the index is out of range or the
// part is gone; callers rely on that to keep their own fallback position.
bool PartAt(int part, Vec2& out) {
  auto* pcm = PlayerControlManager::Instance;
  PlayerMovement* pm = pcm ? pcm->playerMovement : nullptr;
  if (!pm || part < 0 || part >= static_cast<int>(pm->collisionControls.size())) return false;
  CollisionControl* c = pm->collisionControls[static_cast<size_t>(part)];
  if (!c) return false;
  out = c->transform().position().xy();
  return true;
}

// A full path drops later samples, so a very long attempt keeps its beginning, not its end.
void Sample() {
  Recorder& r = R();
  Vec2 p;
  if (r.trace.path.size() < static_cast<size_t>(AttemptTrace::kMaxPath) && PartAt(1, p)) r.trace.path.push_back(p);
}

}  // namespace

void AttemptTrace::Begin() {
  Recorder& r = R();
  r.on = true;
  r.frames = 0;
  AttemptTrace& t = r.trace;
  t.path.clear();
  t.hits.clear();
  t.tears.clear();
  t.byPart.fill(0);
  t.byKind.fill(0);
  t.level = LevelData::CurLevel();
  t.score = 0;
  Sample();
}

void AttemptTrace::Frame() {
  Recorder& r = R();
  if (!r.on) return;
  // With kPathFrames at 4, frames 4, 8, 12 and so on are sampled; Begin has already stored the
  // starting point.
  if (++r.frames % kPathFrames == 0) Sample();
}

void AttemptTrace::Points(int part, int points, HitBy by) {
  Recorder& r = R();
  if (!r.on) return;
  AttemptTrace& t = r.trace;
  Hit h;
  h.part = part;
  h.points = points;
  h.by = by;
  // A part that can't be located is placed at the last path point, or left at the default position
  // if the path is empty too.
  if (!PartAt(part, h.pos) && !t.path.empty()) h.pos = t.path.back();
  // Past kMaxHits only the list stops growing; the sums below still count the contact, so score
  // can exceed the total of the listed hits.
  if (t.hits.size() < static_cast<size_t>(kMaxHits)) t.hits.push_back(h);
  if (part >= 0 && part < kParts) t.byPart[static_cast<size_t>(part)] += points;
  int k = static_cast<int>(by);
  if (k >= 0 && k < kKinds) t.byKind[static_cast<size_t>(k)] += points;
  t.score += points;
}

void AttemptTrace::Torn(int part) {
  Recorder& r = R();
  if (!r.on) return;
  Tear tear;
  tear.part = part;
  if (!PartAt(part, tear.pos) && !r.trace.path.empty()) tear.pos = r.trace.path.back();
  if (r.trace.tears.size() < static_cast<size_t>(kParts)) r.trace.tears.push_back(tear);
}

void AttemptTrace::End() {
  Recorder& r = R();
  if (!r.on) return;
  Sample();
  r.on = false;
}

const AttemptTrace& AttemptTrace::Last() { return R().trace; }
bool AttemptTrace::recording() { return R().on; }

// Fewer than two requested points gives an empty text. With 11 points in the path and 4 asked for,
// the integer division picks indices 0, 3, 6 and 10.
std::string AttemptTrace::PathText(const std::vector<Vec2>& path, int points) {
  std::string out;
  if (path.empty() || points < 2) return out;
  const size_t n = path.size();
  const size_t keep = std::min(n, static_cast<size_t>(points));
  char buf[48];
  for (size_t i = 0; i < keep; ++i) {
    // Evenly spread over the path, its first and last points kept.
    size_t k = keep == 1 ? 0 : i * (n - 1) / (keep - 1);
    std::snprintf(buf, sizeof buf, "%s%.1f,%.1f", i ? ";" : "", static_cast<double>(path[k].x),
                  static_cast<double>(path[k].y));
    out += buf;
  }
  return out;
}

// All or nothing: a malformed pair, an out-of-range number or too many points empties out and
// returns false. An empty text also returns false.
bool AttemptTrace::ParsePathText(const std::string& text, std::vector<Vec2>& out) {
  out.clear();
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    double x = std::strtod(p, &end);
    if (end == p || *end != ',') return out.clear(), false;
    p = end + 1;
    double y = std::strtod(p, &end);
    if (end == p || (*end != ';' && *end != 0)) return out.clear(), false;
    // strtod accepts "nan" and "inf", so finiteness has to be tested separately from the syntax.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6) return out.clear(), false;
    out.push_back({static_cast<float>(x), static_cast<float>(y)});
    if (out.size() > static_cast<size_t>(kMaxPath)) return out.clear(), false;
    p = *end ? end + 1 : end;
  }
  return !out.empty();
}

const char* AttemptTrace::PartName(int part) {
  static const char* const kNames[kParts] = {"Head",  "Torso",    "Upper arm", "Forearm", "Back arm", "Back forearm", "Belly",
                                             "Hips",  "Thigh",    "Shin",      "Foot",    "Back thigh", "Back shin", "Back foot"};
  return part >= 0 && part < kParts ? kNames[part] : "?";
}
