#include <algorithm>
#include <atomic>

#include "common/com/module_lock.h"
#include "common/com/server.h"

namespace ovix::com {
namespace {

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(const ClassInfo& info) : info_(info) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }

  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }

  [[gnu::noinline]] STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!outer) return info_.construct(iid, out);
    return info_.construct_inside ? info_.construct_inside(outer, iid, out) : CLASS_E_NOAGGREGATION;
  }

  STDMETHODIMP LockServer(BOOL lock) override {
    lock ? ModuleLock::Acquire() : ModuleLock::Release();
    return S_OK;
  }

 private:
  const ClassInfo& info_;
  std::atomic<ULONG> references_ = 1;
};

}  // namespace

HRESULT GetClassObject(const ServerInfo& server, REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const auto info =
      std::ranges::find_if(server.classes, [&](const ClassInfo& c) { return c.clsid == clsid; });
  if (info == server.classes.end()) return CLASS_E_CLASSNOTAVAILABLE;
  const auto factory = Ptr<ClassFactory>::Adopt(new (std::nothrow) ClassFactory(*info));
  return factory ? factory->QueryInterface(iid, out) : E_OUTOFMEMORY;
}

}  // namespace ovix::com
