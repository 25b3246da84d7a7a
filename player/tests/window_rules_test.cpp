#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/gdi.h"
#include "player/app/recent_urls.h"
#include "player/app/screen_saver.h"
#include "player/skin/skin_element.h"
#include "player/skin/volume_level.h"
#include "player/window/dialogs.h"
#include "player/window/frame_window.h"
#include "player/window/menus.h"
#include "player/window/snapping.h"
#include "player/window/volume_popup.h"
#include "tests/support/wait.h"

namespace ovix::player {
namespace {

RECT At(LONG x, LONG y, LONG w, LONG h) {
  return RECT{x, y, x + w, y + h};
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

TEST(SnappingTest, EdgesWithinTheDistanceMeetAndEqualOnesStay) {
  const RECT other = At(500, 100, 200, 300);
  struct Case {
    RECT moved;
    bool moving;
    RECT expected;
  };
  const Case cases[] = {
      // 29 pixels left of the other's left edge: the right edge lands on it, the width is kept.
      {At(271, 150, 200, 100), true, At(300, 150, 200, 100)},
      // 30 pixels away is too far.
      {At(270, 150, 200, 100), true, At(270, 150, 200, 100)},
      // Already touching: nothing moves.
      {At(300, 150, 200, 100), true, At(300, 150, 200, 100)},
      // Resizing moves only the edge that came near.
      {RECT{300, 150, 490, 250}, false, RECT{300, 150, 500, 250}},
      // Below the other, left edges align; the right follows when moving.
      {At(510, 400, 100, 50), true, At(500, 400, 100, 50)},
      // Tops within the distance align too.
      {At(271, 120, 200, 100), true, At(300, 100, 200, 100)},
  };
  for (const Case& c : cases) {
    const RECT others[] = {other};
    EXPECT_EQ(Text(SnapRect(c.moved, c.moving, others, std::nullopt)), Text(c.expected))
        << Text(c.moved);
  }
}

TEST(SnappingTest, TheWorkAreaCatchesAWindowAndKeepsItsWidth) {
  const RECT work{0, 0, 1280, 770};
  EXPECT_EQ(Text(SnapRect(At(29, 200, 300, 100), true, {}, work)), Text(At(0, 200, 300, 100)));
  EXPECT_EQ(Text(SnapRect(At(1280 - 300 - 5, 760 - 100, 300, 100), true, {}, work)),
            Text(At(980, 670, 300, 100)));
  EXPECT_EQ(Text(SnapRect(At(40, 200, 300, 100), true, {}, work)), Text(At(40, 200, 300, 100)));
}

TEST(SnappingTest, WindowsTouchingTheMainOneJoinItsGroupTransitively) {
  const RECT rects[] = {
      At(300, 100, 400, 300),  // the main window
      At(70, 100, 230, 300),   // docked on its left
      At(0, 400, 70, 50),      // meets the left one only at a corner
      At(900, 100, 100, 100),  // apart
      At(700, 100, 100, 100),  // touching the main one, but not eligible (embedded or hidden)
  };
  const std::vector<bool> eligible = {true, true, true, true, false};
  const std::vector<size_t> group = DockedGroup(0, rects, eligible);
  EXPECT_EQ(group, (std::vector<size_t>{0, 1, 2}));
  EXPECT_TRUE(AreWindowsAdjacent(At(0, 0, 10, 10), At(10, 10, 5, 5)));
  EXPECT_FALSE(AreWindowsAdjacent(At(0, 0, 10, 10), At(11, 0, 5, 5)));
}

TEST(FrameTest, ZonesAndResizingKeepTheirCornersAndTheMinimum) {
  const SIZE client{400, 300};
  EXPECT_EQ(FrameZone(POINT{8, 8}, client), Zone::kTopLeft);
  EXPECT_EQ(FrameZone(POINT{388, 288}, client), Zone::kBottomRight);
  EXPECT_EQ(FrameZone(POINT{12, 12}, client), Zone::kBody);
  EXPECT_EQ(FrameZone(POINT{3, 150}, client), Zone::kLeft);
  EXPECT_EQ(FrameZone(POINT{200, 297}, client), Zone::kBottom);
  // Dragging the left edge far to the right stops at the minimum with the right edge in place.
  const RECT narrowed =
      ResizeRect(RECT{100, 100, 500, 400}, Zone::kLeft, POINT{480, 200}, {380, 95});
  EXPECT_EQ(Text(narrowed), Text(RECT{120, 100, 500, 400}));
  const RECT grown =
      ResizeRect(RECT{100, 100, 500, 400}, Zone::kBottomRight, POINT{700, 600}, {380, 95});
  EXPECT_EQ(Text(grown), Text(RECT{100, 100, 703, 603}));
}

TEST(FrameTest, TheCaptionLimitCountsTheBytesOfItsAnsiForm) {
  ASSERT_EQ(GetACP(), 936u);
  CSkinWindow frame;
  // Each Chinese character takes two bytes: 127 fit below 256, 128 do not.
  EXPECT_TRUE(frame.SetCaption(std::wstring(127, L'播')));
  EXPECT_FALSE(frame.SetCaption(std::wstring(128, L'播')));
  EXPECT_TRUE(frame.SetCaption(std::wstring(255, L'a')));
  EXPECT_FALSE(frame.SetCaption(std::wstring(256, L'a')));
}

TEST(RecentUrlsTest, KeepsTwentyNewestFirstWithoutDuplicatesAndSkipsOnesTooLong) {
  RecentUrls urls;
  for (int i = 0; i < 21; ++i) urls.AddRecentUrl("http://host/" + std::to_string(i));
  ASSERT_EQ(urls.urls().size(), 20u);
  EXPECT_EQ(urls.urls().front(), "http://host/20");
  EXPECT_EQ(urls.urls().back(), "http://host/1");
  urls.AddRecentUrl("http://host/5");
  EXPECT_EQ(urls.urls().size(), 20u);
  EXPECT_EQ(urls.urls().front(), "http://host/5");
  // Case counts.
  urls.AddRecentUrl("HTTP://host/5");
  EXPECT_EQ(urls.urls()[1], "http://host/5");
  EXPECT_FALSE(urls.AddRecentUrl("http://host/" + std::string(300, 'x')));
  EXPECT_EQ(urls.urls().front(), "HTTP://host/5");

  base::SettingsFile settings;
  urls.Write(settings);
  RecentUrls again;
  again.Load(settings);
  EXPECT_EQ(again.urls(), urls.urls());
  // Cleared stays cleared.
  urls.ClearRecentUrls();
  urls.Write(settings);
  again.Load(settings);
  EXPECT_TRUE(again.urls().empty());
}

TEST(ControlRulesTest, VolumePicturesSkipStepScrollAndPopupKeys) {
  struct Level {
    int volume;
    VolumeLevel level;
  };
  for (const Level& row :
       {Level{0, VolumeLevel::kZero}, Level{1, VolumeLevel::kSmall}, Level{32, VolumeLevel::kSmall},
        Level{33, VolumeLevel::kBig}, Level{65, VolumeLevel::kBig}, Level{66, VolumeLevel::kFull},
        Level{100, VolumeLevel::kFull}})
    EXPECT_EQ(VolumeLevelOf(row.volume), row.level) << row.volume;

  EXPECT_EQ(ClampSkipStep(L"0"), 1);
  EXPECT_EQ(ClampSkipStep(L"99"), 60);
  EXPECT_EQ(ClampSkipStep(L""), 1);
  EXPECT_EQ(ClampSkipStep(L"12"), 12);
  EXPECT_EQ(ClampSkipStep(L"99999999999"), 60);

  // A fitting text stays put; a longer one moves left and comes back from the right edge.
  EXPECT_EQ(NextScrollOffset(0, 60, 100), 0);
  EXPECT_EQ(NextScrollOffset(0, 120, 100), -1);
  EXPECT_EQ(NextScrollOffset(-120, 120, 100), 100);

  // Up lowers and Down raises the volume, stopping at the ends.
  EXPECT_EQ(VolumeAfterKey(50, VK_UP, 100), 45);
  EXPECT_EQ(VolumeAfterKey(50, VK_DOWN, 100), 55);
  EXPECT_EQ(VolumeAfterKey(0, VK_UP, 100), 0);
  EXPECT_EQ(VolumeAfterKey(100, VK_DOWN, 100), 100);

  EXPECT_EQ(MenuItemSize(0).cy, 10);
  EXPECT_EQ(MenuItemSize(6).cy, 22);
  EXPECT_EQ(MenuItemSize(6).cx, 64);
}

bool ScreenSaverActive() {
  BOOL active = FALSE;
  SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
  return active != FALSE;
}

void SetScreenSaverActive(bool active) {
  SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, active, nullptr, 0);
}

TEST(ScreenSaverGuardTest, SwitchesOnlyAnActiveScreenSaverOffAndGivesBackWhatItTook) {
  const bool before = ScreenSaverActive();
  SetScreenSaverActive(true);
  ASSERT_TRUE(ScreenSaverActive());
  {
    ScreenSaverGuard guard;
    // A stop before anything played leaves the user's setting alone.
    guard.Restore();
    EXPECT_TRUE(ScreenSaverActive());
    guard.Suppress();
    EXPECT_FALSE(ScreenSaverActive());
    guard.Suppress();
    guard.Restore();
    EXPECT_TRUE(ScreenSaverActive());
    guard.Restore();
    EXPECT_TRUE(ScreenSaverActive());
    guard.Suppress();
  }
  // The guard's end gives the setting back too.
  EXPECT_TRUE(ScreenSaverActive());

  SetScreenSaverActive(false);
  {
    ScreenSaverGuard guard;
    guard.Suppress();
    EXPECT_FALSE(guard.suppressed());
    guard.Restore();
    EXPECT_FALSE(ScreenSaverActive());
  }
  SetScreenSaverActive(before);
}

}  // namespace
}  // namespace ovix::player

