#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "common/ui/geometry.h"

namespace ovix::ui {

// A window class of this module, registered when its first window is made.
struct WindowClass {
  const wchar_t* name;
  UINT style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  // A system colour, or -1 for a window that paints all of itself.
  int background = -1;
  // The id of an icon resource of this module, or 0.
  int icon = 0;
  // A system class to build on, such as WC_BUTTONW. Its style, cursor and background are kept, and
  // `DefaultProc` leads to its procedure.
  const wchar_t* superclass_of = nullptr;
};

struct WindowOptions {
  HWND parent = nullptr;
  RECT bounds{};
  DWORD style = 0;
  DWORD ex_style = 0;
  const wchar_t* text = L"";
  // A child window's control id.
  UINT id = 0;
};

// Ties a window to the object that answers its messages. The object must outlive its handlers; if
// it goes first, it takes the window along without hearing of it, so a class that needs WM_DESTROY
// calls `Destroy` from its own destructor.
class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  // Null before creation and after destruction.
  HWND window() const { return window_; }

  bool Create(const WindowClass& window_class, const WindowOptions& options);
  void Destroy();

  // Takes over the messages of an existing window of this thread, which stays its creator's.
  bool Subclass(HWND window);
  void Unsubclass();

  void Invalidate() const;

 protected:
  // No exception leaves a handler: the message then answers 0.
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  // The system's handling, or that of the procedure below a subclass or superclass.
  LRESULT DefaultProc(UINT message, WPARAM wparam, LPARAM lparam);

  // Sends a control's notification back to it as OCM__BASE + message. Nothing if it isn't one.
  std::optional<LRESULT> ReflectNotification(UINT message, WPARAM wparam, LPARAM lparam) const;

 private:
  static LRESULT CALLBACK ClassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR id, DWORD_PTR object);

  LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam) noexcept;

  HWND window_ = nullptr;
  WNDPROC base_proc_ = DefWindowProcW;
  bool subclassed_ = false;
};

std::wstring WindowText(HWND window);

// Brings a window of this or another process to the front, even when the system would only flash
// it: restores it when minimized, raises it through the top-most band and gives it a click at the
// middle of its top edge, with the cursor put back afterwards.
void BringWindowToFront(HWND window);

}  // namespace ovix::ui
