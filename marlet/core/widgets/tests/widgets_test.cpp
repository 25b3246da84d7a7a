/*
 * Drives the widgets in live windows with mouse and key input, under a host window that records
 * their notifications and clicks. Input takes its way through the message queue, so a test sends
 * it and then waits until the widget or the host's notes show the effect. The geometry of the info
 * tip and the fitting of text are checked by direct calls. Some tests also save screenshots.
 */
#include <gtest/gtest.h>
#include <olectl.h>

#include <thread>

#include "common/base/format.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "marlet/core/res/resource_ids.h"
#include "marlet/core/widgets/playlist_list_ctrl.h"
#include "marlet/core/widgets/skin_menu.h"
#include "marlet/core/widgets/skinned_button.h"
#include "marlet/core/widgets/text_fit.h"
#include "marlet/core/widgets/tips.h"
#include "tests/support/input.h"
#include "tests/support/pixels.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::chrono_literals;

// Holds the widgets as the panel does, and notes what they tell it.
class Host : public ui::Window {
 public:
  std::vector<std::pair<int, int>> notifications;  // code, row
  std::vector<int> clicks;

  // A popup without a border, so its client area is the full 400 by 300 pixels that the check box
  // test counts on.
  Host() {
    Create({.name = L"TestWidgetHost", .background = COLOR_WINDOW},
           {.bounds = ui::RectAt(100, 100, 400, 300), .style = WS_POPUP | WS_VISIBLE});
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const auto& [code, row] : notifications) codes.push_back(code);
    return codes;
  }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_NOTIFY) {
      // Each WM_NOTIFY is read as a ListNotify, so a child hosted here must send that struct.
      const auto* notify = reinterpret_cast<const ListNotify*>(lparam);
      notifications.emplace_back(static_cast<int>(notify->header.code), notify->row);
      return 0;
    }
    if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) clicks.push_back(LOWORD(wparam));
    // Hands WM_DRAWITEM back to the buttons, which draw themselves in answer to it.
    if (const auto result = ReflectNotification(message, wparam, lparam)) return *result;
    return DefaultProc(message, wparam, lparam);
  }
};

// Gives each test a list of 30 rows, where row i has the id i + 1, under a host of its own.
class ListTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(list_.Create(host_.window(), ui::RectAt(0, 0, 400, 250), 1005));
    for (int i = 0; i < 30; ++i) {
      list_.rows().Append({.text = base::Format(L"Row %d with a name", i), .item = {.id = i + 1}});
    }
    list_.Refresh();
    UpdateWindow(list_.window());
  }
  // The middle of a row's name, on the screen.
  POINT RowPoint(int row) const {
    return ui::ToScreen(list_.window(), {200, row * list_.row_height() + list_.row_height() / 2});
  }

  // Declared before the list, so the list is destroyed first, while its parent still exists.
  Host host_;
  CPlaylistListCtrl list_;
};

TEST_F(ListTest, PaintsStripesSelectionAndThePlayingRow) {
  list_.rows().at(3).item.failed = true;
  // Id 3 belongs to row 2, as ids run one ahead of rows; its look is left to the screenshot.
  list_.rows().set_playing_id(3);
  list_.SelectRow(1);
  list_.Invalidate();
  // Captures again until the colours appear, since the repaint may come later through the queue.
  ASSERT_TRUE(test::WaitUntil([&] {
    const test::Pixels pixels = test::Capture(list_.window());
    const int h = list_.row_height();
    return pixels.At(300, h / 2 - 3) == CPlaylistListCtrl::kStripe &&
           pixels.At(300, h + h / 2 - 3) == CPlaylistListCtrl::kSelected &&
           pixels.Count(CPlaylistListCtrl::kFailedText, ui::RectAt(0, 3 * h, 400, h)) > 0;
  }));
  test::SaveScreenshot(L"playlist_list");
}