namespace ovix::player {
namespace {

// A hidden window that collects what the elements post to their parent.
class ElementParent {
 public:
  ElementParent()
      : window_(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr)) {}
  ~ElementParent() { DestroyWindow(window_); }
  HWND window() const { return window_; }

  // The messages of `kind` waiting, taken from the queue.
  int Take(UINT kind) {
    int count = 0;
    MSG message;
    while (PeekMessageW(&message, window_, kind, kind, PM_REMOVE)) ++count;
    return count;
  }

 private:
  HWND window_;
};

TEST(SkinElementTest, ASliderStaysInItsRangeAndPostsOnlyRealChanges) {
  ElementParent parent;
  SkinImage strip;  // No picture: the thumb is as wide as nothing, which the drag must survive.
  CSkinSlider slider;
  ASSERT_TRUE(slider.Create(parent.window(), 9, &strip));
  slider.SetMax(100);
  slider.SetWidth(110);
  slider.MoveTo(10, 0);
  parent.Take(WM_SKIN_CHANGED);

  slider.SetPos(slider.GetPos());
  EXPECT_EQ(parent.Take(WM_SKIN_CHANGED), 0);
  slider.SetPos(101);
  slider.SetPos(-1);
  EXPECT_EQ(parent.Take(WM_SKIN_CHANGED), 0);
  slider.SetPos(40);
  EXPECT_EQ(parent.Take(WM_SKIN_CHANGED), 1);

  // Dragged beyond either end: the maximum, then 0, and a click for each change.
  slider.OnMouseMove(POINT{20, 5});
  ASSERT_TRUE(slider.OnLButtonDown(POINT{500, 5}));
  EXPECT_EQ(slider.GetPos(), 100);
  slider.OnMouseMove(POINT{-500, 5});
  EXPECT_EQ(slider.GetPos(), 0);
  slider.OnMouseMove(POINT{-600, 5});
  EXPECT_EQ(parent.Take(WM_SKIN_CLICK), 2);
  // While dragged, the program's position does not move the thumb.
  slider.SetPos(50);
  EXPECT_EQ(slider.GetPos(), 0);
  slider.OnLButtonUp(POINT{0, 5});
  EXPECT_EQ(parent.Take(WM_SKIN_CLICK), 1);
  EXPECT_EQ(slider.state(), ElementState::kHover);
}

TEST(SkinElementTest, ADisabledButtonNeverHoversAndAListTakesThirtyTwo) {
  ElementParent parent;
  SkinImage none;  // An empty picture: the button is a single point at its place.
  CSkinButton button;
  ASSERT_TRUE(button.Create(parent.window(), 1, &none));
  button.SetEnabled(false);
  EXPECT_FALSE(button.OnMouseMove(POINT{0, 0}));
  EXPECT_EQ(button.state(), ElementState::kNormal);
  EXPECT_FALSE(button.OnLButtonDown(POINT{0, 0}));
  button.SetEnabled(true);
  EXPECT_TRUE(button.OnMouseMove(POINT{0, 0}));
  EXPECT_EQ(parent.Take(WM_SKIN_ENTER), 1);

  CSkinElementList list;
  std::vector<std::unique_ptr<CSkinButton>> buttons;
  for (int i = 0; i < CSkinElementList::kLimit + 1; ++i) {
    buttons.push_back(std::make_unique<CSkinButton>());
    buttons.back()->Create(parent.window(), 100 + i, &none);
    buttons.back()->MoveTo(1000, 1000);
    EXPECT_EQ(list.Add(buttons.back().get()), i < CSkinElementList::kLimit) << i;
  }
  // The one left out hears nothing of the mouse.
  buttons.back()->MoveTo(0, 0);
  EXPECT_FALSE(list.OnMouseMove(POINT{0, 0}));
  EXPECT_EQ(buttons.back()->state(), ElementState::kNormal);
}

// A parent that counts the changes its elements report, as they are dispatched.
class CountingParent {
 public:
  CountingParent() {
    const WNDCLASSW kind{.lpfnWndProc = Procedure,
                         .hInstance = GetModuleHandleW(nullptr),
                         .lpszClassName = L"OvixCountingParent"};
    RegisterClassW(&kind);
    window_ = CreateWindowExW(0, kind.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&changes_));
  }
  ~CountingParent() { DestroyWindow(window_); }
  HWND window() const { return window_; }
  int changes() const { return changes_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SKIN_CHANGED)
      ++*reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return DefWindowProcW(window, message, wparam, lparam);
  }

  HWND window_ = nullptr;
  int changes_ = 0;
};

