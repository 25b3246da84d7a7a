#pragma once

#include <windows.h>

#include "common/ui/gdi.h"
#include "common/ui/window.h"

namespace ovix::player {

// Posted to the main window with the message the video window received: wParam its number,
// lParam the key code or the client point.
inline constexpr UINT WM_VIDEO_INPUT = 4025;
inline constexpr wchar_t kVideoWindowClass[] = L"MorvaneMediaPlayer_VideoWindowClass";

// The black area that holds the player controls and the lyric window. The main window decides
// what input on it means.
class VideoWindow : public ui::Window {
 public:
  bool CreateVideoWindow(HWND main_window);

  // The children keep this many pixels below the window's bottom, for the full-screen controls.
  void SetExtraHeight(int height);

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void SizeChildren();

  HWND main_ = nullptr;
  int extra_height_ = 0;
};

}  // namespace ovix::player
