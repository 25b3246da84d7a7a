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
constexpr int kRowSpace = 6;
constexpr RECT kClient = {0, 0, 400, 300};
constexpr int kMiddle = 150;

constexpr const wchar_t* kLyric =
    L"[00:10.00]第一行 first row\r\n[00:14]second row\r\n[00:20]third & row\r\n"
    L"[00:30]fourth row\r\n[00:40]fifth row\r\n[00:50]sixth row";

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

// The cell height of the window's font: rows are this tall, and one pitch is this and the space.
int RowHeight() {
  LOGFONTW description{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
  description.lfHeight = -14;
  const ui::UniqueFont font = ui::MakeFont(description);
  const ui::ClientDc screen(nullptr);
  const ui::ScopedSelect selection(screen, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  return metrics.tmHeight;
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

  // The top of entry `line`'s row in the picture.
  int RowTop(uint32_t line, int64_t scroll) const {
    return static_cast<int>(kMiddle - scroll + (line - 1) * pitch_);
  }

  // Waits until the window shows `colour` inside the row at `top` and nowhere else.
  bool ShowsOnlyInRow(COLORREF colour, int top) const {
    return test::WaitUntil([&] {
      const test::Pixels pixels = test::Capture(window_);
      const RECT row = {0, top, ui::Width(kClient), top + row_height_};
      const int inside = pixels.Count(colour, row);
      return inside > 20 && pixels.Count(colour) == inside;
    });
  }

  // Waits until the row at `top` shows `colour`, and nothing is highlighted.
  bool ShowsInRow(COLORREF colour, int top) const {
    return test::WaitUntil([&] {
      const test::Pixels pixels = test::Capture(window_);
      return pixels.Count(colour, {0, top, ui::Width(kClient), top + row_height_}) > 20 &&
             pixels.Count(kHighlight) == 0;
    });
  }

  const int row_height_ = RowHeight();
  const int pitch_ = row_height_ + kRowSpace;
  Parent parent_;
  const com::Ptr<IVrnLyricWnd> lyric_ = com::CreateInstance<IVrnLyricWnd>(CLSID_VrnLyricWnd);
  HWND window_ = nullptr;
};

TEST_F(LyricWindowTest, HighlightsTheRowInForceAtTheTimeSet) {
  ASSERT_EQ(Set(L"lyric", com::Variant::Text(kLyric)), S_OK);
  ASSERT_EQ(lyric_->Pause(), S_OK);

  // 2000 ms into a 4000 ms entry the block has moved up half a pitch.
  ASSERT_EQ(SetTime(12000), S_OK);
  EXPECT_TRUE(ShowsOnlyInRow(kHighlight, RowTop(1, pitch_ / 2)));
  test::SaveScreenshot(L"lyric_playing");

  // 300 ms into the fourth entry its row is 60 % of the way to the highlight colour. The
  // entries further down stay drawn on the same pitch, so the band covers its own row.
  ASSERT_EQ(SetTime(30300), S_OK);
  const int64_t scroll = PlaybackAt(
                             [] {
                               LyricStore store;
                               store.Parse(kLyric);
                               return store;
                             }(),
                             30300, pitch_)
                             .scroll;
  EXPECT_TRUE(ShowsOnlyInRow(HighlightColor(kText, kHighlight, 300), RowTop(4, scroll)));
  EXPECT_EQ(test::Capture(window_).Count(kHighlight), 0);

  // A paused clock stays where it was set.
  test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(ShowsOnlyInRow(HighlightColor(kText, kHighlight, 300), RowTop(4, scroll)));
}

TEST_F(LyricWindowTest, ARealDragSendsTheTimeAtTheMiddleLine) {
  ASSERT_EQ(Set(L"LYRIC", com::Variant::Text(kLyric)), S_OK);
  ASSERT_EQ(Set(L"ShowSeparator", com::Variant::Integer(VT_BOOL, 1)), S_OK);
  ASSERT_EQ(lyric_->Pause(), S_OK);
  // At its own time a row has only begun to fade in.
  ASSERT_EQ(SetTime(10000), S_OK);
  ASSERT_TRUE(ShowsInRow(kText, RowTop(1, 0)));
  // ShowSeparator takes VARIANT_TRUE only, so 1 leaves it off.
  EXPECT_EQ(test::Capture(window_).Count(kSeparator), 0);

  // Up by two pitches puts the third entry at the middle line. While dragging, the separator
  // marks the middle line whatever the setting says.
  const POINT from = ui::ToScreen(window_, {200, 100});
  test::MoveMouse(from);
  test::PressButton();
  for (const int step : {1, 2}) {
    test::PumpFor(std::chrono::milliseconds(30));
    test::MoveMouse({from.x, from.y - step * pitch_});
  }
  EXPECT_TRUE(test::WaitUntil([&] { return test::Capture(window_).Count(kSeparator) >= 400; }));
  test::SaveScreenshot(L"lyric_dragging");
  test::ReleaseButton();
  ASSERT_TRUE(test::WaitUntil([&] { return !parent_.seeks.empty(); }));
  EXPECT_EQ(parent_.seeks, std::vector<WPARAM>{20000});
  EXPECT_EQ(parent_.mouse_downs, 1);
  // The window moved its own clock there too.
  test::PumpFor(std::chrono::milliseconds(200));
  const test::Pixels dropped = test::Capture(window_);
  ASSERT_EQ(SetTime(20000), S_OK);
  test::PumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(test::Capture(window_), dropped);

  // Far beyond the last row, the drag stops at the last entry.
  test::Drag(from, {from.x, from.y - 60 * pitch_});
  ASSERT_TRUE(test::WaitUntil([&] { return parent_.seeks.size() == 2; }));
  EXPECT_EQ(parent_.seeks[1], 50000u);

  // A press and release without moving, or a drag while drawing is off, chooses nothing.
  test::Click(from);
  ASSERT_EQ(lyric_->EnableDrawLyric(TRUE), S_OK);
  test::Drag(from, {from.x, from.y + pitch_});
  test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(parent_.seeks.size(), 2u);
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
  EXPECT_TRUE(ShowsOnlyInRow(kHighlight, RowTop(1, 0)));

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
  EXPECT_TRUE(ShowsInRow(kText, RowTop(1, 0)));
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
}

}  // namespace
}  // namespace ovix::cantil
