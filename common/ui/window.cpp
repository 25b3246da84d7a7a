#include "common/ui/window.h"

#include <commctrl.h>
#include <olectl.h>

#include <map>
#include <mutex>
#include <utility>

#include "common/base/format.h"
#include "common/base/module.h"

namespace ovix::ui {
namespace {

// A library's window classes would outlive it and point at unloaded code, so they go when it does.
class ClassRegistry {
 public:
  ~ClassRegistry() {
    for (const auto& [name, proc] : base_procs_) UnregisterClassW(name.c_str(), base::ThisModule());
  }

  // The procedure that the class builds on, or null on failure.
  WNDPROC Register(const WindowClass& window_class, WNDPROC proc) {
    const std::lock_guard lock(mutex_);
    if (const auto known = base_procs_.find(window_class.name); known != base_procs_.end()) {
      return known->second;
    }
    WNDCLASSEXW info = {
        .cbSize = sizeof info,
        .style = window_class.style,
        .lpfnWndProc = DefWindowProcW,
        .hCursor = LoadCursorW(nullptr, IDC_ARROW),
        .hbrBackground = reinterpret_cast<HBRUSH>(INT_PTR{window_class.background + 1})};
    if (window_class.superclass_of &&
        !GetClassInfoExW(nullptr, window_class.superclass_of, &info)) {
      return nullptr;
    }
    const WNDPROC base_proc = std::exchange(info.lpfnWndProc, proc);
    info.style &= ~CS_GLOBALCLASS;
    info.hInstance = base::ThisModule();
    info.lpszClassName = window_class.name;
    if (window_class.icon)
      info.hIcon = LoadIconW(info.hInstance, MAKEINTRESOURCEW(window_class.icon));
    if (!RegisterClassExW(&info)) return nullptr;
    return base_procs_[window_class.name] = base_proc;
  }

 private:
  std::mutex mutex_;
  std::map<std::wstring, WNDPROC> base_procs_;
};

// A window's first message can precede WM_NCCREATE, and a superclass must leave the creation data
// to its base class, so the object is handed over on the side.
thread_local Window* window_being_created = nullptr;

// The control that a notification came from.
HWND SenderOf(HWND parent, UINT message, LPARAM lparam) {
  switch (message) {
    case WM_NOTIFY:
      return reinterpret_cast<const NMHDR*>(lparam)->hwndFrom;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      return item->CtlType == ODT_MENU ? nullptr : item->hwndItem;
    }
    case WM_MEASUREITEM: {
      const auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lparam);
      return item->CtlType == ODT_MENU ? nullptr : GetDlgItem(parent, item->CtlID);
    }
    case WM_COMPAREITEM:
      return reinterpret_cast<const COMPAREITEMSTRUCT*>(lparam)->hwndItem;
    case WM_DELETEITEM:
      return reinterpret_cast<const DELETEITEMSTRUCT*>(lparam)->hwndItem;
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<HWND>(lparam);
    default:
      return nullptr;
  }
}

}  // namespace

Window::~Window() {
  Unsubclass();
  Destroy();
}

bool Window::Create(const WindowClass& window_class, const WindowOptions& options) {
  static ClassRegistry classes;
  if (window_) return false;
  const WNDPROC base_proc = classes.Register(window_class, ClassProc);
  if (!base_proc) return false;
  base_proc_ = base_proc;
  window_being_created = this;
  const RECT& bounds = options.bounds;
  const HWND created =
      CreateWindowExW(options.ex_style, window_class.name, options.text, options.style, bounds.left,
                      bounds.top, Width(bounds), Height(bounds), options.parent,
                      reinterpret_cast<HMENU>(UINT_PTR{options.id}), base::ThisModule(), nullptr);
  window_being_created = nullptr;
  window_ = created;
  return created != nullptr;
}

void Window::Destroy() {
  if (window_) DestroyWindow(window_);
}

bool Window::Subclass(HWND window) {
  const auto object = reinterpret_cast<DWORD_PTR>(this);
  if (window_ || !SetWindowSubclass(window, SubclassProc, object, object)) return false;
  window_ = window;
  base_proc_ = DefSubclassProc;
  subclassed_ = true;
  return true;
}

void Window::Unsubclass() {
  if (!std::exchange(subclassed_, false)) return;
  RemoveWindowSubclass(std::exchange(window_, nullptr), SubclassProc,
                       reinterpret_cast<UINT_PTR>(this));
}

void Window::Invalidate() const {
  // A null handle would repaint every window on the screen.
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

LRESULT Window::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return DefaultProc(message, wparam, lparam);
}

LRESULT Window::DefaultProc(UINT message, WPARAM wparam, LPARAM lparam) {
  return window_ ? CallWindowProcW(base_proc_, window_, message, wparam, lparam) : 0;
}

std::optional<LRESULT> Window::ReflectNotification(UINT message, WPARAM wparam,
                                                   LPARAM lparam) const {
  const HWND control = SenderOf(window_, message, lparam);
  if (!control || control == window_) return std::nullopt;
  return SendMessageW(control, OCM__BASE + message, wparam, lparam);
}

LRESULT CALLBACK Window::ClassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) {
    self = std::exchange(window_being_created, nullptr);
    if (!self) return DefWindowProcW(window, message, wparam, lparam);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  const LRESULT result = self->Dispatch(message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
  }
  return result;
}

LRESULT CALLBACK Window::SubclassProc(HWND, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                      DWORD_PTR object) {
  auto* self = reinterpret_cast<Window*>(object);
  const LRESULT result = self->Dispatch(message, wparam, lparam);
  if (message == WM_NCDESTROY) self->Unsubclass();
  return result;
}

LRESULT Window::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  try {
    return HandleMessage(message, wparam, lparam);
  } catch (const std::exception& error) {
    OutputDebugStringA(base::Format("Message %u failed: %s\n", message, error.what()).c_str());
    return 0;
  }
}

std::wstring WindowText(HWND window) {
  // Asked by message, which also reaches the controls of another process.
  std::wstring text(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0) + 1, L'\0');
  text.resize(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  return text;
}

void BringWindowToFront(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  BringWindowToTop(window);
  RECT rect{};
  if (!GetWindowRect(window, &rect) || IsRectEmpty(&rect)) return;
  if (!(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
    constexpr UINT kKeep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kKeep);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kKeep);
  }
  // Input the user could have made himself is what the system lets take the foreground.
  POINT saved{};
  GetCursorPos(&saved);
  SetCursorPos((rect.left + rect.right) / 2, rect.top + 2);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  SetCursorPos(saved.x, saved.y);
}

}  // namespace ovix::ui
