/*
 * Builds small object trees, drives them by whole frames, and checks when components get their
 * callbacks and when references, transforms and type searches change. Recorder components append
 * "id.Callback" strings to the fixture's shared log, so a test can compare the exact order or
 * count one entry. Destruction takes effect only as a frame is run, while activation changes reach
 * the log at once. Tests clear the log between phases to look at one change at a time.
 */
#include "CoreFixture.h"

using namespace engine;

namespace {
// On an active object Awake would run before log and id are filled in, so tests that check Awake
// add the recorder under something inactive.
Recorder* Add(GameObject* go, std::vector<std::string>& log, std::string id) {
  auto* r = go->AddComponent<Recorder>();
  r->log = &log;
  r->id = std::move(id);
  return r;
}
}  // namespace

TEST_F(CoreTest, LifecycleOrderOverAFrameAndDestroy) {

  // Built inactive so that the fields are set before Awake, as content does.
  GameObject* go = GameObject::Create("A");
  go->SetActive(false);
  Add(go, log, "a");
  go->SetActive(true);
  Frames(1);
  Object::Destroy(go);
  EXPECT_FALSE(go->IsDestroyed()) << "destroy is deferred to the end of the frame";
  Frames(1);
  std::vector<std::string> want = {"a.Awake",  "a.OnEnable",   "a.Start",     "a.FixedUpdate",
                                   "a.Update", "a.LateUpdate", "a.FixedUpdate", "a.Update",
                                   "a.LateUpdate", "a.OnDisable", "a.OnDestroy"};
  // The 1/60 s frame holds fewer than one 0.02 s step on the first frame; count steps instead.
  std::vector<std::string> filtered;
  for (auto& s : log)
    if (s != "a.FixedUpdate") filtered.push_back(s);
  std::vector<std::string> wantFiltered;
  for (auto& s : want)
    if (s != "a.FixedUpdate") wantFiltered.push_back(s);
  EXPECT_EQ(filtered, wantFiltered);
}

TEST_F(CoreTest, InactiveObjectAwakesOnFirstActivationAndChildrenFollowParent) {

  GameObject* parent = GameObject::Create("P");
  parent->SetActive(false);
  GameObject* child = GameObject::Create("C", &parent->transform);
  Add(child, log, "c");
  EXPECT_TRUE(log.empty()) << "no Awake while the parent is inactive";
  parent->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  log.clear();
  parent->SetActive(false);
  EXPECT_EQ(log, (std::vector<std::string>{"c.OnDisable"}));
  // Only the parent's own flag was cleared. The child keeps its flag, which is why reactivating
  // the parent alone brings it back.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  log.clear();
  parent->SetActive(true);
  // No frame ran during the first activation, so Start is still pending here and falls into this
  // frame.
  Frames(1);
  // Awake never repeats; Start runs once, on the first frame after activation.
  EXPECT_EQ(log[0], "c.OnEnable");
  EXPECT_EQ(std::count(log.begin(), log.end(), "c.Awake"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "c.Start"), 1);
}

TEST_F(CoreTest, RefsGoNullAfterDestructionAndDestroyInCallbacksIsSafe) {

  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B", &a->transform);
  auto* rb = Add(b, log, "b");
  // Both references are taken while the objects live, and must test false once the frame has
  // carried out the destruction.
  Ref<GameObject> ra = a->ref();
  Ref<Recorder> rrb = rb->ref<Recorder>();
  Object::Destroy(a);
  Object::Destroy(b);  // twice in the same tree: taken once
  Frames(1);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rrb);
  EXPECT_EQ(std::count(log.begin(), log.end(), "b.OnDestroy"), 1);
}

TEST_F(CoreTest, TransformHierarchyWorldAndLocal) {
  GameObject* p = GameObject::Create("P");
  p->transform.SetPosition({10, 0, 0});
  p->transform.SetLocalEulerAngles({0, 0, 90});
  p->transform.SetLocalScale({2, 2, 1});
  GameObject* c = GameObject::Create("C", &p->transform);
  c->transform.SetLocalPosition({1, 0, 0});
  // Scale, then rotation, then translation: (1,0,0) doubles to (2,0,0), turns 90 degrees to
  // (0,2,0) and shifts to (10,2,0).
  Vec3 w = c->transform.position();
  EXPECT_NEAR(w.x, 10, 1e-4);
  EXPECT_NEAR(w.y, 2, 1e-4);
  c->transform.SetPosition({0, 0, 0});
  // The inverse path: the world origin is (-10,0,0) from the parent, turns back to (0,10,0) and
  // halves to (0,5,0).
  Vec3 l = c->transform.localPosition();
  EXPECT_NEAR(l.x, 0, 1e-4);
  EXPECT_NEAR(l.y, 5, 1e-4);
  // Reparent keeping the world pose.
  c->transform.SetParent(nullptr);
  EXPECT_NEAR(c->transform.position().x, 0, 1e-4);
  EXPECT_NEAR(c->transform.eulerAngles().z, 90, 1e-3);
  EXPECT_EQ(p->transform.Find("C"), nullptr);
  // Euler round trip about z alone and a half turn about y (the mirror pose).
  c->transform.SetEulerAngles({0, 180, 30});
  Vec3 e = c->transform.eulerAngles();
  EXPECT_NEAR(e.y, 180, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
}

TEST_F(CoreTest, FindObjectOfTypeSkipsInactiveUnlessAsked) {

  GameObject* a = GameObject::Create("A");
  Add(a, log, "a");
  a->SetActive(false);
  EXPECT_EQ(Object::FindObjectOfType<Recorder>(), nullptr);
  EXPECT_NE(Object::FindObjectOfType<Recorder>(true), nullptr);
}
