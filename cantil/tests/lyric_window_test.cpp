#include <gtest/gtest.h>

#include <vector>

#include "cantil/lyric_layout.h"
#include "common/com/bstr.h"
#include "common/com/connection_point.h"
#include "common/com/create.h"
#include "common/com/variant.h"
#include "common/interfaces/cantil.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "common/ui/window.h"
#include "tests/support/files.h"
#include "tests/support/input.h"
#include "tests/support/pixels.h"
#include "tests/support/wait.h"

namespace ovix::cantil {
namespace {

constexpr COLORREF kBackground = RGB(0, 0, 0);
constexpr COLORREF kText = RGB(0x64, 0x64, 0xC8);
constexpr COLORREF kHighlight = RGB(0xFF, 0x20, 0x20);
constexpr COLORREF kSeparator = RGB(0x20, 0xFF, 0x20);
// The window's font is 14 pixels high by its `lfHeight`, so with this row space every step is 19.
constexpr int kFontHeight = 14;
constexpr int kRowSpace = 5;
constexpr int kStep = kFontHeight + kRowSpace;
constexpr RECT kClient = {0, 0, 400, 300};
constexpr int kMiddle = 150;

constexpr const wchar_t* kLyric =
    L"[00:10.00]第一行 first row\r\n[00:14]second row\r\n[00:20]third & row\r\n"
    L"[00:30]fourth gypsy row\r\n[00:40]fifth row\r\n[00:50]sixth row";

// Stands in for the player's video window: it hears the drag's seek.
class Parent : public ui::Window {
 public:
  Parent() {
    Create({L"TestLyricParent"},
           {.bounds = ui::RectAt(40, 40, 400, 300), .style = WS_POPUP | WS_VISIBLE});
  }

  std::vector<WPARAM> seeks;
  int mouse_downs = 0;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_LYRIC_SEEK) seeks.push_back(wparam);
    if (message == WM_LBUTTONDOWN) ++mouse_downs;
    return DefaultProc(message, wparam, lparam);
  }
};

// The rows of pixels from `top`, across the window.
RECT Rows(int top, int height) {
  return {0, top, ui::Width(kClient), top + height};
}

class LyricWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lyric_);
    ULONG handle = 0;
    ASSERT_EQ(lyric_->GetWindowHandle(&handle), S_OK);
    window_ = static_cast<HWND>(ULongToHandle(handle));
    ASSERT_TRUE(IsWindow(window_));
    SetParent(window_, parent_.window());
    SetWindowPos(window_, nullptr, 0, 0, ui::Width(kClient), ui::Height(kClient),
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    for (const auto& [name, colour] : {std::pair{L"BkColor", kBackground},
                                       {L"FtColor", kText},
                                       {L"HiColor", kHighlight},
                                       {L"SpColor", kSeparator}}) {
      ASSERT_EQ(Set(name, com::Variant::Integer(VT_UI4, colour)), S_OK);
    }
    ASSERT_EQ(Set(L"RowSpace", com::Variant::Integer(VT_UI4, kRowSpace)), S_OK);
  }

  HRESULT Set(const wchar_t* name, const com::Variant& value) {
    return lyric_->SetLyricProperty(com::Bstr(name).get(), value.get());
  }

  HRESULT SetTime(int ms) {
    VARIANT time{};
    time.vt = VT_INT;
    time.intVal = ms;
    return lyric_->SetLyricProperty(com::Bstr(L"CurrentTime").get(), time);
  }

  // Waits until `colour` shows in the `height` rows of pixels from `top`, and nowhere else.
  bool ShowsOnlyInBand(COLORREF colour, int top, int height = kFontHeight) const {
    return test::WaitUntil([&] {
      const test::Pixels pixels = test::Capture(window_);
      const int inside = pixels.Count(colour, Rows(top, height));
      return inside > 20 && pixels.Count(colour) == inside;
    });
  }

  // Waits until the row at `top` shows `colour`, and nothing is highlighted.
  bool ShowsInRow(COLORREF colour, int top) const {
    return test::WaitUntil([&] {
      const test::Pixels pixels = test::Capture(window_);
      return pixels.Count(colour, Rows(top, kFontHeight)) > 20 && pixels.Count(kHighlight) == 0;
    });
  }

  Parent parent_;
  const com::Ptr<IVrnLyricWnd> lyric_ = com::CreateInstance<IVrnLyricWnd>(CLSID_VrnLyricWnd);
  HWND window_ = nullptr;
};

