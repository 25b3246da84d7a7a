#pragma once

#include <windows.h>

#include "common/ui/gdi.h"
#include "common/ui/window.h"

namespace ovix::player {

// Black behind the picture; the controls fill it and forward their input.
inline constexpr COLORREF kVideoBlack = RGB(0, 0, 0);

class VideoWindow : public ui::Window {
 public:
  bool Create(HWND parent) {
    return ui::Window::Create(
        {.name = L"OvixVideoWindow"},
        {.parent = parent, .style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, .text = L""});
  }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_ERASEBKGND) {
      RECT client;
      GetClientRect(window(), &client);
      const ui::UniqueBrush black(CreateSolidBrush(kVideoBlack));
      FillRect(reinterpret_cast<HDC>(wparam), &client, black.get());
      return 1;
    }
    if (message == WM_SIZE) {
      for (HWND child = GetWindow(window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        MoveWindow(child, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
    }
    return ui::Window::HandleMessage(message, wparam, lparam);
  }
};

}  // namespace ovix::player
