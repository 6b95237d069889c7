#pragma once
// Static helpers of the game: stored-value access, a coin toss, number formatting and the
// once-only check. Every setter commits before it returns.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"

class TaskUtil {
 public:
  // ---- Timed calls -----------------------------------------------------------------------
  // The delayed call is a timed task of `owner`: it is cancelled with the owner's tasks
  // (StopAllTasks, deactivation, destruction). Schedule counts real time, so it also fires while
  // the game is paused; ScheduleWithTimeScale counts game time and stands still at time scale 0.
  static void Schedule(engine::Component* owner, std::function<void()> action, float delay);
  template <class A>
  static void Schedule(engine::Component* owner, std::function<void(A)> action, float delay, A argument) {
    Schedule(owner, [action = std::move(action), argument]() { action(argument); }, delay);
  }
  static void ScheduleWithTimeScale(engine::Component* owner, std::function<void()> action, float delay);
  // -----------------------------------------------------------------------------------------

  // An even chance: a random integer 1..10 below 6.
  static bool Tdz();
  // Once-only check on the plain store: true (and marks the key) the first time, then false.
  static bool CheckKeyOne(std::string_view key);
  // The integer in decimal.
  static std::string Convert(int value);

  static int GetInt(std::string_view key);
  static int GetInt(std::string_view key, int def);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key);
  static float GetFloat(std::string_view key, float def);
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key);
  static std::string GetString(std::string_view key, std::string_view def);
  static void SetString(std::string_view key, std::string_view value);

  // A scratch copy of the stored values (a replay): reads see the store under the writes made
  // since BeginScratch, and those writes stay in memory; EndScratch drops them.
  static void BeginScratch();
  static void EndScratch();
  static bool scratch();
};
