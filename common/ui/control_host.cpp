#include "common/ui/control_host.h"

#include <ocidl.h>
#include <olectl.h>

#include <memory>
#include <string>

#include "common/base/module.h"
#include "common/com/object.h"
#include "common/ui/window.h"

namespace ovix::ui {
namespace {

// The host's side of the in-place protocol: it lends the window and takes no part in menus,
// undo or storage.
class Site : public com::Object<IOleClientSite, com::Chain<IOleInPlaceSite, IOleWindow>> {
 public:
  explicit Site(HWND window) : window_(window) {}

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** container) override {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, IOleInPlaceSite
  STDMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = window_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    if (frame) *frame = nullptr;
    if (document) *document = nullptr;
    if (position) GetClientRect(window_, position);
    if (clip) GetClientRect(window_, clip);
    if (info) {
      info->fMDIApp = FALSE;
      info->hwndFrame = GetAncestor(window_, GA_ROOT);
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return S_OK; }
  STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

 private:
  HWND window_;
};

// What one host window owns; it lives from WM_CREATE to WM_NCDESTROY.
class Host {
 public:
  HRESULT Start(HWND window, const std::wstring& name) {
    CLSID clsid;
    HRESULT result = name.starts_with(L"{") ? CLSIDFromString(name.c_str(), &clsid)
                                            : CLSIDFromProgID(name.c_str(), &clsid);
    if (FAILED(result)) return result;
    result =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, control_.put_void());
    if (FAILED(result)) return result;
    object_ = control_.As<IOleObject>();
    if (!object_) return S_OK;  // A control without a window of its own still works by its calls.
    site_ = com::Make<Site>(window);
    object_->SetClientSite(site_.get());
    RECT client{};
    GetClientRect(window, &client);
    result = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.get(), 0, window, &client);
    in_place_ = control_.As<IOleInPlaceObject>();
    return FAILED(result) ? result : S_OK;
  }

  void Resize(HWND window) const {
    if (!in_place_) return;
    RECT client{};
    GetClientRect(window, &client);
    in_place_->SetObjectRects(&client, &client);
  }

  void Stop() {
    if (in_place_) in_place_->InPlaceDeactivate();
    if (object_) {
      object_->Close(OLECLOSE_NOSAVE);
      object_->SetClientSite(nullptr);
    }
    in_place_.reset();
    object_.reset();
    site_.reset();
    control_.reset();
  }

  const com::Ptr<IUnknown>& control() const { return control_; }

 private:
  com::Ptr<IUnknown> control_;
  com::Ptr<IOleObject> object_;
  com::Ptr<IOleInPlaceObject> in_place_;
  com::Ptr<Site> site_;
};

Host* HostOf(HWND window) {
  return reinterpret_cast<Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      auto host = std::make_unique<Host>();
      const HRESULT result = host->Start(window, WindowText(window));
      if (FAILED(result)) {
        host->Stop();
        SetLastError(static_cast<DWORD>(result));
        return -1;
      }
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host.release()));
      return 0;
    }
    case WM_SIZE:
      if (Host* host = HostOf(window)) host->Resize(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      if (Host* host = HostOf(window)) host->Stop();
      return 0;
    case WM_NCDESTROY: {
      const std::unique_ptr<Host> host(HostOf(window));
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

BOOL WINAPI AtlAxWinInit() {
  WNDCLASSEXW info{};
  if (GetClassInfoExW(base::ThisModule(), kControlHostClass, &info)) return TRUE;
  info = {.cbSize = sizeof info,
          .style = CS_DBLCLKS,
          .lpfnWndProc = HostProc,
          .hInstance = base::ThisModule(),
          .hCursor = LoadCursorW(nullptr, IDC_ARROW),
          .lpszClassName = kControlHostClass};
  return RegisterClassExW(&info) != 0;
}

HRESULT WINAPI AtlAxGetControl(HWND window, IUnknown** control) {
  if (!control) return E_POINTER;
  *control = nullptr;
  if (!IsWindow(window) || GetWindowThreadProcessId(window, nullptr) == 0) return E_INVALIDARG;
  wchar_t class_name[32] = {};
  GetClassNameW(window, class_name, static_cast<int>(std::size(class_name)));
  if (std::wstring_view(class_name) != kControlHostClass) return E_INVALIDARG;
  const Host* host = HostOf(window);
  return host && host->control() ? host->control().CopyTo(control) : E_FAIL;
}

}  // namespace ovix::ui
