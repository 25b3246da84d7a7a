#pragma once

#include <utility>

namespace ovix::base {

// Sole owner of a handle-like value that `Close` frees. A zero value means "nothing".
template <class T, auto Close>
class UniqueResource {
 public:
  UniqueResource() = default;
  explicit UniqueResource(T value) : value_(value) {}
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~UniqueResource() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != T{}; }

  // For out parameters: frees the old value and lends its place.
  T* put() {
    reset();
    return &value_;
  }

  [[nodiscard]] T release() { return std::exchange(value_, T{}); }

  void reset(T value = T{}) {
    if (const T old = std::exchange(value_, value); old != T{}) Close(old);
  }

 private:
  T value_{};
};

// Runs a function when the scope ends, however it ends.
template <class Function>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Function function) : function_(std::move(function)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { function_(); }

 private:
  Function function_;
};

}  // namespace ovix::base
