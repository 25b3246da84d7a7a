#pragma once

#include <windows.h>

#include "common/ui/window.h"

namespace ovix::test {

// A visible top-level popup of its own class, for the window under test to be a child of.
class HostFrame : public ui::Window {
 public:
  HostFrame(const wchar_t* class_name, const RECT& bounds) {
    Create({.name = class_name, .background = COLOR_WINDOW},
           {.bounds = bounds, .style = WS_POPUP | WS_VISIBLE});
  }
};

}  // namespace ovix::test
