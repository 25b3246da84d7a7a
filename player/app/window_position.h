#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace ovix::player {

// "left,top,width,height", as Ovix.cfg keeps a window's rectangle. Nothing unless it holds exactly
// four numbers.
std::optional<RECT> ParsePosition(std::string_view text);
std::string FormatPosition(const RECT& rect);

// A normal rectangle from `GetWindowPlacement` on the screen. Windows gives it in workspace
// coordinates, which start at the top-left of the work area of the window's monitor, while
// `SetWindowPos` and Ovix.cfg take screen coordinates; the two differ when a taskbar stands at the
// top or the left.
RECT WorkspaceToScreen(RECT normal, const RECT& monitor, const RECT& work);

// `SetWindowPos` to the rectangle's place and size.
void SetWindowPosRect(HWND window, const RECT& rect, UINT flags);

// Where the main window goes without a stored place: 735×420, a little left of the centre.
RECT DefaultMainPosition(SIZE screen);

// Keeps a stored place on the screen and at least `minimum` in size.
RECT ClampMainPosition(RECT stored, SIZE screen, SIZE minimum);

// The channel panel without a stored place: 230 wide, left of the main window and as high.
RECT DefaultPanelPosition(const RECT& main);

// Keeps at least 10 pixels of a stored panel on the screen.
RECT ClampPanelPosition(RECT stored, SIZE screen);

}  // namespace ovix::player
