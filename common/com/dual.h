#pragma once

#include <windows.h>

#include <oaidl.h>

#include "common/com/object.h"

namespace ovix::com {

// An interface's description from this module's own type library, registered or not.
Ptr<ITypeInfo> LoadTypeInfo(REFIID iid);

// An entry of an object's interface list for a dual interface: IDispatch comes from the type
// library.
template <class Interface>
class Dual : public Chain<Interface, IDispatch> {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }

  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    if (index != 0) return DISP_E_BADINDEX;
    const Ptr<ITypeInfo> info = LoadTypeInfo(__uuidof(Interface));
    return info ? info.CopyTo(out) : TYPE_E_CANTLOADLIBRARY;
  }

  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    const Ptr<ITypeInfo> info = LoadTypeInfo(__uuidof(Interface));
    return info ? info->GetIDsOfNames(names, count, ids) : TYPE_E_CANTLOADLIBRARY;
  }

  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                      EXCEPINFO* exception, UINT* bad_argument) override {
    const Ptr<ITypeInfo> info = LoadTypeInfo(__uuidof(Interface));
    if (!info) return TYPE_E_CANTLOADLIBRARY;
    return info->Invoke(static_cast<Interface*>(this), id, flags, parameters, result, exception,
                        bad_argument);
  }
};

}  // namespace ovix::com
