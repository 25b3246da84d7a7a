/*
 * Tests the tab control alone, with three plain windows as pages and a frame that stands in for
 * the channel list. Clicks and mouse moves go to screen points worked out from the control's own
 * tab rectangles, and the tests then read the active index, the hovered tab and the visibility of
 * the pages.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>

#include "common/ui/geometry.h"
#include "marlet/catalogue/page_tab_ctrl.h"
#include "tests/support/host_frame.h"
#include "tests/support/input.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

// Counts the tab changes it is told of and hands the notifications back, as the channel list does.
class Frame : public ovix::test::HostFrame {
 public:
  Frame() : HostFrame(L"TestTabFrame", ui::RectAt(150, 150, 300, 200)) {}
  int changes = 0;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    // Counting comes before the reflection, which may answer the message and return. The system
    // control sends TCN_SELCHANGE to its parent, so the tabs see it only when the frame passes it
    // back.
    if (message == WM_NOTIFY &&
        reinterpret_cast<const NMHDR*>(lparam)->code == static_cast<UINT>(TCN_SELCHANGE)) {
      ++changes;
    }
    if (const auto result = ReflectNotification(message, wparam, lparam)) return *result;
    return DefaultProc(message, wparam, lparam);
  }
};

class PageTabTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tabs_.Create(frame_.window(), ui::ClientRect(frame_.window()), 2031));
    for (auto& page : pages_) {
      page = std::make_unique<ui::Window>();
      ASSERT_TRUE(page->Create({.name = L"TestTabPage", .background = COLOR_WINDOW},
                               {.parent = tabs_.window(), .style = WS_CHILD}));
    }
    for (const wchar_t* text : {L"一", L"二", L"三"}) {
      // The count is read before the insertion, so it gives 0, 1 and 2 in turn and pairs each text
      // with the next page.
      tabs_.InsertPage(text, pages_[tabs_.page_count()]->window(), false);
    }
    UpdateWindow(tabs_.window());
  }
  POINT TabPoint(int tab) const {
    RECT rect{};
    SendMessageW(tabs_.window(), TCM_GETITEMRECT, tab, reinterpret_cast<LPARAM>(&rect));
    return ui::ToScreen(tabs_.window(), {(rect.left + rect.right) / 2, rect.top + 8});
  }
  bool Shown(int page) const { return IsWindowVisible(pages_[page]->window()); }

  Frame frame_;
  CVrnTabViewCtrl tabs_;
  // Declared after the tabs, so the page windows are destroyed before their parent.
  std::unique_ptr<ui::Window> pages_[3];
};

TEST_F(PageTabTest, ClicksSwitchPagesAndHoverTracksTheMouse) {
  // The first page shows by itself.
  EXPECT_EQ(tabs_.active(), 0);
  EXPECT_TRUE(Shown(0));
  EXPECT_EQ(ui::WindowRect(pages_[0]->window()).top - ui::WindowRect(tabs_.window()).top, 30);

  // A click on the current tab is no change, so the frame must hear nothing.
  test::Click(TabPoint(0));
  test::PumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(frame_.changes, 0);

  test::MoveMouse(TabPoint(1));
  ASSERT_TRUE(test::WaitUntil([&] { return tabs_.hover() == 1; }));
  test::Click(TabPoint(2));
  ASSERT_TRUE(test::WaitUntil([&] { return tabs_.active() == 2; }));
  EXPECT_EQ(frame_.changes, 1);
  EXPECT_TRUE(Shown(2));
  EXPECT_FALSE(Shown(0));
  // The mouse first moves off the tabs within the frame and then off the frame, and the hover must
  // end at -1.
  test::MoveMouse(ui::ToScreen(frame_.window(), {150, 150}));
  test::MoveMouse({5, 5});
  ASSERT_TRUE(test::WaitUntil([&] { return tabs_.hover() == -1; }));
}

TEST_F(PageTabTest, RemovingTheActivePageShowsItsNeighbour) {
  // With three pages, 3 is one past the last index; nothing is removed.
  EXPECT_EQ(tabs_.RemovePage(3), nullptr);

  tabs_.ShowPage(2);
  // Removing the last page leaves no follower, so the one before it, index 1, becomes active.
  EXPECT_EQ(tabs_.RemovePage(2), pages_[2]->window());
  EXPECT_EQ(tabs_.active(), 1);
  EXPECT_TRUE(Shown(1));
  EXPECT_TRUE(IsWindow(pages_[2]->window()));

  tabs_.ShowPage(0);
  // Here the follower moves up: index 0 stays active but now names the second window.
  tabs_.RemovePage(0);
  EXPECT_EQ(tabs_.active(), 0);
  EXPECT_EQ(tabs_.page(0), pages_[1]->window());
  EXPECT_TRUE(Shown(1));
  EXPECT_EQ(SendMessageW(tabs_.window(), TCM_GETITEMCOUNT, 0, 0), 1);

  tabs_.RemovePage(0);
  EXPECT_EQ(tabs_.active(), -1);
  EXPECT_EQ(tabs_.page_count(), 0);
}

}  // namespace
}  // namespace ovix::marlet
