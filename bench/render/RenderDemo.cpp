/*
 * Builds a fixed show scene in code and draws a fixed overlay for it. One helper makes a placed
 * child object, another puts a sprite on it, and the jointed figures are chains made from those
 * two. The scene hangs under one root, with places and angles given relative to each parent. Two
 * components supply the scripted motion, both stepping by Time::deltaTime, so the picture depends
 * on the frame steps that were run. Sorting layers and order numbers decide what covers what. The
 * overlay shares no state with the scene and finds its sprites by name on each call.
 */
#include "RenderDemo.h"

#include <cmath>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Lines.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {
namespace {

// Carries the ragdoll along a throw arc and tumbles it, so that its trail shows.
class DemoFlight : public Component {
 public:
  // World positions, because Update hands the result to SetPosition and not to SetLocalPosition.
  Vec3 from{-4.5f, 0.6f, 0}, to{2.2f, 3.4f, 0};
  float t = 0;
  void Update() override {
    t += Time::deltaTime;
    // u climbs from 0 towards 1 in three seconds and then wraps, so the body jumps from the end of
    // the arc back to its start.
    float u = std::fmod(t, 3.f) / 3.f;
    Vec3 p = Vec3::Lerp(from, to, u);
    // The sine is 0 at both ends, so the arc still meets from and to. At u = 0.5 the straight line
    // gives y = 2.0 and the hump adds its full 1.6, making 3.6.
    p.y += std::sin(u * Mathf::PI) * 1.6f;
    transform().SetPosition(p);
    // The tilt goes from -20 to nearly -70 degrees over one flight. It overwrites the object's own
    // angle, so a hips angle given in the pose does not last past the first Update.
    transform().SetLocalEulerAngles({0, 0, -20.f - u * 50.f});
  }
  unsigned frameCalls() const override { return kUpdate; }
};

// Turns its object at a constant rate by adding to the angle it already has. At -360 degrees per
// second a step of 1/60 s adds -6 degrees. The x and y angles are set to zero each time.
class DemoSpin : public Component {
 public:
  float speed = -360;
  void Update() override {
    Vec3 e = transform().localEulerAngles();
    transform().SetLocalEulerAngles({0, 0, e.z + speed * Time::deltaTime});
  }
  unsigned frameCalls() const override { return kUpdate; }
};

// Creates the object under its parent first and then sets local values, so pos, rotZ (degrees) and
// scale are all relative to that parent.
GameObject* Obj(const std::string& name, Transform* parent, Vec3 pos, float rotZ = 0, Vec3 scale = {1, 1, 1}) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform.SetLocalPosition(pos);
  g->transform.SetLocalEulerAngles({0, 0, rotZ});
  g->transform.SetLocalScale(scale);
  return g;
}

// Returns the new renderer so that a caller can go on to set fields not covered here, as the
// dissolving crate and the black hole do.
SpriteRenderer* AddSprite(GameObject* g, const std::string& sprite, const char* layer, int order,
                       Color color = Color::white()) {
  auto* s = g->AddComponent<SpriteRenderer>();
  s->sprite = sprite;
  s->sortingLayerName = layer;
  s->sortingOrder = order;
  s->color = color;
  return s;
}

// Joint angles in degrees, each added to those of the parts above it. In the kick pose hips -8,
// belly 4, torso 6 and head -4 leave the head at -2. Poses are written as plain value lists, so
// reordering these fields would silently move angles to other joints.
struct Pose {
  float hips, belly, torso, head;
  float backUpperArm, backLowerArm, frontUpperArm, frontLowerArm;
  float backUpperLeg, backLowerLeg, frontUpperLeg, frontLowerLeg;
  float backFoot, frontFoot;
};