TEST(SkinElementTest, AFadeButtonFadesInNineStepsEachWayAndOnlyWhenTurned) {
  EXPECT_EQ(NextFadeLevel(0, false), 0);
  EXPECT_EQ(NextFadeLevel(240, true), 255);
  EXPECT_EQ(NextFadeLevel(255, true), 255);
  EXPECT_EQ(NextFadeLevel(20, false), 0);

  CountingParent parent;
  SkinImage none;
  CSkinFadeButton button;
  ASSERT_TRUE(button.Create(parent.window(), 1, &none));
  // At rest it has nothing to step.
  test::PumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(parent.changes(), 0);
  // Its thread sleeps at the limit, so each turn has to wake it.
  ASSERT_TRUE(button.OnMouseMove(POINT{0, 0}));
  ASSERT_TRUE(test::WaitUntil([&] { return parent.changes() >= 9; }));
  button.OnMouseMove(POINT{100, 100});
  ASSERT_TRUE(test::WaitUntil([&] { return parent.changes() >= 18; }));
  test::PumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(parent.changes(), 18);
}

TEST(SkinElementTest, AScrollStepIsShownOnlyWhereTheTextIsInView) {
  struct Case {
    int offset, next, drawn_width, width;
    bool shows;
  };
  for (const Case& row : {Case{0, -1, 120, 100, true}, Case{-119, -120, 120, 100, true},
                          Case{-120, -121, 120, 100, false}, Case{-121, 100, 120, 100, false},
                          Case{100, 99, 120, 100, true}, Case{0, 0, 120, 100, false},
                          // Wide characters reach past the six pixels counted for each.
                          Case{-121, 100, 240, 100, true}})
    EXPECT_EQ(ScrollStepShows(row.offset, row.next, row.drawn_width, row.width), row.shows)
        << row.offset << " " << row.next << " " << row.drawn_width;
}

