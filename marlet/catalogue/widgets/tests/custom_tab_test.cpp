#include <windows.h>

#include <gtest/gtest.h>

#include "common/ui/geometry.h"
#include "marlet/catalogue/widgets/custom_tab_ctrl.h"
#include "marlet/catalogue/widgets/search_edit.h"
#include "tests/support/host_frame.h"
#include "tests/support/input.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::chrono_literals;

// Counts the strip's selection changes and the edit's clear messages.
class Frame : public ovix::test::HostFrame {
 public:
  Frame() : HostFrame(L"TestCustomTabFrame", ui::RectAt(150, 150, 320, 200)) {}
  int changes = 0;
  int cleared = 0;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_CUSTOMTAB_SELCHANGED) ++changes;
    if (message == WM_SEARCH_CLEARED) ++cleared;
    return DefaultProc(message, wparam, lparam);
  }
};

class CustomTabTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(edit_.Create(frame_.window()));
    edit_.SetOwnerWindow(frame_.window());
    MoveWindow(edit_.window(), 0, 175, 320, 19, TRUE);
    ASSERT_TRUE(strip_.Create(frame_.window()));
    MoveWindow(strip_.window(), 0, 0, 320, 170, TRUE);
    strip_.SetSearchEdit(&edit_);
    for (auto& page : pages_) {
      ASSERT_TRUE(page.Create({.name = L"TestCustomTabPage", .background = COLOR_WINDOW},
                              {.parent = strip_.window(), .style = WS_CHILD}));
    }
  }
  POINT ItemPoint(int index) const {
    return ui::ToScreen(strip_.window(), {6 + CCustomTabCtrl::kItemStep * index + 20, 10});
  }

  Frame frame_;
  CVrnSearchEditCtrl edit_{SearchMode::kVideo};
  CCustomTabCtrl strip_;
  ui::Window pages_[3];
};

TEST_F(CustomTabTest, TheFirstItemShowsAtOnceAndAClickMovedOffSelectsNothing) {
  strip_.AddItem(L"一", pages_[0].window(), false);
  strip_.AddItem(L"二", pages_[1].window(), false);
  EXPECT_TRUE(IsWindowVisible(pages_[0].window()));
  EXPECT_FALSE(IsWindowVisible(pages_[1].window()));
  EXPECT_EQ(ui::WindowRect(pages_[0].window()).top,
            ui::WindowRect(strip_.window()).top + CCustomTabCtrl::kBandHeight);

  test::MoveMouse(ItemPoint(1));
  test::PressButton();
  test::PumpFor(100ms);
  test::MoveMouse(ItemPoint(0));
  test::ReleaseButton();
  test::PumpFor(300ms);
  EXPECT_EQ(strip_.selected_index(), 0);
  EXPECT_EQ(frame_.changes, 0);

  test::Click(ItemPoint(1));
  ASSERT_TRUE(test::WaitUntil([&] { return strip_.selected_index() == 1; }));
  EXPECT_EQ(frame_.changes, 1);
  EXPECT_TRUE(IsWindowVisible(pages_[1].window()));
  EXPECT_FALSE(IsWindowVisible(pages_[0].window()));

  // Another window for the selected item takes the old one's place.
  strip_.SetItemWindow(1, pages_[2].window());
  EXPECT_TRUE(IsWindowVisible(pages_[2].window()));
  EXPECT_FALSE(IsWindowVisible(pages_[1].window()));
  EXPECT_EQ(ui::WindowRect(pages_[2].window()).top, ui::WindowRect(pages_[0].window()).top);
  strip_.SelectItem(7);
  EXPECT_EQ(frame_.changes, 2) << "told of any other index";
}

TEST_F(CustomTabTest, TheCaptionCutsALongKeywordAndItsBackLinkEmptiesTheEdit) {
  strip_.AddItem(L"影视点播", pages_[0].window(), true);
  strip_.SetSearchCaption(std::wstring(300, L'长'), 42, true);
  UpdateWindow(strip_.window());
  EXPECT_EQ(strip_.CaptionText(), L"搜索 \"" + std::wstring(127, L'长') + L"\", 共 42 项.");
  const RECT link = strip_.back_link();
  EXPECT_EQ(link.right, 320 - 5);
  EXPECT_EQ(strip_.HitTest({10, 10}), -1) << "the keyword is no link";
  EXPECT_EQ(strip_.HitTest({link.left + 2, 10}), 0);

  SetFocus(edit_.edit());
  SetWindowTextW(edit_.edit(), L"关键词");
  test::Click(ui::ToScreen(strip_.window(), {(link.left + link.right) / 2, 12}));
  ASSERT_TRUE(test::WaitUntil([&] { return edit_.text().empty(); }));
  EXPECT_EQ(frame_.cleared, 1);
  strip_.SetSearchCaption(L"", 0, false);
  EXPECT_EQ(strip_.CaptionText(), L"影视点播");
}

}  // namespace
}  // namespace ovix::marlet
