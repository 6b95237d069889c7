#pragma once
// Random picks from collections. The index is drawn from the seeded engine stream, so a run
// with the same seed picks the same elements.
#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Random.h"

// Thrown when asked to pick from an empty collection.
class PickRandomError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ExtensionUtil {
 public:
  static constexpr const char* kEmptyListMessage = "The list get random need count > 0";
  static constexpr const char* kEmptyArrayMessage = "The array get random need count > 0";

  // List form.
  template <class T, class A>
  static T& PickARandom(std::vector<T, A>& list) {
    return list[Index(list.size(), kEmptyListMessage)];
  }
  template <class T, class A>
  static const T& PickARandom(const std::vector<T, A>& list) {
    return list[Index(list.size(), kEmptyListMessage)];
  }

  // Array form: spans, std::array and built-in arrays.
  template <class T, std::size_t N>
  static T& PickARandom(std::span<T, N> array) {
    return array[Index(array.size(), kEmptyArrayMessage)];
  }
  template <class T, std::size_t N>
  static T& PickARandom(std::array<T, N>& array) {
    return PickARandom(std::span<T>(array));
  }
  template <class T, std::size_t N>
  static const T& PickARandom(const std::array<T, N>& array) {
    return PickARandom(std::span<const T>(array));
  }
  template <class T, std::size_t N>
  static T& PickARandom(T (&array)[N]) {
    return PickARandom(std::span<T>(array));
  }

  // Puts the component's object at the origin, unrotated, with scale 1.
  static void ResetTransform(engine::Component* component) {
    if (!component) return;
    engine::Transform& t = component->transform();
    t.SetPosition({0, 0, 0});
    t.SetRotation(engine::Quat::identity());
    t.SetLocalScale({1, 1, 1});
  }

 private:
  static std::size_t Index(std::size_t count, const char* emptyMessage) {
    if (count == 0) throw PickRandomError(emptyMessage);
    return static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(count)));
  }
};
