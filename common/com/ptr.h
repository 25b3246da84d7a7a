#pragma once

#include <windows.h>

#include <objbase.h>

#include <concepts>
#include <cstddef>
#include <utility>

namespace ovix::com {

// Holds one reference on a COM object.
template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}
  // Adds a reference of its own; `Adopt` takes over the caller's.
  Ptr(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  Ptr(const Ptr& other) : Ptr(other.object_) {}
  Ptr(Ptr&& other) noexcept : object_(other.Detach()) {}
  template <std::derived_from<T> Derived>
  Ptr(Ptr<Derived> other) : object_(other.Detach()) {}
  Ptr& operator=(Ptr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ptr() { reset(); }

  static Ptr Adopt(T* object) {
    Ptr adopted;
    adopted.object_ = object;
    return adopted;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const Ptr&) const = default;

  void reset() {
    if (T* old = Detach()) old->Release();
  }

  // For out parameters: both drop the old reference and lend its place.
  T** put() {
    reset();
    return &object_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

  [[nodiscard]] T* Detach() { return std::exchange(object_, nullptr); }

  // Hands a new reference, or null, to a caller's out parameter.
  template <class Interface>
  HRESULT CopyTo(Interface** out) const {
    if (!out) return E_POINTER;
    *out = Ptr(*this).Detach();
    return S_OK;
  }

  // Null when this is null or the object lacks the interface.
  template <class Interface>
  Ptr<Interface> As() const {
    Ptr<Interface> other;
    if (object_) object_->QueryInterface(__uuidof(Interface), other.put_void());
    return other;
  }

 private:
  T* object_ = nullptr;
};

template <class Interface>
Ptr<Interface> Query(IUnknown* object) {
  return Ptr<IUnknown>(object).As<Interface>();
}

}  // namespace ovix::com
