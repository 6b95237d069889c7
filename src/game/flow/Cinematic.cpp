/*
 * Plays the level intro: bursts of particles, then the pusher and the ragdoll walk to their marks.
 * Play hides both and starts IePlay, which shows them again and starts their Walk tasks; the
 * pusher's arrival calls Finish, which brings back the play screen. SkipNow reaches the same end
 * at once by stopping the tasks and placing the bodies. PlayerControlManager supplies both
 * characters, and its bSkipCinematic flag makes Play take that direct path.
 */
#include "game/flow/Cinematic.h"

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/RunRecorder.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/screens/GUIManager.h"

using namespace engine;

namespace {
constexpr int kFRun = AnimatorStringToHash("fRun");

// Gives null for a missing object or one with neither component; Walk then moves the body without
// setting a run animation.
Animator* AnimatorOf(GameObject* go) {
  if (!go) return nullptr;
  if (auto* pm = go->GetComponent<PlayerMovement>()) return pm->animator.get();
  if (auto* ps = go->GetComponent<PlayerSimulator>()) return ps->animator.get();
  return nullptr;
}

// A ragdoll on a vehicle is the vehicle's child and keeps its seat.
bool Seated(GameObject* ragdoll) { return ragdoll && ragdoll->transform.parent() != nullptr; }
}  // namespace

void Cinematic::PlayPar() {
  // Removes the particles left from the burst before, so that each burst starts from nothing.
  par->Clear();
  par->Play();
}

void Cinematic::Play() {
  auto* pcm = PlayerControlManager::Instance;
  if (pcm && pcm->bSkipCinematic) {
    SkipNow();
    return;
  }
  _playing = true;
  if (auto* g = GUIManager::Instance) g->ShowPlay(false);
  if (pcm) {
    if (pcm->playerSimulator) pcm->playerSimulator->gameObject()->SetActive(false);
    if (pcm->playerMovement) pcm->playerMovement->gameObject()->SetActive(false);
  }
  if (auto* s = bntSkip.get()) s->SetActive(true);
  StartTask(IePlay());
}

// The bursts come at about 0.5, 1.0, 1.5 and 2.0 s. The characters appear with the fourth, and the
// pusher sets off 1 s after the ragdoll.
Task Cinematic::IePlay() {
  co_await WaitSeconds(0.5f);
  for (int i = 0; i < 3; ++i) {
    PlayPar();
    co_await WaitSeconds(0.5f);
  }
  PlayPar();
  auto* pcm = PlayerControlManager::Instance;
  if (!pcm) co_return;
  // Held as Refs because either object may be destroyed during the waits, and a raw pointer would
  // then dangle.
  Ref<GameObject> sim = pcm->playerSimulator ? pcm->playerSimulator->gameObject()->ref() : Ref<GameObject>();
  Ref<GameObject> player = pcm->playerMovement ? pcm->playerMovement->gameObject()->ref() : Ref<GameObject>();
  if (auto* s = sim.get()) s->SetActive(true);
  // The ragdoll walks in too, so it is shown again first; one that rides a vehicle stays seated.
  if (auto* p = player.get()) p->SetActive(true);
  if (player && !Seated(player.get()))
    StartTask(Walk(player, playerTarget[0]->position(), fSpeeds.size() > 1 ? fSpeeds[1] : 6.f, false));
  co_await WaitSeconds(1.f);
  if (sim)
    StartTask(Walk(sim, simTarget[0]->position(), fSpeeds.empty() ? 6.f : fSpeeds[0], true));
  else
    Finish();
}

Task Cinematic::Walk(Ref<GameObject> body, Vec3 target, float speed, bool pusher) {
  if (auto* a = AnimatorOf(body.get())) a->SetFloat(kFRun, 1.5f);
  for (;;) {
    GameObject* go = body.get();
    if (!go) co_return;
    Vec3 p = go->transform.position();
    Vec2 d = target.xy() - p.xy();
    if (d.sqrMagnitude() < 1e-10f) break;
    float step = speed * Time::deltaTime;
    // Lands exactly on the target once the rest of the way is no longer than one step, so the walk
    // cannot overshoot. At speed 6 and a frame of 0.02 s the step is 0.12.
    Vec2 np = d.magnitude() <= step ? target.xy() : p.xy() + d.normalized() * step;
    go->transform.SetPosition({np.x, np.y, 0});
    co_await NextFrame();
  }
  if (auto* a = AnimatorOf(body.get())) a->SetFloat(kFRun, 0);
  // Only the pusher's arrival ends the intro; the ragdoll may still be walking then.
  if (pusher) Finish();
}

void Cinematic::Finish() {
  _playing = false;
  if (auto* g = GUIManager::Instance) g->ShowPlay(true);
  if (auto* s = bntSkip.get()) s->SetActive(false);
}

void Cinematic::Skip() {
  // A replay ignores this call. Only a skip made here is recorded, as Play calls SkipNow directly.
  if (!_playing || RunReplay::active()) return;
  RunRecorder::OnIntroSkip();
  SkipNow();
}

void Cinematic::SkipNow() {
  // The tasks stop first, or a running Walk would go on moving its body and the pusher's would
  // call Finish again.
  StopAllTasks();
  auto* pcm = PlayerControlManager::Instance;
  if (pcm) {
    if (pcm->playerSimulator) {
      pcm->playerSimulator->gameObject()->SetActive(true);
      pcm->playerSimulator->transform().SetPosition(simTarget[0]->position());
    }
    if (pcm->playerMovement) {
      pcm->playerMovement->gameObject()->SetActive(true);
      if (!Seated(pcm->playerMovement->gameObject()))
        pcm->playerMovement->transform().SetPosition(playerTarget[0]->position());
    }
  }
  Finish();
}

FB_REGISTER_COMPONENT(Cinematic) {
  t.Field("fSpeeds", &Cinematic::fSpeeds);
  t.Field("simTarget", &Cinematic::simTarget);
  t.Field("playerTarget", &Cinematic::playerTarget);
  t.Field("par", &Cinematic::par);
  t.Field("bntSkip", &Cinematic::bntSkip);  // optional: without it the intro cannot be skipped
  t.Require("simTarget").Require("playerTarget").Require("par");
  t.Operation("Skip", &Cinematic::Skip);
  t.Operation("Play", &Cinematic::Play);
}
