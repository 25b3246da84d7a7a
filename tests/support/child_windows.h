#pragma once

#include <windows.h>

#include <vector>

// Windows of another part of the suite, found from outside as a user's tools would find them.
namespace ovix::test {

// Every descendant of `parent` of that window class, in the order of the window tree.
std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* class_name);

// The first descendant of that class and control id, or null.
HWND FindChild(HWND parent, const wchar_t* class_name, int id);

// Whether keys go to `window` now: its program is in front and the window has its focus.
bool HasKeyFocus(HWND window);

// How many top-level windows of that class show, of any program. Popup menus are "#32768", a
// submenu beside its menu; a closed one may stay behind as a hidden window.
int ShownWindows(const wchar_t* class_name);

}  // namespace ovix::test
