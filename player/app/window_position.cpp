#include "player/app/window_position.h"

#include <algorithm>
#include <charconv>

#include "common/base/format.h"

namespace ovix::player {
namespace {

constexpr SIZE kDefaultSize = {735, 420};
// The part of the window that stays on the screen, however far off the stored place lies.
constexpr int kVisibleEdge = 100;

}  // namespace

std::optional<RECT> ParsePosition(std::string_view text) {
  long numbers[4] = {};
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at == end || *at != ',') return std::nullopt;
      ++at;
    }
    const auto [next, error] = std::from_chars(at, end, numbers[i]);
    if (error != std::errc()) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  return RECT{numbers[0], numbers[1], numbers[0] + numbers[2], numbers[1] + numbers[3]};
}

std::string FormatPosition(const RECT& rect) {
  return base::Format("%d,%d,%d,%d", static_cast<int>(rect.left), static_cast<int>(rect.top),
                      static_cast<int>(rect.right - rect.left),
                      static_cast<int>(rect.bottom - rect.top));
}

RECT WorkspaceToScreen(RECT normal, const RECT& monitor, const RECT& work) {
  OffsetRect(&normal, work.left - monitor.left, work.top - monitor.top);
  return normal;
}

RECT DefaultMainPosition(SIZE screen) {
  const long left = (screen.cx - 500) / 2 - 235;
  const long top = (screen.cy - kDefaultSize.cy) / 2;
  return {left, top, left + kDefaultSize.cx, top + kDefaultSize.cy};
}

RECT ClampMainPosition(RECT stored, SIZE screen, SIZE minimum) {
  const long left = std::clamp<long>(stored.left, 0, std::max<long>(0, screen.cx - kVisibleEdge));
  const long top = std::clamp<long>(stored.top, 0, std::max<long>(0, screen.cy - kVisibleEdge));
  const long width = std::max<long>(stored.right - stored.left, minimum.cx);
  const long height = std::max<long>(stored.bottom - stored.top, minimum.cy);
  return {left, top, left + width, top + height};
}

RECT DefaultPanelPosition(const RECT& main) {
  constexpr long kPanelWidth = 230;
  return {main.left - kPanelWidth, main.top, main.left, main.bottom};
}

RECT ClampPanelPosition(RECT stored, SIZE screen) {
  constexpr long kKept = 10;
  const long width = stored.right - stored.left;
  const long height = stored.bottom - stored.top;
  const long left = std::clamp<long>(stored.left, kKept - width, screen.cx - kKept);
  const long top = std::clamp<long>(stored.top, kKept - height, screen.cy - kKept);
  return {left, top, left + width, top + height};
}

void SetWindowPosRect(HWND window, const RECT& rect, UINT flags) {
  SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               flags);
}

}  // namespace ovix::player
