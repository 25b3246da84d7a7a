#pragma once

#include <windows.h>

#include <atomic>

#include "common/com/guard.h"
#include "common/com/module_lock.h"
#include "common/com/ptr.h"

// The reference-count bases of the plug-ins' COM objects. A count starts at 1, so `com::Make`
// adopts a new object, and a destructor that finds any other count reports it. Every live object
// holds the module lock, so `DllCanUnloadNow` answers S_OK once the last one is gone.
namespace ovix::com_utility {

// For an object that one thread uses.
class CUnknownSingleThread {
 public:
  CUnknownSingleThread(const CUnknownSingleThread&) = delete;
  CUnknownSingleThread& operator=(const CUnknownSingleThread&) = delete;

 protected:
  CUnknownSingleThread() = default;
  virtual ~CUnknownSingleThread();

  ULONG AddReference() { return ++m_dwRef; }
  ULONG ReleaseReference();

 private:
  com::ModuleLock module_lock_;
  ULONG m_dwRef = 1;
};

// For an object that other plug-ins reach as well. The critical section is the derived class's.
class CUnknownMultiThread {
 public:
  CUnknownMultiThread(const CUnknownMultiThread&) = delete;
  CUnknownMultiThread& operator=(const CUnknownMultiThread&) = delete;

 protected:
  CUnknownMultiThread() { InitializeCriticalSection(&m_cs); }
  virtual ~CUnknownMultiThread();

  ULONG AddReference() { return ++m_dwRef; }
  ULONG ReleaseReference();

  CRITICAL_SECTION m_cs;

 private:
  com::ModuleLock module_lock_;
  std::atomic<ULONG> m_dwRef = 1;
};

// The IUnknown of a class made of `Base` and its interfaces. `QueryInterface` knows those
// interfaces only, and not IID_IUnknown: the host compares objects by the pointers it was given.
//
//   class CStringSetter : public Implements<CUnknownSingleThread, IStringSetter> {...};
template <class Base, class... Interfaces>
class Implements : public Interfaces..., public Base {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    ((*out = *out ? *out : Find<Interfaces>(iid)), ...);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

  STDMETHODIMP_(ULONG) AddRef() override { return this->AddReference(); }
  [[gnu::noinline]] STDMETHODIMP_(ULONG) Release() override { return this->ReleaseReference(); }

 private:
  template <class Interface>
  void* Find(REFIID iid) {
    return iid == __uuidof(Interface) ? static_cast<Interface*>(this) : nullptr;
  }
};

// What a class factory calls to make a `T` of this library.
template <class T>
HRESULT Construct(REFIID iid, void** out) noexcept {
  return com::Guard([&] {
    const auto object = com::Ptr<T>::Adopt(new T());
    return object->QueryInterface(iid, out);
  });
}

}  // namespace ovix::com_utility