// One figure from its parts; the hips are the root. Parts of the far side are shaded.
GameObject* Figure(const std::string& name, const std::string& kit, Transform* parent, Vec3 pos, const Pose& p,
                   const char* layer, bool wide) {
  const Color back{0.78f, 0.78f, 0.84f, 1};
  GameObject* hips = Obj(name, parent, pos, p.hips);
  AddSprite(hips, kit + "/hips", layer, 20);
  // The spine is a chain: each offset is measured in the frame of the part below, so turning one
  // part carries everything above it. With all angles at zero the head sits 0.27 + 0.42 + 0.56 =
  // 1.25 above the hips.
  GameObject* belly = Obj("Belly", &hips->transform, {0, 0.27f, 0}, p.belly);
  AddSprite(belly, kit + "/belly", layer, 21);
  GameObject* torso = Obj("Torso", &belly->transform, {0, 0.42f, 0}, p.torso);
  AddSprite(torso, kit + "/torso", layer, 22);
  GameObject* head = Obj("Head", &torso->transform, {0, 0.56f, 0}, p.head);
  AddSprite(head, kit + "/head", layer, 23);
  // Half the distance between the shoulders; only the arms use it, the legs keep their fixed 0.11.
  float sx = wide ? 0.25f : 0.19f;
  // Arms hang from the torso and so follow its lean. Each takes two order numbers, since the hand
  // is drawn one above the arm: the far arm uses 10 and 11, the near one 32 and 33.
  auto arm = [&](const char* side, float x, float upper, float lower, int order, Color c) {
    GameObject* ua = Obj(std::string("UpperArm") + side, &torso->transform, {x, 0.2f, 0}, upper);
    AddSprite(ua, kit + "/upper_arm", layer, order, c);
    GameObject* la = Obj(std::string("LowerArm") + side, &ua->transform, {0, -0.34f, 0}, lower);
    AddSprite(la, kit + "/lower_arm", layer, order, c);
    GameObject* hand = Obj(std::string("Hand") + side, &la->transform, {0, -0.32f, 0});
    AddSprite(hand, kit + "/hand", layer, order + 1, c);
  };
  // Legs hang from the hips, so bending the belly or torso leaves them in place.
  auto leg = [&](const char* side, float x, float upper, float lower, float foot, int order, Color c) {
    GameObject* ul = Obj(std::string("UpperLeg") + side, &hips->transform, {x, -0.06f, 0}, upper);
    AddSprite(ul, kit + "/upper_leg", layer, order, c);
    GameObject* ll = Obj(std::string("LowerLeg") + side, &ul->transform, {0, -0.38f, 0}, lower);
    AddSprite(ll, kit + "/lower_leg", layer, order, c);
    GameObject* ft = Obj(std::string("Foot") + side, &ll->transform, {0, -0.37f, 0}, foot);
    AddSprite(ft, kit + "/foot", layer, order + 1, c);
  };
  // The far limbs use orders 10 to 13, under the trunk's 20 to 23, and the near limbs 30 to 33,
  // over it. A new part has to fit into these bands to keep the overlap right.
  arm("L", -sx, p.backUpperArm, p.backLowerArm, 10, back);
  leg("L", -0.11f, p.backUpperLeg, p.backLowerLeg, p.backFoot, 12, back);
  leg("R", 0.11f, p.frontUpperLeg, p.frontLowerLeg, p.frontFoot, 30, Color::white());
  arm("R", sx, p.frontUpperArm, p.frontLowerArm, 32, Color::white());
  // The hips carry the whole figure, so moving this one object moves every part.
  return hips;
}

}  // namespace