TEST_F(ListTest, ClicksKeysAndDragsSelectAndNotify) {
  test::Click(RowPoint(2));
  // The exact comparison also fixes the order, the selection's change before the click.
  ASSERT_TRUE(test::WaitUntil([&] {
    return host_.Codes() == std::vector<int>{PLN_SELCHANGED, PLN_CLICK};
  }));
  test::HoldKey(VK_SHIFT);
  test::PressKeys({VK_DOWN});
  test::PressKeys({VK_DOWN});
  test::ReleaseKey(VK_SHIFT);
  ASSERT_TRUE(test::WaitUntil([&] {
    return list_.rows().SelectedRows() == std::vector<int>{2, 3, 4};
  }));

  // A press on a multiple selection keeps it until the release.
  host_.notifications.clear();
  test::Click(RowPoint(3));
  ASSERT_TRUE(test::WaitUntil([&] {
    return !host_.notifications.empty() && host_.notifications.back().first == PLN_CLICK;
  }));
  EXPECT_EQ(list_.rows().SelectedRows(), std::vector<int>{3});

  test::HoldKey(VK_CONTROL);
  // Control adds row 5 to row 3, and the second click takes row 3 out, which leaves 5.
  test::Click(RowPoint(5));
  test::Click(RowPoint(3));
  test::ReleaseKey(VK_CONTROL);
  ASSERT_TRUE(test::WaitUntil([&] { return list_.rows().SelectedRows() == std::vector<int>{5}; }));

  host_.notifications.clear();
  test::PressKeys({VK_DELETE});
  test::PressKeys({VK_RETURN});
  ASSERT_TRUE(test::WaitUntil([&] { return host_.Codes().size() >= 2; }));
  EXPECT_EQ(host_.Codes()[0], PLN_DELETE);

  host_.notifications.clear();
  POINT from = RowPoint(6);
  test::MoveMouse(from);
  test::PressButton();
  // Two pixels are too little to begin a drag; five, further down, are enough.
  test::MoveMouse({from.x, from.y + 2});
  // An absence cannot be waited for, so the queue gets a fixed time in which a drag would show.
  test::PumpFor(100ms);
  EXPECT_TRUE(std::none_of(host_.notifications.begin(), host_.notifications.end(),
                           [](const auto& n) { return n.first == PLN_BEGINDRAG; }));
  test::MoveMouse({from.x, from.y + 5});
  // EXPECT rather than ASSERT, as an early return would leave the mouse button down for the tests
  // after this.
  EXPECT_TRUE(test::WaitUntil([&] {
    return std::any_of(host_.notifications.begin(), host_.notifications.end(),
                       [](const auto& n) { return n.first == PLN_BEGINDRAG; });
  }));
  test::ReleaseButton();
  EXPECT_EQ(list_.drag_source_row(), 6);
}

TEST_F(ListTest, RightClickBelowTheRowsClearsTheSelectionAndTheWheelScrolls) {
  list_.rows().RemoveAll();
  for (int i = 0; i < 3; ++i) list_.rows().Append({.text = L"short", .item = {.id = i + 1}});
  list_.Refresh();
  list_.SelectRow(0);
  // With three rows left, the middle of row 8 is empty space, and the notification carries a row
  // of 3 or more.
  test::Click(RowPoint(8), test::Button::kRight);
  ASSERT_TRUE(test::WaitUntil(
      [&] { return host_.Codes().size() >= 2 && host_.Codes().back() == PLN_RCLICK; }));
  EXPECT_EQ(list_.rows().selected_count(), 0);
  EXPECT_GE(host_.notifications.back().second, 3);

  for (int i = 3; i < 60; ++i) list_.rows().Append({.text = L"more", .item = {.id = i + 1}});
  list_.Refresh();
  test::MoveMouse(RowPoint(1));
  test::TurnWheel(-1);
  EXPECT_TRUE(test::WaitUntil([&] { return list_.first_visible() == 3; }));
}

TEST(TipsTest, InfoTipsSizeAndPlaceThemselves) {
  // 150 and margins of 10 stay within 200; 400 / 190 is 2, and two lines of 15 on top of 25 make
  // 55.
  EXPECT_EQ(CInfoTip::SizeFor(150).cy, 25);
  EXPECT_EQ(CInfoTip::SizeFor(400).cy, 55);
  const SIZE screen{1280, 800};
  // 1263 + 200 passes 1280, so the tip goes left of the cursor: 1260 - 200 - 3 is 1057. Likewise
  // 794 + 25 passes 800, and 790 - 25 - 4 is 761.
  EXPECT_EQ(CInfoTip::PlaceFor({1260, 100}, {200, 25}, screen).x, 1057);
  EXPECT_EQ(CInfoTip::PlaceFor({100, 790}, {200, 25}, screen).y, 761);
  EXPECT_EQ(CInfoTip::PlaceFor({100, 100}, {200, 25}, screen).x, 103);
}

TEST(TipsTest, TextFitsByWholeCharacters) {
  const ui::ClientDc dc(nullptr);
  const ui::UniqueFont font = ui::MakeFont(ui::MessageFont());
  const ui::ScopedSelect selected(dc, font);
  const int six = ui::MeasureText(dc, L"abcdef").cx;
  // The width is exactly that of six characters, and an equal extent still fits.
  EXPECT_EQ(DrawTextFit(dc, L"abcdefghij", ui::RectAt(0, 0, six, 20)), 6u);
  EXPECT_EQ(DrawTextFit(dc, L"abc", ui::RectAt(0, 0, 500, 20)), 3u);
  EXPECT_EQ(DrawTextFit(dc, L"W", ui::RectAt(0, 0, 1, 20)), 0u);
  EXPECT_EQ(DrawTextFit(dc, L"", ui::RectAt(0, 0, 100, 20)), 0u);
  // A surrogate pair is one character.
  EXPECT_NE(DrawTextFit(dc, L"a\U0001F3B5b", ui::RectAt(0, 0, 500, 20)), 2u);
}