TEST_F(LyricWindowTest, HighlightsTheBandOfTheRowInForceAtTheTimeSet) {
  ASSERT_EQ(Set(L"lyric", com::Variant::Text(kLyric)), S_OK);
  ASSERT_EQ(lyric_->Pause(), S_OK);

  // Entries at 10000 and 14000 ms: at 12000 the block has scrolled (0 + 2000) * 19 / 4000 = 9
  // pixels, so the first band runs from 141 to 160, and its top 14 rows are in the highlight
  // colour. The rows follow one step apart in the text colour: the sixth at 141 + 5 * 19 = 236,
  // with nothing below its step.
  ASSERT_EQ(SetTime(12000), S_OK);
  EXPECT_TRUE(ShowsOnlyInBand(kHighlight, 141));
  const test::Pixels first = test::Capture(window_);
  EXPECT_GT(first.Count(kText, Rows(160, kFontHeight)), 20);
  EXPECT_GT(first.Count(kText, Rows(236, kFontHeight)), 20);
  EXPECT_EQ(first.Count(kText, Rows(236 + kStep, ui::Height(kClient))), 0);
  test::SaveScreenshot(L"lyric_playing");

  // 300 ms into the fourth entry (30000 to 40000 ms) the scroll is (3 * 10000 + 300) * 19 / 10000
  // = 57, and its band, three steps down, starts at the middle line in a colour 60 % of the way
  // to the highlight. The rows are drawn on the same step: the row's own text is covered by its
  // band and shows nowhere below it, and the next row starts right after the band. The row is in
  // the band's colour whole: its descenders, below the band's first 14 rows of pixels, too.
  ASSERT_EQ(SetTime(30300), S_OK);
  const COLORREF fading = HighlightColor(kText, kHighlight, 300);
  EXPECT_TRUE(ShowsOnlyInBand(fading, kMiddle, kStep));
  const test::Pixels fourth = test::Capture(window_);
  EXPECT_GT(fourth.Count(fading, Rows(kMiddle + kFontHeight, kRowSpace)), 0);
  EXPECT_EQ(fourth.Count(kHighlight), 0);
  EXPECT_EQ(fourth.Count(kText, Rows(kMiddle, kStep)), 0);
  EXPECT_GT(fourth.Count(kText, Rows(kMiddle + kStep, kFontHeight)), 20);
  test::SaveScreenshot(L"lyric_fourth_row");

  // A paused clock stays where it was set.
  test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(ShowsOnlyInBand(fading, kMiddle, kStep));
}

TEST_F(LyricWindowTest, ARealDragSendsTheTimeAtTheMiddleLine) {
  ASSERT_EQ(Set(L"LYRIC", com::Variant::Text(L"[00:10]first row\n[00:14]second row")), S_OK);
  ASSERT_EQ(Set(L"ShowSeparator", com::Variant::Integer(VT_BOOL, 1)), S_OK);
  ASSERT_EQ(lyric_->Pause(), S_OK);
  // At its own time a row has only begun to fade in.
  ASSERT_EQ(SetTime(10000), S_OK);
  ASSERT_TRUE(ShowsInRow(kText, kMiddle));
  // ShowSeparator takes VARIANT_TRUE only, so 1 leaves it off.
  EXPECT_EQ(test::Capture(window_).Count(kSeparator), 0);

  // From 12000 ms (a scroll of 9) up by 5 pixels, the middle line is 14 pixels into the first
  // step: 10000 + 4000 * 14 / 19, rounded. While dragging, the separator crosses the window at
  // 150 + 5 / 2 - 14 / 2 = 145 whatever the setting says.
  ASSERT_EQ(SetTime(12000), S_OK);
  const POINT from = ui::ToScreen(window_, {200, 100});
  test::MoveMouse(from);
  test::PressButton();
  for (const int step : {1, 2, 5}) {
    test::PumpFor(std::chrono::milliseconds(30));
    test::MoveMouse({from.x, from.y - step});
  }
  EXPECT_TRUE(test::WaitUntil([&] {
    const test::Pixels pixels = test::Capture(window_);
    return pixels.Count(kSeparator, Rows(145, 1)) == 400 && pixels.Count(kSeparator) == 400;
  }));
  test::SaveScreenshot(L"lyric_dragging");
  test::ReleaseButton();
  ASSERT_TRUE(test::WaitUntil([&] { return !parent_.seeks.empty(); }));
  EXPECT_EQ(parent_.seeks, std::vector<WPARAM>{12947});
  EXPECT_EQ(parent_.mouse_downs, 1);
  // The window moved its own clock there too.
  test::PumpFor(std::chrono::milliseconds(200));
  const test::Pixels dropped = test::Capture(window_);
  ASSERT_EQ(SetTime(12947), S_OK);
  test::PumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(test::Capture(window_), dropped);

  // Each drag starts from 12000 ms. Up by 10 the second row reaches the middle; up by 28 the
  // middle line is 18 pixels into the last row's step, which stands for its 20 seconds:
  // 14000 + 20000 * 18 / 19, rounded. Further up it stays at the last row's last pixel.
  struct DragCase {
    int up;
    WPARAM target;
  };
  for (const DragCase& drag : {DragCase{10, 14000}, {28, 32947}, {600, 32947}}) {
    ASSERT_EQ(SetTime(12000), S_OK);
    const size_t seeks = parent_.seeks.size();
    test::Drag(from, {from.x, from.y - drag.up});
    ASSERT_TRUE(test::WaitUntil([&] { return parent_.seeks.size() == seeks + 1; })) << drag.up;
    EXPECT_EQ(parent_.seeks.back(), drag.target) << drag.up;
  }

  // A press and release without moving, or a drag while drawing is off, chooses nothing.
  test::Click(from);
  ASSERT_EQ(lyric_->EnableDrawLyric(TRUE), S_OK);
  test::Drag(from, {from.x, from.y + kStep});
  test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(parent_.seeks.size(), 4u);
}

