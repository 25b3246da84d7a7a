#pragma once

#include <atomic>
#include <tuple>

#include "common/com/guard.h"
#include "common/com/module_lock.h"
#include "common/com/ptr.h"

namespace ovix::com {

// An entry of an object's interface list for an interface that also answers for its ancestors:
// `Chain<IOleInPlaceSite, IOleWindow>`.
template <class Interface, class... Ancestors>
class Chain : public Interface {
 public:
  void* FindInterface(REFIID iid) {
    const bool known = ((iid == __uuidof(Interface)) || ... || (iid == __uuidof(Ancestors)));
    return known ? static_cast<Interface*>(this) : nullptr;
  }
};

// The base of every COM object. Each entry of the list is an interface, or a helper that brings
// some: `Chain`, `Dual` or `EventSource`. The first entry serves as the object's identity.
//
//   class Counter : public com::Object<com::Dual<ICounter>, com::EventSource<ICounterEvents>>
//   {...}; com::Ptr<Counter> counter = com::Make<Counter>();
template <class... Entries>
class Object : public Entries... {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = iid == IID_IUnknown ? identity() : nullptr;
    ((*out = *out ? *out : Find<Entries>(iid)), ...);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }

  // Not inlined: the compiler cannot see that other references remain, and warns of use after free.
  [[gnu::noinline]] STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      // The destructor may hand the object to others for a moment, as `Unadvise` does.
      references_ = kBeingDestroyed;
      delete this;
    }
    return left;
  }

  IUnknown* identity() {
    return static_cast<std::tuple_element_t<0, std::tuple<Entries...>>*>(this);
  }

  // Hide this to do set-up that can fail; a class factory hands out only objects that passed it.
  HRESULT FinalConstruct() { return S_OK; }

 protected:
  Object() = default;
  virtual ~Object() = default;

  // For an object ended at once, whatever references to it remain in the process: from now on it
  // keeps the server loaded no longer.
  void GiveModuleLock() { module_lock_.Give(); }

 private:
  static constexpr ULONG kBeingDestroyed = 1u << 30;

  template <class Entry>
  void* Find(REFIID iid) {
    Entry* entry = this;
    if constexpr (requires { entry->FindInterface(iid); }) {
      return entry->FindInterface(iid);
    } else {
      return iid == __uuidof(Entry) ? entry : nullptr;
    }
  }

  ModuleLock module_lock_;
  std::atomic<ULONG> references_ = 1;
};

template <class T, class... Arguments>
Ptr<T> Make(Arguments&&... arguments) {
  return Ptr<T>::Adopt(new T(std::forward<Arguments>(arguments)...));
}

// What a class factory calls to make a `T`.
template <class T>
HRESULT Construct(REFIID iid, void** out) noexcept {
  return Guard([&] {
    const Ptr<T> object = Make<T>();
    const HRESULT result = object->FinalConstruct();
    return FAILED(result) ? result : object->QueryInterface(iid, out);
  });
}

// `T` made as a part of an outer object. Its interfaces answer for the outer object and count
// the outer's references; the outer holds the part through `inner()`, the one unknown that answers
// for the part itself and keeps it alive.
template <class T>
class Aggregated final : public T {
 public:
  explicit Aggregated(IUnknown* outer) : outer_(outer) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    return outer_->QueryInterface(iid, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

  IUnknown* inner() { return &inner_; }

 private:
  class Inner final : public IUnknown {
   public:
    explicit Inner(Aggregated& part) : part_(part) {}

    // An interface of the part counts the outer's references, as every pointer the outer hands
    // out must; only this unknown counts the part's own.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      if (iid != IID_IUnknown) return part_.T::QueryInterface(iid, out);
      *out = this;
      AddRef();
      return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return part_.T::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return part_.T::Release(); }

   private:
    Aggregated& part_;
  };

  // Not counted: the outer object holds the part, not the other way round.
  IUnknown* const outer_;
  Inner inner_{*this};
};

// What a class factory calls to make a `T` inside `outer`, which asks for the part's IUnknown.
template <class T>
HRESULT ConstructInside(IUnknown* outer, REFIID iid, void** out) noexcept {
  if (iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return Guard([&] {
    auto* const part = new Aggregated<T>(outer);
    const auto inner = Ptr<IUnknown>::Adopt(part->inner());
    const HRESULT result = part->FinalConstruct();
    return FAILED(result) ? result : inner.CopyTo(reinterpret_cast<IUnknown**>(out));
  });
}

}  // namespace ovix::com