TEST(TipsTest, ATitleTipShowsOnlyWhatDoesNotFit) {
  Host host;
  CVrnPlayListTip tip;
  ASSERT_TRUE(tip.Create(host.window()));
  EXPECT_FALSE(tip.Show(ui::RectAt(200, 200, 300, 20), L"short", L""));
  ASSERT_TRUE(tip.Show(ui::RectAt(200, 200, 30, 20), L"a text much wider than its cell", L""));
  const RECT shown = ui::WindowRect(tip.window());
  EXPECT_EQ(shown.left, 196);
  EXPECT_TRUE(IsWindowVisible(tip.window()));
  tip.Hide();
  EXPECT_FALSE(IsWindowVisible(tip.window()));
}

TEST(ButtonTest, PressesDrawTheirFramesAndTellWhichPart) {
  Host host;
  CSkinnedButton add;
  ASSERT_TRUE(add.Create(host.window(), ui::RectAt(0, 270, 50, 19), L"添加", 1002));
  add.SetStrip(ui::LoadBitmapResource(IDB_SPLIT_BUTTON));
  CMenuButton mode;
  ASSERT_TRUE(mode.Create(host.window(), ui::RectAt(100, 270, 50, 19), L"", 1004));
  mode.SetStrip(ui::LoadBitmapResource(IDB_MODE_BUTTON));
  EXPECT_EQ(add.pressed_on_arrow(), -1);

  // The button is 50 wide with an arrow of 12, so the arrow starts at 38: x 45 falls on it, 20 on
  // the text.
  test::Click(ui::ToScreen(add.window(), {45, 9}));
  ASSERT_TRUE(test::WaitUntil([&] { return host.clicks.size() == 1; }));
  EXPECT_EQ(add.pressed_on_arrow(), 1);
  test::Click(ui::ToScreen(add.window(), {20, 9}));
  ASSERT_TRUE(test::WaitUntil([&] { return host.clicks.size() == 2; }));
  EXPECT_EQ(add.pressed_on_arrow(), 0);

  const POINT press = ui::ToScreen(add.window(), {45, 9});
  test::MoveMouse(press);
  test::PressButton();
  test::PumpFor(200ms);
  test::SaveScreenshot(L"playlist_buttons_pressed");
  // Ends the capture the pressed button holds, so that the mode button can see the mouse arrive.
  test::ReleaseButton();
  test::MoveMouse(ui::ToScreen(mode.window(), {25, 9}));
  test::PumpFor(200ms);
  test::SaveScreenshot(L"playlist_buttons_hover");
  EnableWindow(mode.window(), FALSE);
  test::PumpFor(100ms);
  const test::Pixels pixels = test::Capture(mode.window());
  EXPECT_GT(pixels.Count(kButtonTextColour), 0);
}

TEST(ButtonTest, TheCheckBoxTogglesWithoutTellingItsParent) {
  Host host;
  CVrnRadioButton box;
  ASSERT_TRUE(box.Create(host.window(), ui::RectAt(0, 0, 98, 20), L"包括子文件夹"));
  // Makes the box place itself, with its top 33 pixels above the host's lower edge.
  SendMessageW(box.window(), WM_SIZE, 0, 0);
  EXPECT_EQ(ui::WindowRect(box.window()).top, ui::ToScreen(host.window(), {0, 300 - 33}).y);
  test::Click(ui::ToScreen(box.window(), {6, 10}));
  ASSERT_TRUE(test::WaitUntil([&] { return box.checked(); }));
  test::Click(ui::ToScreen(box.window(), {6, 10}));
  ASSERT_TRUE(test::WaitUntil([&] { return !box.checked(); }));
  EXPECT_TRUE(host.clicks.empty());
}

TEST(MenuTest, ShowsItsItemsAndReturnsTheChosenCommand) {
  Host host;
  CSkinMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  AppendMenuW(menu.menu(), MF_STRING, 2025, L"播放选中文件(&P)");
  AppendMenuW(menu.menu(), MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu.menu(), MF_STRING | MF_GRAYED, 2028, L"下移选中文件(&D)");
  AppendMenuW(menu.menu(), MF_STRING | MF_CHECKED, 2127, L"顺序播放(&S)\tCtrl+S");
  // Keys go to the foreground window, so the host takes that place before the menu opens.
  SetForegroundWindow(host.window());
  PostMessageW(host.window(), WM_NULL, 0, 0);
  const POINT at = ui::ToScreen(host.window(), {20, 20});
  // The menu's own loop runs while it is open; the input waits in the queue for it.
  std::thread chooser([&] {
    Sleep(800);
    test::SaveScreenshot(L"playlist_menu");
    test::PressKeys({VK_DOWN});
    test::PressKeys({VK_RETURN});
  });
  // The call blocks while the menu is open, hence the thread, and answers the chosen id.
  const BOOL command = menu.TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, host.window());
  // A thread still joinable at its destruction would end the process.
  chooser.join();
  EXPECT_EQ(command, 2025);
  EXPECT_EQ(CSkinMenu::ItemWidth(60, 4), 136);
}

}  // namespace
}  // namespace ovix::marlet
