#include "player/window/split_window.h"

#include <windowsx.h>

#include <algorithm>

#include "common/ui/drawing.h"
#include "common/ui/paint.h"
#include "player/app/player_app.h"
#include "player/res/resource_ids.h"

namespace ovix::player {
namespace {

constexpr COLORREF kDragColour = 0x646464;
constexpr int kMoveThrottle = 2;
// The panel button stands one pixel in from the bar's left edge, on the bar's middle three.
constexpr int kButtonLeft = 1;

struct SplitSkin {
  SkinImage left, left_bottom, right, right_bottom, left_button, right_button;
};

SplitSkin& Skin() {
  static SplitSkin skin;
  return skin;
}

}  // namespace

bool SplitWindow::LoadSkin(const std::wstring& folder) {
  SplitSkin& skin = Skin();
  return skin.left.Load(folder + L"SizeBarLeft.bmp") &&
         skin.left_bottom.Load(folder + L"SizeBarLeftBottom.bmp") &&
         skin.right.Load(folder + L"SizeBarRight.bmp") &&
         skin.right_bottom.Load(folder + L"SizeBarRightBottom.bmp") &&
         skin.left_button.Load(folder + L"SizeLeftButton.bmp", 4, true) &&
         skin.right_button.Load(folder + L"SizeRightButton.bmp", 4, true);
}

bool SplitWindow::CreateSplitWindow(HWND main_window) {
  if (!ui::Window::Create({.name = L"MorvaneMediaPlayer_SplitWindowClass"},
                          {.parent = main_window,
                           .bounds = RECT{0, 0, 10, 100},
                           .style = WS_CHILD | WS_CLIPCHILDREN}))
    return false;
  split_cursor_ = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_SPLIT));
  if (!split_cursor_) split_cursor_ = LoadCursorW(nullptr, IDC_SIZEWE);
  button_.Create(window(), kButtonId, &Skin().right_button);
  elements_.SetWindow(window());
  elements_.Add(&button_);
  return true;
}

void SplitWindow::SetPanelSide(bool left) {
  left_ = left;
  // The bar's button faces the other way from the main window's one.
  button_.SetBitmap(left ? &Skin().right_button : &Skin().left_button);
  InvalidateRect(window(), nullptr, FALSE);
}

void SplitWindow::Paint() {
  const ui::PaintDc target(window());
  RECT client;
  GetClientRect(window(), &client);
  const ui::OffscreenDc dc(target, client);
  if (dragging_) {
    ui::FillSolid(dc, client, kDragColour);
  } else {
    const SplitSkin& skin = Skin();
    const SkinImage& bar = left_ ? skin.left : skin.right;
    const SkinImage& bottom = left_ ? skin.left_bottom : skin.right_bottom;
    const int bottom_height = skin.left_bottom.height();
    bottom.Stretch(dc, RECT{0, client.bottom - bottom_height, client.right, client.bottom});
    bar.StretchColumn(dc, RECT{0, 0, client.right, client.bottom - bottom_height}, 0);
  }
  elements_.Draw(dc, client);
}

void SplitWindow::FollowCursor() {
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(app_.window(), &cursor);
  const int w = app_.width();
  const int least = app_.PanelMinWidth();
  const int x = left_ ? std::clamp<int>(cursor.x - 2, least + 5, std::max(least + 5, w - 380))
                      : std::clamp<int>(cursor.x - 2, 380, std::max(380, w - least - 10));
  RECT bar{};
  GetWindowRect(window(), &bar);
  MapWindowPoints(nullptr, app_.window(), reinterpret_cast<POINT*>(&bar), 2);
  SetWindowPos(window(), nullptr, x, bar.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  InvalidateRect(window(), nullptr, FALSE);
}

void SplitWindow::EndDrag() {
  dragging_ = false;
  ReleaseCapture();
  RECT split{};
  GetWindowRect(window(), &split);
  MapWindowPoints(nullptr, app_.window(), reinterpret_cast<POINT*>(&split), 2);
  const int panel_width = left_ ? split.left - 5 : app_.width() - split.right - 5;
  app_.OnSplitDragged(panel_width);
  InvalidateRect(window(), nullptr, FALSE);
  SetFocus(app_.window());
}

LRESULT SplitWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  switch (message) {
    case WM_SIZE: {
      // Centred on the main window's height, which the bar shares below the caption.
      RECT inside{};
      GetWindowRect(window(), &inside);
      MapWindowPoints(nullptr, app_.window(), reinterpret_cast<POINT*>(&inside), 2);
      button_.MoveTo(kButtonLeft, (app_.height() - button_.height()) / 2 - inside.top);
      InvalidateRect(window(), nullptr, FALSE);
      break;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SETCURSOR:
      SetCursor(over_element_ ? LoadCursorW(nullptr, IDC_ARROW) : split_cursor_);
      return 1;
    case WM_MOUSEMOVE: {
      over_element_ = elements_.OnMouseMove(point);
      if (!dragging_ || ++moves_ <= kMoveThrottle) break;
      moves_ = 0;
      FollowCursor();
      break;
    }
    case WM_LBUTTONDOWN:
      if (over_element_) {
        elements_.OnLButtonDown(point);
      } else if (!dragging_) {
        dragging_ = true;
        moves_ = 0;
        SetCapture(window());
        InvalidateRect(window(), nullptr, FALSE);
      }
      break;
    case WM_LBUTTONUP:
      elements_.OnLButtonUp(point);
      if (dragging_) {
        // The moves that the throttle left out: the bar ends where the mouse let go.
        FollowCursor();
        EndDrag();
      }
      break;
    case WM_CAPTURECHANGED:
      if (dragging_ && reinterpret_cast<HWND>(lparam) != window()) EndDrag();
      break;
    case WM_SKIN_CLICK:
      if (wparam == kButtonId) PostMessageW(app_.window(), WM_COMMAND, ID_VIEW_PANEL, 0);
      break;
    case WM_SKIN_CHANGED:
      InvalidateRect(window(), nullptr, FALSE);
      break;
  }
  return ui::Window::HandleMessage(message, wparam, lparam);
}

}  // namespace ovix::player
