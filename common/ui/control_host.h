#pragma once

#include <windows.h>

#include <unknwn.h>

// A window that hosts an ActiveX control: its class is "AtlAxWin71", and its text at creation is
// the control's ProgID or CLSID. The control fills the window and follows its size, and is closed
// and released with it. Creation fails when the control cannot be made.
namespace ovix::ui {

inline constexpr wchar_t kControlHostClass[] = L"AtlAxWin71";

// Registers the class for this module. Safe to call more than once.
BOOL WINAPI AtlAxWinInit();

// The hosted control, with a reference for the caller.
HRESULT WINAPI AtlAxGetControl(HWND window, IUnknown** control);

}  // namespace ovix::ui
