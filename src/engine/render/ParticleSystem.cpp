/*
 * Simulates and draws sprite particles kept in one pool, whose first _alive entries are the living
 * ones. Play starts the emission clock; each Update then ages and moves the living particles
 * before emitting new ones from bursts and the steady rate. Once emission has ended and the last
 * particle is gone, the stop action runs. World particles store world positions, while local ones
 * are stored with the object's rotation removed, and both WorldBounds and Render put it back.
 * Random choices come from the system's own generator, which Awake seeds.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

namespace {
constexpr float kGravity = -9.81f;
// Turns v counter-clockwise with y up: (1, 0) turned by a quarter becomes (0, 1).
inline Vec2 Rotate(Vec2 v, float rad) {
  float c = Mathf::Cos(rad), s = Mathf::Sin(rad);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

// Called wherever the pool is about to be filled or stepped, so a change to maxParticles takes
// effect while running. Shrinking drops the particles past the new end, and _alive is capped so
// that it never exceeds the pool.
void ParticleSystem::EnsurePool() {
  int n = std::clamp(maxParticles, 0, 100000);
  if ((int)_pool.size() != n) {
    _pool.resize((size_t)n);
    _alive = std::min(_alive, _pool.size());
  }
}

void ParticleSystem::Awake() {
  if (!_seeded) {
    // A seed of 0 means a different sequence drawn from the shared random stream; another value
    // makes the sequence repeatable. _seeded keeps a repeated Awake from starting it over.
    _rng.Seed(randomSeed != 0 ? (uint64_t)(uint32_t)randomSeed : Random::Stream().NextU32());
    _seeded = true;
  }
  EnsurePool();
}

void ParticleSystem::OnEnable() {
  RenderComponent::OnEnable();
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  EnsurePool();
  // Calling Play while emitting leaves the clock alone. After Stop it restarts the clock and the
  // delay, while particles still alive carry on.
  if (!_emitting) {
    _time = 0;
    _rateAcc = 0;
    _delayLeft = std::max(0.f, startDelay);
  }
  _playing = true;
  _emitting = true;
}

// Only emission ends here. The living particles run out their time, and Simulate then finishes the
// system.
void ParticleSystem::Stop() { _emitting = false; }

void ParticleSystem::Clear() { _alive = 0; }

// A negative second value means there is no range: Pick(5, -1) returns 5 and draws no random
// number. The two ends may be given in either order.
float ParticleSystem::Pick(float a, float b) { return b < 0 ? a : _rng.Range(std::min(a, b), std::max(a, b)); }

void ParticleSystem::Emit(int count) {
  EnsurePool();
  Vec2 pos, ax, ay;
  PlaneAxes(transform(), pos, ax, ay);
  Vec2 up = ay.normalized();
  // An object scaled to zero has no up direction, so world up stands in for it.
  if (up.sqrMagnitude() == 0) up = {0, 1};
  // Particles that find no free slot are dropped silently; living ones are not replaced.
  for (int i = 0; i < count && _alive < _pool.size(); ++i) EmitOne(pos, up, {ax.magnitude(), ay.magnitude()});
}

void ParticleSystem::EmitOne(Vec2 origin, Vec2 up, Vec2 scale2) {
  // The caller must have checked that a slot is free. The slot may still hold a dead particle's
  // values, so everything the simulation reads is set anew below.
  Particle& p = _pool[_alive++];
  Vec2 dir, at;
  float sc = std::max(scale2.x, scale2.y);
  if (shape == ParticleShape::Circle) {
    float a = _rng.Range(0.f, 2 * Mathf::PI);
    dir = {Mathf::Cos(a), Mathf::Sin(a)};
    // The square root spreads particles evenly over the disc, as area grows with the square of the
    // radius: a random value of 0.25 lands at half the radius. Without it they would crowd the
    // centre.
    at = dir * (radius * sc * std::sqrt(_rng.Value()));
  } else {
    float a = _rng.Range(-angle, angle) * Mathf::Deg2Rad;
    // The cone starts from a line across the up direction, radius to each side, and fans out by up
    // to angle degrees either way.
    Vec2 side{up.y, -up.x};
    dir = Rotate(up, a);
    at = side * (_rng.Range(-radius, radius) * sc);
  }
  float speed = Pick(startSpeed, startSpeedMax);
  if (simulationSpace == ParticleSpace::World) {
    p.pos = origin + at;
    p.vel = dir * speed;
  } else {
    // Local: stored in the object's frame (unrotated), so the particles follow the object.
    float rot = Mathf::Atan2(up.x, up.y);  // angle from +y to up, clockwise
    // rot is measured clockwise and Rotate turns counter-clockwise, so this undoes the object's
    // turn. With up = (1, 0), rot is 90 degrees and up itself becomes (0, 1).
    p.pos = Rotate(at, rot);
    p.vel = Rotate(dir * speed, rot);
  }
  p.age = 0;
  // The minimum keeps the age / life division in Render away from zero.
  p.life = std::max(1e-3f, Pick(startLifetime, startLifetimeMax));
  p.size = Pick(startSize, startSizeMax);
  p.rot = Pick(startRotation, startRotationMax) * Mathf::Deg2Rad;
  p.rotSpeed = Pick(rotationSpeed, rotationSpeedMax) * Mathf::Deg2Rad;
  // A negative red in startColor2 marks it as unused; otherwise each particle gets a random blend
  // of the two colours.
  p.color = startColor2.r < 0 ? startColor : Color::Lerp(startColor, startColor2, _rng.Value());
}

void ParticleSystem::Update() { Simulate(Time::deltaTime); }

void ParticleSystem::Simulate(float dt) {
  if (!_playing || dt < 0) return;
  EnsurePool();
  // Ageing and motion.
  Vec2 g{0, kGravity * gravityModifier};
  // Local particles move in the object's unrotated frame, so gravity is turned into that frame to
  // keep pulling straight down in the world when the object is tilted.
  if (simulationSpace == ParticleSpace::Local && gameObject()) {
    Vec2 pos, ax, ay;
    PlaneAxes(transform(), pos, ax, ay);
    Vec2 up = ay.normalized();
    if (up.sqrMagnitude() > 0) g = Rotate(g, Mathf::Atan2(up.x, up.y));  // world to the object's frame
  }
  // This form stays between 0 and 1 however long the step, so strong drag cannot reverse the
  // motion: drag 2 over 0.5 s halves the velocity.
  const float damp = drag > 0 ? 1.f / (1.f + dt * drag) : 1.f;
  const bool floor = useFloor && simulationSpace == ParticleSpace::World;
  for (size_t i = 0; i < _alive;) {
    Particle& p = _pool[i];
    p.age += dt;
    if (p.age >= p.life) {
      // The last living particle fills the gap, and i stays put so that it is still processed in
      // this step. Removal is cheap but does not keep the particles in order.
      p = _pool[--_alive];
      continue;
    }
    const float wasY = p.pos.y;
    p.vel = (p.vel + g * dt) * damp;
    p.pos += p.vel * dt;
    p.rot += p.rotSpeed * dt;
    // Only a particle that was at or above the floor is caught, so one that starts below it keeps
    // falling. A resting particle is pulled down by gravity at each step and put back here.
    if (floor && p.pos.y < floorY && wasY >= floorY) {  // landed (or resting): it stays there
      p.pos.y = floorY;
      p.vel = {0, 0};
      p.rotSpeed = 0;
    }
    ++i;
  }
  // Emission over the duration.
  if (_emitting) {
    float step = dt;
    // The delay uses up only its share of the step: with 0.1 s left and a step of 0.25 s, emission
    // still gets 0.15 s.
    if (_delayLeft > 0) {
      float d = std::min(_delayLeft, step);
      _delayLeft -= d;
      step -= d;
    }
    const float dur = std::max(duration, 1e-3f);
    int guard = 0;
    // One step can cross the end of the duration. With duration 1, _time 0.9 and a step of 0.3, a
    // looping system covers 0.9 to 1.0, wraps, then covers 0 to 0.2. The guard limits the passes
    // when a long step meets a very short duration.
    while (step > 0 && _emitting && guard++ < 64) {
      float t0 = _time, t1 = std::min(dur, _time + step);
      float used = t1 - t0;
      for (const ParticleBurst& b : bursts)
        if (b.time >= t0 && b.time < t1) Emit(std::max(0, b.count));
      // The fraction carries over, so low rates work at short steps: 10 per second at 0.016 s adds
      // 0.16 each time, and the seventh step reaches 1.12, emits one and keeps 0.12.
      _rateAcc += std::max(0.f, rateOverTime) * used;
      int n = (int)_rateAcc;
      if (n > 0) {
        _rateAcc -= (float)n;
        Emit(n);
      }
      _time = t1;
      step -= used;
      if (_time >= dur) {
        if (looping) {
          _time = 0;
        } else {
          _emitting = false;
        }
      }
      if (used <= 0 && step > 0 && !looping) break;
    }
  }
  if (!_emitting && _alive == 0) {
    // Cleared before Finish, so the stop action runs once and a callback that calls Play again is
    // not overruled afterwards.
    _playing = false;
    Finish();
  }
}

void ParticleSystem::Finish() {
  GameObject* go = gameObject();
  if (!go) return;
  switch (stopAction) {
    case ParticleStopAction::None:
      break;
    case ParticleStopAction::Callback:
      // The count is read again on each pass because a callback may change the object's
      // components.
      for (size_t i = 0; i < go->componentCount(); ++i) {
        Component* c = go->componentAt(i);
        if (c && !c->IsDestroyed()) c->OnParticleSystemStopped();
      }
      break;
    case ParticleStopAction::Disable:
      go->SetActive(false);
      break;
    case ParticleStopAction::Destroy:
      Object::Destroy(go);
      break;
  }
}

float ParticleSystem::SizeAt(float t) const {
  const auto& c = sizeOverLifetime;
  if (c.empty()) return 1;
  if (c.size() == 1) return c[0];
  // With the curve {0, 1, 0}, t = 0.25 gives f = 0.5 and a size factor of 0.5. Capping i keeps i +
  // 1 in range at t = 1.
  float f = Mathf::Clamp01(t) * (float)(c.size() - 1);
  size_t i = std::min((size_t)f, c.size() - 2);
  return Mathf::Lerp(c[i], c[i + 1], f - (float)i);
}

Color ParticleSystem::ColorAt(float t) const {
  const auto& c = colorOverLifetime;
  // White leaves the start colour unchanged when the two are multiplied.
  if (c.empty()) return Color::white();
  if (c.size() == 1) return c[0];
  float f = Mathf::Clamp01(t) * (float)(c.size() - 1);
  size_t i = std::min((size_t)f, c.size() - 2);
  return Color::Lerp(c[i], c[i + 1], f - (float)i);
}

bool ParticleSystem::WorldBounds(Vec2& mn, Vec2& mx) {
  if (_alive == 0) return false;
  Vec2 pos, ax, ay;
  PlaneAxes(transform(), pos, ax, ay);
  Vec2 up = ay.normalized();
  float rot = up.sqrMagnitude() > 0 ? Mathf::Atan2(up.x, up.y) : 0.f;
  bool local = simulationSpace == ParticleSpace::Local;
  float big = 0;
  mn = {1e30f, 1e30f};
  mx = {-1e30f, -1e30f};
  for (size_t i = 0; i < _alive; ++i) {
    Vec2 p = local ? pos + Rotate(_pool[i].pos, -rot) : _pool[i].pos;
    mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
    mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    big = std::max(big, _pool[i].size);
  }
  float maxMul = 1;
  for (float v : sizeOverLifetime) maxMul = std::max(maxMul, v);
  // The margin is the whole size, since the corners of a turned quad reach beyond half of it:
  // about 0.71 of the size for a square centred on its pivot.
  float r = big * maxMul;
  mn -= Vec2{r, r};
  mx += Vec2{r, r};
  return true;
}

void ParticleSystem::Render(RenderContext& ctx) {
  if (_alive == 0) return;
  Renderer* r = ctx.renderer;
  // The sprite is looked up again only when its name or the renderer changes, so a missing one is
  // warned about once and not in every frame.
  if (sprite != _spriteCache || _library != r) {
    _spriteCache = sprite;
    _library = r;
    _sprite = r->FindSprite(sprite);
    if (!_sprite) Log::Warning("render: ParticleSystem.sprite \"" + sprite + "\" is not in content/art");
  }
  if (!_sprite) return;
  const Sprite& s = *_sprite;
  const SpriteRegion& reg = r->sprites().Region(s, ctx.level);
  if (reg.page < 0) return;
  // The sprite's local quad (margin included) for a unit size (the larger side is one unit).
  const float ppu = reg.ppu;
  float m = reg.margin.x;
  // Size sets the sprite's longer side, with its proportions kept: a 2 by 1 sprite at size 3 is
  // drawn 3 by 1.5 units, margin aside.
  float norm = 1.f / std::max(s.size.x, s.size.y);
  float left = (-s.pivot.x * s.size.x - m) * norm, top = ((1 - s.pivot.y) * s.size.y + m) * norm;
  float right = left + (reg.w / ppu + 2 * m) * norm, bottom = top - (reg.h / ppu + 2 * m) * norm;
  Vec2 pos, ax, ay;
  PlaneAxes(transform(), pos, ax, ay);
  Vec2 up = ay.normalized();
  float objRot = up.sqrMagnitude() > 0 ? Mathf::Atan2(up.x, up.y) : 0.f;
  bool local = simulationSpace == ParticleSpace::Local;
  DrawList& list = *ctx.list;
  const bool hasColorCurve = !colorOverLifetime.empty();
  for (size_t i = 0; i < _alive; ++i) {
    const Particle& p = _pool[i];
    float t = p.age / p.life;
    float size = p.size * SizeAt(t);
    if (size <= 0) continue;
    Color c = hasColorCurve ? p.color * ColorAt(t) : p.color;
    if (c.a <= 0 && !additive) continue;
    // Puts back the object's rotation that EmitOne removed, using its present position and angle,
    // so local particles follow the object as it moves and turns.
    Vec2 wp = local ? pos + Rotate(p.pos, -objRot) : p.pos;
    float rr = local ? p.rot - objRot : p.rot;
    float cs = Mathf::Cos(rr) * size, sn = Mathf::Sin(rr) * size;
    Vec2 center = ctx.ToTarget(wp);
    const float sc = ctx.scale;
    auto corner = [&](float lx, float ly) {
      // Target pixels run downward, so the vertical offset is subtracted.
      return Vec2{center.x + (cs * lx - sn * ly) * sc, center.y - (sn * lx + cs * ly) * sc};
    };
    Vec2 q[4] = {corner(left, top), corner(right, top), corner(right, bottom), corner(left, bottom)};
    list.Quad(reg.page, false, ctx.clip, q, reg.u0, reg.v0, reg.u1, reg.v1, additive ? Additive(c) : Premultiply(c));
  }
}

}  // namespace engine

// Reads one burst from scene data. Both fields are required and the count must be an integer, so
// 2.5 is refused; out is written only after the checks pass.
template <>
struct engine::FieldCodec<engine::ParticleBurst> {
  static const char* Name() { return "burst"; }
  static bool Read(const Json& j, ParticleBurst& out, LoadContext&, std::string& err) {
    if (!j.is_object() || !j.contains("time") || !j.contains("count") || !j["time"].is_number() ||
        !j["count"].is_number_integer()) {
      err = "expected {\"time\": seconds, \"count\": n}";
      return false;
    }
    out.time = j["time"].get<float>();
    out.count = j["count"].get<int>();
    return true;
  }
};

namespace engine {

FB_REGISTER_ENUM(ParticleShape, {{"Cone", 0}, {"Circle", 1}})
FB_REGISTER_ENUM(ParticleSpace, {{"Local", 0}, {"World", 1}})
FB_REGISTER_ENUM(ParticleStopAction, {{"None", 0}, {"Callback", 1}, {"Disable", 2}, {"Destroy", 3}})

FB_REGISTER_COMPONENT(ParticleSystem) {
  t.Field("duration", &ParticleSystem::duration);
  t.Field("looping", &ParticleSystem::looping);
  t.Field("playOnAwake", &ParticleSystem::playOnAwake);
  t.Field("startDelay", &ParticleSystem::startDelay);
  t.Field("startLifetime", &ParticleSystem::startLifetime);
  t.Field("startLifetimeMax", &ParticleSystem::startLifetimeMax);
  t.Field("startSpeed", &ParticleSystem::startSpeed);
  t.Field("startSpeedMax", &ParticleSystem::startSpeedMax);
  t.Field("startSize", &ParticleSystem::startSize);
  t.Field("startSizeMax", &ParticleSystem::startSizeMax);
  t.Field("startRotation", &ParticleSystem::startRotation);
  t.Field("startRotationMax", &ParticleSystem::startRotationMax);
  t.Field("rotationSpeed", &ParticleSystem::rotationSpeed);
  t.Field("rotationSpeedMax", &ParticleSystem::rotationSpeedMax);
  t.Field("startColor", &ParticleSystem::startColor);
  t.Field("startColor2", &ParticleSystem::startColor2);
  t.Field("gravityModifier", &ParticleSystem::gravityModifier);
  t.Field("useFloor", &ParticleSystem::useFloor);
  t.Field("floorY", &ParticleSystem::floorY);
  t.Field("simulationSpace", &ParticleSystem::simulationSpace);
  t.Field("maxParticles", &ParticleSystem::maxParticles);
  t.Field("stopAction", &ParticleSystem::stopAction);
  t.Field("randomSeed", &ParticleSystem::randomSeed);
  t.Field("rateOverTime", &ParticleSystem::rateOverTime);
  t.Field("bursts", &ParticleSystem::bursts);
  t.Field("shape", &ParticleSystem::shape);
  t.Field("angle", &ParticleSystem::angle);
  t.Field("radius", &ParticleSystem::radius);
  t.Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
  t.Field("colorOverLifetime", &ParticleSystem::colorOverLifetime);
  t.Field("drag", &ParticleSystem::drag);
  t.Field("sprite", &ParticleSystem::sprite);
  t.Field("additive", &ParticleSystem::additive);
  FB_RENDER_SORTING_FIELDS(ParticleSystem);
  // Makes these methods callable by name. Emit alone does not set the system playing, so its
  // particles age and move only once Play has been called.
  t.Operation("Play", &ParticleSystem::Play);
  t.Operation("Stop", &ParticleSystem::Stop);
  t.Operation("Clear", &ParticleSystem::Clear);
  t.Operation("Emit", &ParticleSystem::Emit);
}

}  // namespace engine
