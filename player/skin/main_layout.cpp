#include "player/skin/main_layout.h"

#include <algorithm>

namespace ovix::player {
namespace {

constexpr int kBorder = 5;
constexpr int kSplitWidth = 5;
constexpr int kLeastVideoWidth = 380;

RECT At(int x, int y, SIZE size) {
  return RECT{x, y, x + size.cx, y + size.cy};
}

}  // namespace

MainLayout LayOutMain(int width, int height, const MainMetrics& m) {
  MainLayout l;
  const int top = m.top_height;
  const int panel_width = m.panel_width > 0 ? std::min(m.panel_width, width - kLeastVideoWidth) : 0;
  if (panel_width > 0 && m.panel_left) {
    l.panel = RECT{kBorder, top, kBorder + panel_width, height - kBorder};
    l.split = RECT{l.panel.right, top, l.panel.right + kSplitWidth, height - kBorder};
    l.video = RECT{l.split.right, top, width - kBorder, height - m.bottom_height};
  } else if (panel_width > 0) {
    l.video = RECT{kBorder, top, width - panel_width - 2 * kBorder, height - m.bottom_height};
    l.split = RECT{l.video.right, top, l.video.right + kSplitWidth, height - kBorder};
    l.panel = RECT{width - panel_width - kBorder, top, width - kBorder, height - kBorder};
  } else {
    l.video = RECT{kBorder, top, width - kBorder, height - m.bottom_height};
  }
  l.panel_button = At(m.panel_left ? 0 : width - m.panel_button.cx,
                      (height - m.panel_button.cy) / 2, m.panel_button);
  const RECT& v = l.video;

  l.play = At(v.left + 5, height - m.play.cy - 4, m.play);
  const int row = l.play.top + (m.play.cy - m.stop.cy) / 2;
  l.stop = At(l.play.right, row, m.stop);
  l.prev = At(l.stop.right + 3, row, m.prev);
  l.next = At(l.prev.right, row, m.next);
  l.open = At(l.next.right + 3, row, m.open);

  l.screen = At(v.right - 5 - m.screen.cx, row + 1, m.screen);
  l.mini = At(l.screen.left - 1 - m.mini.cx, row + 1, m.mini);
  l.config = At(l.mini.left - 1 - m.config.cx, row + 1, m.config);

  const int bar_y = v.bottom + 7;
  l.volume = RECT{v.right - m.cap.cx - m.volume_width - 5, bar_y, v.right - m.cap.cx - 5,
                  bar_y + m.bar_height};
  const int mute_x = l.volume.left - m.cap.cx - m.mute.cx - 5;
  l.mute = At(mute_x, bar_y + (m.bar_height - m.mute.cy) / 2, m.mute);
  const int seek_width =
      std::max(0, int(v.right - v.left - m.volume_width - m.mute.cx - 2 * (2 * m.cap.cx + 10)));
  // The bar's end caps stand outside it, drawn with the strip under the video.
  l.seek = RECT{v.left + 5, bar_y, v.left + 5 + seek_width, bar_y + m.bar_height};

  l.info = RECT{l.open.right + 5, l.open.top, l.config.left - 3, l.open.top + m.info_height};
  return l;
}

SIZE ScaledWindowSize(int scale, int extra_width, SIZE video, SIZE minimum) {
  return SIZE{std::max<LONG>(extra_width + scale * video.cx, minimum.cx),
              scale * video.cy + minimum.cy};
}

}  // namespace ovix::player