TEST_F(LyricWindowTest, ThePropertiesCheckTheirTypes) {
  EXPECT_EQ(Set(L"BkColor", com::Variant::Integer(VT_I4, 0xFFFFFF)), E_FAIL);
  EXPECT_EQ(Set(L"CurrentTime", com::Variant::Integer(VT_I4, 5)), E_FAIL);
  EXPECT_EQ(Set(L"Lyric", com::Variant::Integer(VT_UI4, 5)), E_FAIL);
  EXPECT_EQ(Set(L"NoSuchName", com::Variant::Integer(VT_I4, 5)), S_OK);
  EXPECT_EQ(Set(L"Duraion", com::Variant::Integer(VT_R8, 5)), S_OK);
  EXPECT_EQ(lyric_->SetLyricProperty(nullptr, com::Variant().get()), S_OK);

  // Without a lyric the window shows its picture on the background colour.
  ASSERT_TRUE(test::WaitUntil([&] {
    const test::Pixels pixels = test::Capture(window_);
    return pixels.At(2, 2) == kBackground && pixels.Count(kBackground) < 400 * 300 - 5000;
  }));
  test::SaveScreenshot(L"lyric_none");

  // Smaller than the picture: shrunk to the window's height, at its own width.
  SetWindowPos(window_, nullptr, 0, 0, 300, 99, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_TRUE(test::WaitUntil([&] {
    const test::Pixels pixels = test::Capture(window_);
    return pixels.width() == 300 && pixels.Count(kBackground, {0, 0, 17, 99}) == 17 * 99 &&
           pixels.Count(kBackground, {17, 0, 282, 99}) < 265 * 99 - 1000;
  }));
  test::SaveScreenshot(L"lyric_none_small");
  const com::Ptr<IConnectionPointContainer> container = lyric_.As<IConnectionPointContainer>();
  ASSERT_TRUE(container);
  com::Ptr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(DIID__IVrnLyricWndEvents, point.put()), S_OK);
}

TEST_F(LyricWindowTest, LoadsAUtf16FileAndClearsForAMissingOne) {
  const test::TemporaryFolder folder;
  const std::wstring path = folder / L"歌词.lrc";
  std::string bytes;
  for (const char16_t unit : std::u16string(u"\xFEFF[00:01]首行 first row\r\n")) {
    bytes += static_cast<char>(unit);
    bytes += static_cast<char>(unit >> 8);
  }
  test::WriteWholeFile(path, bytes);
  ASSERT_EQ(Set(L"Lyric_Path", com::Variant::Text(path)), S_OK);
  ASSERT_EQ(lyric_->Pause(), S_OK);
  ASSERT_EQ(SetTime(1500), S_OK);
  EXPECT_TRUE(ShowsOnlyInBand(kHighlight, kMiddle));

  // The picture comes back at once, without a tick of the clock.
  ASSERT_EQ(Set(L"lyric_path", com::Variant::Text(folder / L"missing.lrc")), S_OK);
  EXPECT_TRUE(test::WaitUntil([&] { return test::Capture(window_).Count(kHighlight) == 0; }));
}

TEST_F(LyricWindowTest, TheClockRunsAndStopsAfterTheLastEntry) {
  ASSERT_EQ(Set(L"Lyric", com::Variant::Text(L"[00:01]one row\n[00:02]two rows")), S_OK);
  ASSERT_EQ(SetTime(21900), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return test::Capture(window_).Count(kHighlight) > 20; }));

  // 20 seconds after the last entry the clock stops and rewinds to before the first.
  ASSERT_EQ(lyric_->Play(), S_OK);
  EXPECT_TRUE(ShowsInRow(kText, kMiddle));
  EXPECT_EQ(test::Capture(window_).Count(kHighlight), 0);

  // A time set while stopped is where the next start begins.
  ASSERT_EQ(SetTime(1200), S_OK);
  ASSERT_EQ(lyric_->Play(), S_OK);
  EXPECT_TRUE(test::WaitUntil([&] { return test::Capture(window_).Count(kHighlight) > 20; }));

  // TRUE switches drawing off: the picture stands still.
  ASSERT_EQ(lyric_->EnableDrawLyric(TRUE), S_OK);
  test::PumpFor(std::chrono::milliseconds(200));
  const test::Pixels still = test::Capture(window_);
  test::PumpFor(std::chrono::milliseconds(600));
  EXPECT_EQ(test::Capture(window_), still);
  ASSERT_EQ(lyric_->EnableDrawLyric(-1), S_OK);
  EXPECT_TRUE(test::WaitUntil([&] { return !(test::Capture(window_) == still); }));

  // A time set past the end ends the lyric at once, as the clock's own end does, though no tick
  // comes while paused.
  ASSERT_EQ(lyric_->Pause(), S_OK);
  ASSERT_EQ(SetTime(30000), S_OK);
  EXPECT_TRUE(ShowsInRow(kText, kMiddle));
}

}  // namespace
}  // namespace ovix::cantil
