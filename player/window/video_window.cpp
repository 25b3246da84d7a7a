#include "player/window/video_window.h"

#include "common/interfaces/cantil.h"
#include "common/ui/paint.h"

namespace ovix::player {

bool VideoWindow::CreateVideoWindow(HWND main_window) {
  main_ = main_window;
  if (!ui::Window::Create(
          {.name = kVideoWindowClass, .style = CS_DBLCLKS},
          {.parent = main_window, .style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN}))
    return false;
  ShowWindow(window(), SW_SHOW);
  return true;
}

void VideoWindow::SetExtraHeight(int height) {
  extra_height_ = height;
  SizeChildren();
}

void VideoWindow::SizeChildren() {
  RECT client;
  GetClientRect(window(), &client);
  for (HWND child = GetWindow(window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    MoveWindow(child, 0, 0, client.right, client.bottom + extra_height_, TRUE);
}

LRESULT VideoWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      const ui::PaintDc dc(window());
      RECT client;
      GetClientRect(window(), &client);
      FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      return 0;
    }
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return 1;
    case WM_SIZE:
      SizeChildren();
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      PostMessageW(main_, WM_VIDEO_INPUT, message, LPARAM(wparam));
      break;
    case WM_LYRIC_SEEK:
      // The lyric window tells its parent of a drag; the main window seeks.
      SendMessageW(main_, WM_LYRIC_SEEK, wparam, lparam);
      break;
    default:
      if (message >= WM_MOUSEMOVE && message <= WM_RBUTTONDBLCLK)
        PostMessageW(main_, WM_VIDEO_INPUT, message, lparam);
      break;
  }
  return ui::Window::HandleMessage(message, wparam, lparam);
}

}  // namespace ovix::player
