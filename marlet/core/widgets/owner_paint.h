#pragma once

#include <windows.h>

#include <optional>

#include "common/ui/geometry.h"
#include "common/ui/paint.h"

namespace ovix::marlet {

// Answers the erase and paint messages of a window that paints all of itself off screen, through
// `paint(dc, area)`; nothing for any other message.
template <class Paint>
std::optional<LRESULT> HandlePaintMessage(HWND window, UINT message, WPARAM wparam,
                                          const Paint& paint) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      const ui::BufferedPaint canvas(window);
      paint(static_cast<HDC>(canvas), canvas.dirty());
      return 0;
    }
    case WM_PRINTCLIENT: {
      const RECT client = ui::ClientRect(window);
      const ui::OffscreenDc canvas(reinterpret_cast<HDC>(wparam), client);
      paint(static_cast<HDC>(canvas), client);
      return 0;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace ovix::marlet
