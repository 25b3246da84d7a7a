#include <windows.h>

#include <algorithm>

#include "player/app/debug_log.h"
#include "player/app/player_app.h"
#include "player/app/window_position.h"
#include "player/res/resource_ids.h"
#include "player/window/channel_panel.h"
#include "player/window/dialogs.h"
#include "player/window/mini_window.h"
#include "player/window/split_window.h"
#include "player/window/video_window.h"

// How the main window arranges itself: the panel docked or embedded on either side, full screen,
// native and double size, the default place and mini mode.
namespace ovix::player {
namespace {

constexpr int kSplitWidth = 5;
constexpr int kDefaultVideoWidth = 490;
constexpr int kDefaultPanelWidth = 230;
constexpr int kDefaultMainWidth = 500;
constexpr int kEmbeddedMainWidth = 730;

void ShowCursorState(bool show) {
  if (show) {
    while (ShowCursor(TRUE) < 0) {
    }
  } else {
    while (ShowCursor(FALSE) >= 0) {
    }
  }
}

}  // namespace

void PlayerApp::UpdateMinSize() {
  const bool embedded_shown = !dock_mode_ && PanelShown();
  const int least = embedded_shown ? PanelMinWidth() + kMinimumWidth : kMinimumWidth;
  if (!SetMinSize(least, kMinimumHeight)) Relayout();
}

void PlayerApp::SetPanelWidth(int width) {
  if (!panel_) return;
  const RECT rect = panel_->WindowRect();
  SetWindowPos(panel_->window(), nullptr, 0, 0, std::max(width, PanelMinWidth()),
               rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlayerApp::SetDockMode(bool dock) {
  dock_mode_ = dock;
  if (panel_ && panel_->window()) {
    if (dock) {
      panel_->SetHost(nullptr);
      ShowWindow(split_->window(), SW_HIDE);
      panel_button_.SetVisible(false);
    } else {
      panel_->SetHost(this);
      const bool shown = IsWindowVisible(panel_->window()) != FALSE;
      ShowWindow(split_->window(), shown ? SW_SHOW : SW_HIDE);
      panel_button_.SetVisible(!shown);
    }
  }
  SetSnapToWorkArea(dock);
  UpdateMinSize();
}

void PlayerApp::SetPanelSide(bool left) {
  if (left == panel_left_) return;
  panel_left_ = left;
  panel_button_.SetBitmap(left ? &size_left_ : &size_right_);
  if (split_) split_->SetPanelSide(left);
  Relayout();
}

void PlayerApp::ShowPanel(bool visible, bool animate) {
  if (!panel_ || !panel_->window()) return;
  if ((IsWindowVisible(panel_->window()) != FALSE) == visible) return;
  if (full_screen_ && visible) {
    remembered_panel_visible_ = true;
    PostMessageW(window(), WM_COMMAND, ID_VIEW_FULL_SCREEN, 0);
    return;
  }
  ResetLastCursor();
  resizing_by_program_ = true;
  const int shift = panel_->width() + kSplitWidth;
  if (dock_mode_) {
    panel_->Show(visible);
  } else if (!animate) {
    panel_->Show(visible);
    ShowWindow(split_->window(), visible ? SW_SHOW : SW_HIDE);
    panel_button_.SetVisible(!visible);
    Relayout();
  } else {
    // The window grows or shrinks by the panel on its side, so the picture stays where it is.
    RECT rect = WindowRect();
    // Moving the left edge would draw, or drag along the old picture, at the wrong place.
    UINT moving = 0;
    if (panel_left_) {
      ShowWindow(video_->window(), SW_HIDE);
      SetPaintingEnabled(false);
      rect.left += visible ? -shift : shift;
      moving = visible ? SWP_NOREDRAW : SWP_NOCOPYBITS;
    } else {
      rect.right += visible ? shift : -shift;
    }
    panel_->Show(visible);
    ShowWindow(split_->window(), visible ? SW_SHOW : SW_HIDE);
    panel_button_.SetVisible(!visible);
    // The least width follows the panel before the window shrinks by it.
    UpdateMinSize();
    SetWindowPosRect(window(), rect, SWP_NOZORDER | SWP_NOACTIVATE | moving);
    SetPaintingEnabled(true);
    ShowWindow(video_->window(), SW_SHOW);
    Relayout();
    if (moving != 0)
      RedrawWindow(window(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  UpdateMinSize();
  resizing_by_program_ = false;
}

void PlayerApp::StashPanel(bool restore) {
  if (!panel_ || !panel_->window()) return;
  if (restore) {
    panel_stashed_ = false;
    ShowPanel(remembered_panel_visible_, false);
    menus_.CheckPanelItems(remembered_panel_visible_);
    return;
  }
  remembered_panel_visible_ = IsWindowVisible(panel_->window()) != FALSE;
  panel_stashed_ = true;
  if (remembered_panel_visible_) {
    // Hidden as the menu would hide it, but without the window changing its size.
    menus_.CheckPanelItems(false);
    ShowPanel(false, false);
  }
  menus_.CheckPanelItems(false);
}

void PlayerApp::OnPanelClosed() {
  menus_.CheckPanelItems(false);
}

void PlayerApp::OnSplitDragged(int panel_width) {
  SetPanelWidth(std::max(panel_width, PanelMinWidth()));
  Relayout();
}

void PlayerApp::OnMaxMinStatusChanged(MaxMinStatus old) {
  const MaxMinStatus now = status();
  if (dock_mode_) {
    if (now == MaxMinStatus::kMaximized) StashPanel(false);
    if (old == MaxMinStatus::kMaximized && now == MaxMinStatus::kNormal) StashPanel(true);
    return;
  }
  if (old == MaxMinStatus::kMaximized && now == MaxMinStatus::kNormal && PanelShown() &&
      width() - kMinimumWidth < panel_->width())
    SetPanelWidth(width() - kMinimumWidth);
  if (now == MaxMinStatus::kMinimized) StashPanel(false);
  if (old == MaxMinStatus::kMinimized) StashPanel(true);
}

void PlayerApp::SetFullScreen(bool on) {
  if (on == full_screen_) return;
  if (on) {
    full_screen_ = true;
    StashPanel(false);
    SetMovable(false);
    SetResizable(false);
    normal_rect_ = WindowRect();
    SetRounded(false);
    SetWindowRgn(window(), nullptr, TRUE);
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(window(), HWND_TOP, 0, 0, w, h, SWP_NOREDRAW);
    ShowFullScreenControls(true);
    CSkinWindow::OnSize(w, h);
    menus_.CheckSizeItems(ID_VIEW_FULL_SCREEN);
    // The keyboard may have been in the panel, now hidden: Esc and the other keys belong to the
    // picture while it fills the screen.
    SetFocus(window());
    return;
  }
  full_screen_ = false;
  SetRounded(true);
  full_controls_height_ = 0;
  full_controls_shown_ = false;
  SizePlayersToVideo();
  const RECT& r = normal_rect_;
  SetWindowPosRect(window(), r, SWP_NOZORDER);
  CSkinWindow::OnSize(r.right - r.left, r.bottom - r.top);
  if (split_) InvalidateRect(split_->window(), nullptr, FALSE);
  StashPanel(true);
  SetMovable(true);
  SetResizable(true);
  ShowCursorState(true);
  cursor_hidden_ = false;
  menus_.CheckSizeItems(0);
  SetFocus(window());
}

void PlayerApp::ShowFullScreenControls(bool show) {
  if (!full_screen_) return;
  full_controls_shown_ = show;
  full_controls_height_ = show ? kControlBarHeight : 0;
  const RECT video{0, 0, width(), height() - full_controls_height_};
  MoveWindow(video_->window(), 0, 0, video.right, video.bottom, TRUE);
  SizePlayersToVideo();
  if (show) {
    Relayout();
    ShowCursorState(true);
    cursor_hidden_ = false;
  } else {
    ShowCursorState(false);
    cursor_hidden_ = true;
  }
}

void PlayerApp::SetVideoScale(int scale) {
  SetFullScreen(false);
  if (status() != MaxMinStatus::kNormal) SetMaxMinStatus(MaxMinStatus::kNormal);
  const bool panel_beside = !dock_mode_ && PanelShown();
  const int extra = panel_beside ? panel_->width() + 15 : 10;
  int video_width = kDefaultVideoWidth;
  int video_height = kDefaultHeight - kMinimumHeight;
  if (state_ != PlayState::kReady && player_) {
    LONG w = 0;
    LONG h = 0;
    if (SUCCEEDED(player_->GetVideoWidth(&w)) && SUCCEEDED(player_->GetVideoHeight(&h)) && w > 0 &&
        h > 0) {
      video_width = w;
      video_height = h;
    }
  }
  const SIZE size = ScaledWindowSize(scale, extra, SIZE{video_width, video_height},
                                     SIZE{min_width(), kMinimumHeight});
  resizing_by_program_ = true;
  SetWindowPosMin(0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  resizing_by_program_ = false;
  menus_.CheckSizeItems(scale == 2 ? ID_VIEW_DOUBLE_SIZE : ID_VIEW_NATIVE_SIZE);
}

void PlayerApp::RestoreDefaultPosition() {
  SetFullScreen(false);
  if (status() != MaxMinStatus::kNormal) OnElementClick(kMaximizeButtonId);
  int x = (GetSystemMetrics(SM_CXSCREEN) - kDefaultMainWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kDefaultHeight) / 2;
  const bool ready = state_ == PlayState::kReady;
  const UINT size_flags = ready ? SWP_NOSIZE : 0;
  if (dock_mode_) {
    SetWindowPos(window(), nullptr, x, y, kDefaultMainWidth, kDefaultHeight,
                 SWP_NOZORDER | size_flags);
    if (panel_)
      SetWindowPos(panel_->window(), nullptr, x - kDefaultPanelWidth, y, kDefaultPanelWidth,
                   kDefaultHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    if (panel_) SetPanelWidth(kDefaultPanelWidth);
    const bool shown = PanelShown();
    if (panel_left_ && shown) x -= kDefaultPanelWidth + kSplitWidth;
    SetWindowPos(window(), nullptr, x, y, shown ? kEmbeddedMainWidth : kDefaultMainWidth,
                 kDefaultHeight, SWP_NOZORDER | size_flags);
  }
  if (ready) SetVideoScale(1);
}

void PlayerApp::ShowSettingsDialog() {
  const bool was_left = panel_left_;
  const bool was_docked = dock_mode_;
  WriteSettings();
  if (options_->ShowOptionsDialog(window())) {
    ApplySettings();
    // A panel that leaves the window stands beside it, on its side, as high as the window.
    if (!was_docked && dock_mode_ && panel_ && panel_->window()) {
      RECT main = WindowRect();
      RECT work{};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      const int width = panel_->width();
      // The main window makes room when the panel would leave the work area.
      const int shift = panel_left_ ? std::max<int>(0, work.left - (main.left - width))
                                    : std::min<int>(0, work.right - (main.right + width));
      if (shift != 0) {
        OffsetRect(&main, shift, 0);
        SetWindowPos(window(), nullptr, main.left, main.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      const int x = panel_left_ ? main.left - width : main.right;
      SetWindowPos(panel_->window(), nullptr, x, main.top, width, main.bottom - main.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if ((was_left != panel_left_ || was_docked != dock_mode_) &&
        status() == MaxMinStatus::kMaximized)
      SetMaxMinStatus(MaxMinStatus::kNormal);
  }
  SetFocus(window());
}

void PlayerApp::EnterMiniMode() {
  // Without its window there is no mini mode; the main window stays.
  if (!mini_ || !mini_->created()) {
    DebugLog("OVIX: Mini window is not available.");
    return;
  }
  SetFullScreen(false);
  if (status() != MaxMinStatus::kNormal) SetMaxMinStatus(MaxMinStatus::kNormal);
  skin_windows::CollectDockedGroup(this);
  StashPanel(false);
  Show(false);
  const RECT main = WindowRect();
  SetWindowPos(mini_->window(), HWND_TOPMOST, main.left, main.top, 0, 0,
               SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(mini_->window());
  lyric_window_.EnableDraw(false);
}

void PlayerApp::LeaveMiniMode(bool show_main) {
  if (!mini_ || !mini_->created()) return;
  lyric_window_.EnableDraw(true);
  mini_->Show(false);
  ShowWindow(mini_->volume_popup().window(), SW_HIDE);
  const RECT mini = mini_->WindowRect();
  const RECT main = WindowRect();
  if (skin_windows::DockedGroupSize() == 0) skin_windows::CollectDockedGroup(this);
  skin_windows::MoveDockedGroup(mini.left - main.left, mini.top - main.top);
  if (show_main) {
    Show(true);
    StashPanel(true);
  }
  SetFocus(window());
}

void PlayerApp::SetTopMost(bool on) {
  SetWindowPos(window(), on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  menus_.CheckTopMostItems(on);
}

}  // namespace ovix::player
