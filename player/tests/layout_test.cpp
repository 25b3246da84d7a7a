#include <gtest/gtest.h>

#include "player/skin/main_layout.h"

namespace ovix::player {
namespace {

// The sizes of the pictures that the skin ships.
MainMetrics SkinMetrics(int panel_width) {
  MainMetrics m;
  m.play = {40, 44};
  m.stop = m.prev = m.next = m.open = {24, 26};
  m.config = m.mini = m.screen = {22, 24};
  m.mute = {22, 20};
  m.cap = {2, 12};
  m.info_height = 26;
  m.bar_height = 12;
  m.panel_width = panel_width;
  m.panel_left = false;
  return m;
}

bool Overlap(const RECT& a, const RECT& b) {
  RECT both;
  return IntersectRect(&both, &a, &b);
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

TEST(MainLayoutTest, NothingOverlapsAndEverythingStaysInTheWindow) {
  for (const SIZE size : {SIZE{735, 420}, SIZE{560, 300}, SIZE{1280, 800}}) {
    for (const int panel : {0, 250}) {
      SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy << " panel " << panel);
      const MainLayout l = LayOutMain(size.cx, size.cy, SkinMetrics(panel));
      const RECT window{0, 0, size.cx, size.cy};
      const RECT row[] = {l.play, l.stop,   l.prev, l.next,  l.open,
                          l.info, l.config, l.mini, l.screen};
      for (size_t i = 0; i < std::size(row); ++i) {
        EXPECT_TRUE(Inside(row[i], window)) << i;
        EXPECT_GE(row[i].left, l.video.left) << i;
        EXPECT_LE(row[i].right, l.video.right) << i;
        EXPECT_GE(row[i].top, l.video.bottom) << i;
        if (i > 0) {
          EXPECT_FALSE(Overlap(row[i - 1], row[i])) << i;
        }
      }
      EXPECT_EQ(l.seek.left, l.video.left + 5);
      EXPECT_EQ(l.seek.top, l.video.bottom + 7);
      EXPECT_LT(l.seek.right, l.mute.left);
      EXPECT_LT(l.mute.right, l.volume.left);
      EXPECT_LE(l.volume.right, l.video.right);
      EXPECT_FALSE(Overlap(l.video, l.panel));
      EXPECT_TRUE(IsRectEmpty(&l.panel) == (panel == 0));
    }
  }
}

TEST(MainLayoutTest, PanelGivesWayToTheVideoInANarrowWindow) {
  const MainLayout wide = LayOutMain(735, 420, SkinMetrics(250));
  EXPECT_EQ(wide.panel.right - wide.panel.left, 250);
  EXPECT_EQ(wide.panel.right, 730);

  const MainLayout narrow = LayOutMain(560, 420, SkinMetrics(250));
  EXPECT_EQ(narrow.panel.right - narrow.panel.left, 560 - 380);
  EXPECT_EQ(narrow.split.left, narrow.video.right);
  EXPECT_EQ(narrow.split.right, narrow.panel.left);
}

TEST(MainLayoutTest, PanelOnTheLeftPutsTheSplitBarAndTheControlsRightOfIt) {
  MainMetrics metrics = SkinMetrics(230);
  metrics.panel_left = true;
  const MainLayout l = LayOutMain(735, 420, metrics);
  EXPECT_EQ(l.panel.left, 5);
  EXPECT_EQ(l.panel.right, 235);
  EXPECT_EQ(l.split.left, 235);
  EXPECT_EQ(l.split.right, 240);
  EXPECT_EQ(l.video.left, 240);
  EXPECT_EQ(l.video.right, 730);
  EXPECT_EQ(l.play.left, 245);
  EXPECT_EQ(l.panel.bottom, 415);
}

TEST(MainLayoutTest, NativeAndDoubleSizeAddTheFrameAndKeepTheMinimum) {
  // Nothing open, docked: the default picture of 490 by 325.
  const SIZE doubled = ScaledWindowSize(2, 10, SIZE{490, 325}, SIZE{380, 95});
  EXPECT_EQ(doubled.cx, 990);
  EXPECT_EQ(doubled.cy, 745);
  // A small picture beside an embedded panel: the window keeps the panel's least width.
  const SIZE native = ScaledWindowSize(1, 245, SIZE{160, 120}, SIZE{610, 95});
  EXPECT_EQ(native.cx, 610);
  EXPECT_EQ(native.cy, 215);
}

}  // namespace
}  // namespace ovix::player