// The pixels of a picture, for comparing two ways of drawing it.
std::vector<DWORD> PixelsOf(HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{.bmiHeader = {.biSize = sizeof(BITMAPINFOHEADER),
                                .biWidth = width,
                                .biHeight = -height,
                                .biPlanes = 1,
                                .biBitCount = 32,
                                .biCompression = BI_RGB}};
  std::vector<DWORD> pixels(size_t(width) * height);
  GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  return pixels;
}

TEST(SkinElementTest, AScrollLabelSleepsUntilItsTextOverflowsAndItsWindowIsShown) {
  CountingParent parent;
  CSkinScrollLabel label;
  ASSERT_TRUE(label.Create(parent.window(), 1));
  label.MoveTo(4, 3);
  label.SetSize(60, 16);
  ASSERT_TRUE(label.SetText(L"正在播放: a title longer than its label"));

  // One step alone, over the window's picture, shows what a whole paint shows.
  constexpr int kWidth = 80, kHeight = 24;
  const ui::ClientDc screen(nullptr);
  const ui::UniqueBitmap picture(CreateCompatibleBitmap(screen, kWidth, kHeight));
  const ui::UniqueBitmap whole(CreateCompatibleBitmap(screen, kWidth, kHeight));
  const ui::UniqueBitmap alone(CreateCompatibleBitmap(screen, kWidth, kHeight));
  {
    const ui::BitmapDc background(picture.get()), whole_dc(whole.get()), alone_dc(alone.get());
    const ui::UniqueBrush brush(CreateSolidBrush(0x306090));
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(background, &all, brush.get());
    for (const HDC dc : {HDC(whole_dc), HDC(alone_dc)})
      BitBlt(dc, 0, 0, kWidth, kHeight, background, 0, 0, SRCCOPY);
    label.Draw(whole_dc);
    label.PaintAlone(alone_dc, background);
  }
  const auto whole_pixels = PixelsOf(screen, whole.get(), kWidth, kHeight);
  EXPECT_EQ(PixelsOf(screen, alone.get(), kWidth, kHeight), whole_pixels);
  EXPECT_NE(whole_pixels, PixelsOf(screen, picture.get(), kWidth, kHeight));

  // Hidden, its window hears of no step.
  test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(parent.changes(), 0);
  ShowWindow(parent.window(), SW_SHOWNOACTIVATE);
  label.OnParentShown();
  ASSERT_TRUE(test::WaitUntil([&] { return parent.changes() >= 3; }));
  // A text that fits stands still.
  ASSERT_TRUE(label.SetText(L"short"));
  test::PumpFor(std::chrono::milliseconds(100));
  const int settled = parent.changes();
  test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(parent.changes(), settled);
  // And a longer one moves again.
  ASSERT_TRUE(label.SetText(L"a title longer than its label, once more"));
  ASSERT_TRUE(test::WaitUntil([&] { return parent.changes() >= settled + 3; }));
}

}  // namespace
}  // namespace ovix::player
