// KivCtrl: the download control, with no window and no thread of its own. It keeps the properties
// that the player puts, and hands back http addresses as they are.

#include "common/interfaces/kivctrl.h"

#include <map>
#include <string>

#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/com/dual.h"
#include "common/com/server.h"
#include "common/com/variant.h"
#include "platform/kivctrl/play_url.h"

namespace ovix::kivctrl {
namespace {

// Both interfaces share one table; the older name answers with the same object.
class ControlFaces : public com::Dual<IKivCtrl> {
 public:
  void* FindInterface(REFIID iid) {
    const bool known = iid == IID_IKivCtrl || iid == IID_IKivCtrl_Quillon5 || iid == IID_IDispatch;
    return known ? static_cast<IKivCtrl*>(this) : nullptr;
  }
};

class CKivCtrl : public com::Object<ControlFaces> {
 public:
  STDMETHODIMP GetProperty(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    return com::Guard([&] {
      const std::wstring key(base::ViewOf<wchar_t>(name));
      if (key == L"iProgress") {
        // Nothing is downloaded: an http address plays as it streams.
        *value = com::Variant::Integer(VT_I4, 0).Detach();
        return S_OK;
      }
      const auto found = properties_.find(key);
      if (found == properties_.end()) return DISP_E_UNKNOWNNAME;
      *value = com::Variant(found->second).Detach();
      return S_OK;
    });
  }

  STDMETHODIMP PutProperty(BSTR name, VARIANT value) override {
    return com::Guard([&] {
      properties_[std::wstring(base::ViewOf<wchar_t>(name))] = com::Variant(value);
      return S_OK;
    });
  }

  STDMETHODIMP Reserved9() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved10() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved11() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved12() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved13() override { return E_NOTIMPL; }

  STDMETHODIMP GetPlayURL(BSTR url, BSTR* play_url) override {
    if (!play_url) return E_POINTER;
    *play_url = nullptr;
    return com::Guard([&] {
      const auto found = PlayUrlFor(base::ViewOf<wchar_t>(url));
      if (!found) {
        properties_[L"sErrorInfo"] = com::Variant::Text(kNoPlayUrl);
        return S_FALSE;
      }
      properties_.erase(L"sErrorInfo");
      *play_url = SysAllocStringLen(found->data(), static_cast<UINT>(found->size()));
      return *play_url ? S_OK : E_OUTOFMEMORY;
    });
  }

  // Downloading ahead needs the catalogue service, which this build lacks.
  STDMETHODIMP DownURL2(BSTR, BSTR, BSTR, BSTR) override { return E_NOTIMPL; }

 private:
  std::map<std::wstring, com::Variant> properties_;
};

constexpr com::ClassInfo kClasses[] = {
    {.clsid = CLSID_KivCtrl,
     .construct = com::Construct<CKivCtrl>,
     .prog_id = L"KivCtrl.KivCtrl",
     .description = L"KivCtrl Download Control"},
};

}  // namespace
}  // namespace ovix::kivctrl

namespace ovix::com {

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"KivCtrl", &LIBID_KivCtrlLib, kivctrl::kClasses};
  return kServer;
}

}  // namespace ovix::com