GameObject* BuildRenderDemo() {
  GameObject* root = GameObject::Create("RenderDemo");
  Transform* R = &root->transform;

  // The camera stands at z -10, while the scenery lies between z 0 and 5.
  GameObject* camGo = Obj("Main Camera", R, {0, 2.6f, -10});
  camGo->tag = "MainCamera";
  auto* cam = camGo->AddComponent<Camera>();
  cam->orthographicSize = 5.4f;
  cam->backgroundColor = Color::FromHex(0x8fd3ff);

  // Backdrop.
  AddSprite(Obj("Sky", R, {0, 2.6f, 5}, 0, {12.5f, 12.6f, 1}), "bg/sky", "Background", -100);
  AddSprite(Obj("FarHills", R, {-3, -1.2f, 4}, 0, {2.4f, 2.4f, 1}), "bg/hill_far", "Background", -90);
  AddSprite(Obj("FarHills2", R, {12, -1.2f, 4}, 0, {2.4f, 2.4f, 1}), "bg/hill_far", "Background", -90);
  AddSprite(Obj("Hills", R, {-6, -1.1f, 3}, 0, {1.8f, 1.8f, 1}), "bg/hill", "Background", -80);
  AddSprite(Obj("Hills2", R, {6.5f, -1.1f, 3}, 0, {1.6f, 1.4f, 1}), "bg/hill", "Background", -80);
  const Vec3 clouds[] = {{-7, 6.3f, 2}, {-2.6f, 5.9f, 2}, {4.2f, 6.0f, 2}, {8.6f, 7.2f, 2}};
  // The count must match the clouds array. Even clouds get scale 0.9 and odd ones 1.15.
  for (int i = 0; i < 4; ++i)
    AddSprite(Obj("Cloud" + std::to_string(i), R, clouds[i], 0, Vec3{1, 1, 1} * (0.9f + 0.25f * (float)(i % 2))),
           "bg/cloud", "Background", -70);

  // Ground: a row of grass tiles over dirt.
  for (int i = -11; i <= 11; ++i) {
    // Columns are one unit apart from x -11 to 11, 23 in all, with the dirt one unit below the
    // grass.
    AddSprite(Obj("Ground" + std::to_string(i), R, {(float)i, -1.5f, 0}), "ground/grass_tile", "Default", 0);
    AddSprite(Obj("Dirt" + std::to_string(i), R, {(float)i, -2.5f, 0}), "ground/dirt_tile", "Default", 0);
  }
  AddSprite(Obj("Platform", R, {5.2f, 4.2f, 0}), "ground/platform", "Default", 1);

  // Obstacles with soft shadows.
  auto shadow = [&](Vec3 at, float w) {
    // Only at.x is used; the height is fixed just above the ground. Order 2 puts the shadow over
    // the tiles (0) and under the obstacles (3).
    AddSprite(Obj("Shadow", R, {at.x, -0.98f, 0}, 0, {w, w, 1}), "fx/shadow", "Default", 2);
  };
  shadow({-2.6f, 0, 0}, 1.8f);
  AddSprite(Obj("Ramp", R, {-2.6f, -1.0f, 0}), "obstacles/ramp", "Default", 3);
  shadow({3.4f, 0, 0}, 1.2f);
  AddSprite(Obj("Crate", R, {3.4f, -0.5f, 0}), "obstacles/crate", "Default", 3);
  AddSprite(Obj("Crate2", R, {3.55f, 0.5f, 0}, 6), "obstacles/crate", "Default", 3);
  shadow({4.8f, 0, 0}, 1.0f);
  AddSprite(Obj("TNT", R, {4.8f, -0.5f, 0}), "obstacles/tnt", "Default", 3);
  GameObject* saw = Obj("Saw", R, {1.6f, -0.25f, 0}, 0, {1.3f, 1.3f, 1});
  AddSprite(saw, "obstacles/saw", "Default", 4);
  saw->AddComponent<DemoSpin>();
  AddSprite(Obj("Bumper", R, {8.2f, 1.9f, 0}), "obstacles/bumper", "Default", 3);
  auto* dissolving = AddSprite(Obj("DissolvingCrate", R, {5.6f, 4.95f, 0}, -4), "obstacles/crate", "Default", 3);
  dissolving->dissolveAmount = 0.45f;

  // The black hole bends the sky behind it.
  auto* hole = AddSprite(Obj("BlackHole", R, {-3.4f, 5.6f, 0}, 0, {1.2f, 1.2f, 1}), "fx/black_hole", "Foreground", 0);
  hole->distortionStrength = 0.35f;
  hole->distortionRadius = 1.6f;

  // Characters.
  Pose kick{-8, 4, 6, -4, 35, -30, -25, -60, 12, 20, -95, 25, 0, 75};
  shadow({-6.0f, 0, 0}, 1.6f);
  Figure("Pusher", "pusher", R, {-6.0f, 0.05f, 0}, kick, "Enemy", true);
  Pose fly{0, 5, 5, 10, -120, -30, 110, 35, -35, 30, 45, 25, 0, 10};
  // This position holds only until DemoFlight first updates and places the hips on its arc.
  GameObject* rag = Figure("Ragdoll", "ragdoll", R, {0, 2.8f, 0}, fly, "Player", false);
  auto* flight = rag->AddComponent<DemoFlight>();
  // Starts the flight at u = 0.7. At 1/60 s steps, 40 frames take t to about 2.77, short of the
  // wrap at 3.
  flight->t = 2.1f;
  auto* trail = rag->AddComponent<TrailRenderer>();
  trail->time = 0.8f;
  trail->widthMultiplier = 0.6f;
  trail->startColor = {1, 0.97f, 0.8f, 0.95f};
  trail->endColor = {1, 1, 1, 0};
  trail->sortingLayerName = "Player";
  // Order 0 on the figure's own layer keeps the trail behind its lowest part, at 10.
  trail->sortingOrder = 0;

  // Particles: sparks and blood at a hit, dust at the kick, gears from a broken vehicle.
  GameObject* hit = Obj("HitSparks", R, {1.2f, 3.4f, 0}, 20);
  // Sparks and blood are two systems on one object, so they share its place and its 20 degree
  // turn.
  auto* sparks = hit->AddComponent<ParticleSystem>();
  sparks->sprite = "fx/spark";
  sparks->additive = true;
  sparks->shape = ParticleShape::Circle;
  // With lifetimes of 0.35 to 0.6 s, 30 a second settles at roughly 10 to 18 sparks alive.
  sparks->rateOverTime = 30;
  sparks->startSpeed = 2.5f;
  sparks->startSpeedMax = 5.5f;
  sparks->startLifetime = 0.35f;
  sparks->startLifetimeMax = 0.6f;
  sparks->startSize = 0.25f;
  sparks->startSizeMax = 0.45f;
  sparks->startRotationMax = 360;
  sparks->startColor = Color::FromHex(0xffe066);
  sparks->sizeOverLifetime = {1, 0.2f};
  sparks->simulationSpace = ParticleSpace::World;
  sparks->sortingLayerName = "Foreground";
  // Fixed seeds, with fixed frame steps, let the particles repeat from run to run; each system has
  // its own number.
  sparks->randomSeed = 7;
  auto* blood = hit->AddComponent<ParticleSystem>();
  blood->sprite = "fx/blood_drop";
  blood->shape = ParticleShape::Cone;
  blood->angle = 50;
  blood->rateOverTime = 18;
  blood->startSpeed = 2;
  blood->startSpeedMax = 4;
  blood->startLifetime = 0.8f;
  blood->startSize = 0.14f;
  blood->startSizeMax = 0.24f;
  blood->gravityModifier = 0.8f;
  blood->simulationSpace = ParticleSpace::World;
  blood->sortingLayerName = "Foreground";
  blood->randomSeed = 11;
  GameObject* dustGo = Obj("KickDust", R, {-5.4f, -0.95f, 0});
  auto* dust = dustGo->AddComponent<ParticleSystem>();
  dust->sprite = "fx/dust";
  dust->angle = 70;
  dust->rateOverTime = 10;
  dust->startSpeed = 0.6f;
  dust->startSpeedMax = 1.4f;
  dust->startLifetime = 0.9f;
  dust->startSize = 0.35f;
  dust->startSizeMax = 0.6f;
  // The puffs grow while their alpha falls to 0, so they spread out as they vanish.
  dust->sizeOverLifetime = {0.6f, 1.3f};
  dust->colorOverLifetime = {{1, 1, 1, 0.9f}, {1, 1, 1, 0}};
  dust->simulationSpace = ParticleSpace::World;
  dust->sortingLayerName = "Foreground";
  dust->randomSeed = 3;
  GameObject* gearsGo = Obj("Gears", R, {6.8f, 3.0f, 0});
  auto* gears = gearsGo->AddComponent<ParticleSystem>();
  gears->sprite = "fx/gear";
  gears->shape = ParticleShape::Circle;
  gears->rateOverTime = 4;
  gears->startSpeed = 1.5f;
  gears->startSpeedMax = 2.5f;
  gears->startLifetime = 1.4f;
  gears->startSize = 0.3f;
  gears->startSizeMax = 0.45f;
  // A range on both sides of zero lets gears turn either way.
  gears->rotationSpeed = -200;
  gears->rotationSpeedMax = 200;
  gears->gravityModifier = 0.5f;
  gears->simulationSpace = ParticleSpace::World;
  gears->randomSeed = 5;

  // A rope line from the platform.
  GameObject* ropeGo = Obj("Rope", R, {0, 0, 0});
  auto* rope = ropeGo->AddComponent<LineRenderer>();
  rope->positions = {{4.0f, 4.0f, 0}, {4.05f, 3.3f, 0}, {4.2f, 2.6f, 0}};
  rope->startWidth = rope->endWidth = 0.06f;
  rope->startColor = rope->endColor = Color::FromHex(0x6b4a2b);
  return root;
}

