#pragma once
// Checked handles. A Ref<T> reads as null once its object or component has been destroyed, so a
// timed task or a stored link never dangles.
#include <memory>

namespace engine {

struct AliveToken {
  bool alive = true;
};
using AliveTokenPtr = std::shared_ptr<AliveToken>;

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(T* p, AliveTokenPtr token) : _p(p), _token(p ? std::move(token) : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : _p(o.raw()), _token(o.token()) {}  // NOLINT

  T* get() const { return (_p && _token && _token->alive) ? _p : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() {
    _p = nullptr;
    _token.reset();
  }

  // For conversions; use get() in game code.
  T* raw() const { return _p; }
  const AliveTokenPtr& token() const { return _token; }

 private:
  T* _p = nullptr;
  AliveTokenPtr _token;
};

}  // namespace engine
