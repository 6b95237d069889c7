#pragma once
// Particle systems: a fixed pool of particles per system (no allocation while playing), emitted
// by rate over time and by bursts, from a cone (around the object's up axis) or a circle,
// simulated in game time in world or local space. When the system has stopped (Stop, or the end
// of a non-looping duration) and its last particle has died, every component of its object gets
// OnParticleSystemStopped().
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/render/Renderable.h"

namespace engine {

enum class ParticleShape { Cone = 0, Circle = 1 };
enum class ParticleSpace { Local = 0, World = 1 };
enum class ParticleStopAction { None = 0, Callback = 1, Disable = 2, Destroy = 3 };

struct ParticleBurst {
  float time = 0;
  int count = 10;
};

class ParticleSystem : public RenderComponent {
 public:
  // Main
  float duration = 1;
  bool looping = true;
  bool playOnAwake = true;
  float startDelay = 0;
  float startLifetime = 1, startLifetimeMax = -1;  // max < 0: constant
  float startSpeed = 5, startSpeedMax = -1;
  float startSize = 0.2f, startSizeMax = -1;
  float startRotation = 0, startRotationMax = -1;  // degrees
  float rotationSpeed = 0, rotationSpeedMax = -1;  // degrees per second
  Color startColor = Color::white();
  Color startColor2{-1, -1, -1, -1};  // r < 0: no second colour; else random between the two
  float gravityModifier = 0;
  ParticleSpace simulationSpace = ParticleSpace::Local;
  int maxParticles = 1000;
  ParticleStopAction stopAction = ParticleStopAction::Callback;
  int randomSeed = 0;  // 0: drawn from the global seeded stream
  // Emission
  float rateOverTime = 10;
  std::vector<ParticleBurst> bursts;
  // Shape
  ParticleShape shape = ParticleShape::Cone;
  float angle = 25;   // cone half angle, degrees
  float radius = 0.1f;
  // Over lifetime: values spread evenly from birth to death; empty for none.
  std::vector<float> sizeOverLifetime;
  std::vector<Color> colorOverLifetime;
  float drag = 0;  // v <- v / (1 + dt * drag)
  // A floor at world height floorY (world simulation space only): a particle falling onto it
  // stops there and lives out its life on it, as blood does on the ground.
  bool useFloor = false;
  float floorY = 0;
  // Look
  std::string sprite = "fx/soft_circle";
  bool additive = false;

  void Play();
  void Stop();   // stops emitting; the living particles finish their lives
  void Clear();  // kills every particle at once
  void Emit(int count);
  bool isPlaying() const { return _playing; }
  bool isEmitting() const { return _emitting; }
  bool isStopped() const { return !_playing; }
  int particleCount() const { return (int)_alive; }
  float time() const { return _time; }
  // Advances the simulation (Update calls this with the game time step).
  void Simulate(float dt);

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  bool WorldBounds(Vec2& min, Vec2& max) override;
  void Render(RenderContext& ctx) override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  struct Particle {
    Vec2 pos, vel;
    float age, life;
    float size, rot, rotSpeed;
    Color color;
  };
  void EnsurePool();
  void EmitOne(Vec2 origin, Vec2 up, Vec2 scale2);
  float Pick(float a, float b);
  float SizeAt(float t) const;
  Color ColorAt(float t) const;
  void Finish();

  std::vector<Particle> _pool;
  size_t _alive = 0;
  bool _playing = false, _emitting = false, _stopPending = false;
  float _time = 0, _delayLeft = 0, _rateAcc = 0;
  Rng _rng{1};
  bool _seeded = false;
  // The name the sprite was looked up by; room for any sprite name, so that the first lookup
  // (an effect shown for the first time mid-play) allocates nothing.
  std::string _spriteCache = ReservedName();
  const Sprite* _sprite = nullptr;
  const void* _library = nullptr;
  Vec2 _bmin, _bmax;
};

}  // namespace engine