void DrawRenderDemoOverlay(Renderer& r) {
  const engine::Sprite* panel = r.FindSprite("ui/panel");
  const engine::Sprite* button = r.FindSprite("ui/button");
  // Coins, top left.
  r.DrawNineSlice(panel, {30, 26, 330, 104}, Color{1, 1, 1, 0.92f});
  // The coin's middle is at y 44 + 34 = 78, the same as the panel's at 26 + 52.
  r.DrawImage(r.FindSprite("ui/coin"), {52, 44, 68, 68}, Color::white());
  TextStyle coins;
  coins.size = 58;
  coins.color = Color::FromHex(0x2a2438);
  coins.anchor = TextAnchor::MiddleLeft;
  r.DrawText("Bold", "1,250", {136, 26, 220, 104}, coins);
  // Score and stars, top centre.
  TextStyle score;
  score.size = 112;
  score.outline = 9;
  score.shadowOffset = {0, 8};
  score.anchor = TextAnchor::UpperCenter;
  // The box is centred on x 560 + 400 = 960, half of a 1920 wide layout.
  r.DrawText("Bold", "12,480", {560, 14, 800, 140}, score);
  const engine::Sprite* star = r.FindSprite("ui/star");
  const engine::Sprite* starEmpty = r.FindSprite("ui/star_empty");
  // Two full stars and one empty, 66 wide at steps of 76, which leaves gaps of 10.
  for (int i = 0; i < 3; ++i) r.DrawImage(i < 2 ? star : starEmpty, {855.f + i * 76.f, 150, 66, 66}, Color::white());
  // Level name, top right.
  TextStyle level;
  level.size = 54;
  level.outline = 5;
  level.anchor = TextAnchor::MiddleRight;
  r.DrawText("Bold", "LEVEL 7", {1400, 30, 480, 90}, level);
  // The strike button, bottom right.
  r.DrawNineSlice(button, {1480, 850, 390, 180}, Color::FromHex(0xf28c28));
  TextStyle strike;
  strike.size = 76;
  strike.outline = 6;
  strike.anchor = TextAnchor::MiddleCenter;
  // This box is 16 shorter than the button but shares its top, so the label sits 8 above the
  // button's middle.
  r.DrawText("Bold", "STRIKE!", {1480, 850, 390, 164}, strike);
  TextStyle hint;
  hint.size = 34;
  hint.color = Color::FromHex(0x2a2438);
  hint.anchor = TextAnchor::LowerLeft;
  r.DrawText("Medium", "Tap to kick at full power", {40, 900, 800, 130}, hint);
}

}  // namespace engine
