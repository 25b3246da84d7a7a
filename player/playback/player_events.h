#pragma once

#include <windows.h>

#include "common/com/object.h"
#include "common/interfaces/tembrox.h"

namespace ovix::player {

class PlayerApp;

// The controls' events, handed to the application on the UI thread where they arrive.
class PlayerEvents : public com::Object<com::Chain<_IOvixEvents, IDispatch>> {
 public:
  explicit PlayerEvents(PlayerApp& app) : app_(&app) {}
  void Detach() { app_ = nullptr; }

  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                      UINT*) override;

 private:
  PlayerApp* app_;
};

}  // namespace ovix::player
