/*
 * Exercises the channel list at three levels: plain helper functions with literal inputs, a list
 * opened on each stored tab, and a live list driven by mouse input inside a host frame. The window
 * tests act and then pump messages until a state holds, because the balloon, its fade and the tab
 * switches come about while messages run. Settings files live in a temporary folder per list, so a
 * tab position stored by one cannot reach another.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "common/base/format.h"
#include "common/base/text.h"
#include "common/ui/geometry.h"
#include "marlet/catalogue/channel_list_ctrl.h"
#include "tests/support/files.h"
#include "tests/support/host_frame.h"
#include "tests/support/input.h"
#include "tests/support/pixels.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::chrono_literals;

// The expectations fit one rule: more than three characters must follow the program path. `" ab`
// is four and counts, while ` ab` after an unquoted path is three and does not; a line without the
// path is measured whole, so `Ovix` passes and `abc` fails.
TEST(ChannelListRulesTest, StartArgumentsAndStoredTabs) {
  constexpr std::wstring_view kProgram = L"C:\\Program Files\\Ovix\\Ovix.exe";
  const struct {
    std::wstring_view line;
    bool arguments;
  } cases[] = {
      {L"\"C:\\Program Files\\Ovix\\Ovix.exe\"", false},
      {L"\"C:\\Program Files\\Ovix\\Ovix.exe\"  ", false},
      // The quote that closes the path counts, so two characters are arguments.
      {L"\"C:\\Program Files\\Ovix\\Ovix.exe\" ab", true},
      {L"\"c:\\program files\\ovix\\OVIX.EXE\" a.avi", true},
      {L"C:\\Program Files\\Ovix\\Ovix.exe ab", false},
      {L"C:\\Program Files\\Ovix\\Ovix.exe abc", true},
      {L"C:\\Program Files\\Ovix\\Ovix.exe", false},
      // Started by another name, the whole line counts.
      {L"Ovix", true},
      {L"abc", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasStartArguments(c.line, kProgram), c.arguments) << testing::PrintToString(c.line);
  }
  // 2 is the last valid position; the values just outside the range, 3 and -1, both fall back to
  // tab 0.
  EXPECT_EQ(StoredTab(2), 2);
  EXPECT_EQ(StoredTab(3), 0);
  EXPECT_EQ(StoredTab(-1), 0);
  // The tab ends at 27 and the default strip gap is 3, so pages start at 30 and run to the
  // client's bottom.
  const RECT top = PageArea({0, 0, 300, 400}, {2, 0, 60, 27}, 1, 0);
  EXPECT_EQ(top.top, 30);
  EXPECT_EQ(top.bottom, 400);
  // With the tabs at the bottom the same 27 + 3 pixels come off the other end: 400 - 30 = 370.
  const RECT bottom = PageArea({0, 0, 300, 400}, {2, 0, 60, 27}, 1, TCS_BOTTOM);
  EXPECT_EQ(bottom.top, 0);
  EXPECT_EQ(bottom.bottom, 370);
}

TEST(ChannelListRulesTest, ItemsReachTheHostAsBoundedNarrowTexts) {
  const CatalogueItem radio{.name = L"电台", .url = L"mms://radio", .media_from = 6, .play = true};
  const ChannelItemTexts texts = ToChannelItem(radio, base::kCodePageGbk);
  // An item without a content id still gets the leading dash, so the fields keep their places in
  // the text.
  EXPECT_EQ(texts.prop, "-0-6");
  EXPECT_EQ(texts.play, "true");
  EXPECT_EQ(texts.singer, "");
  EXPECT_EQ(texts.name, base::ToNarrow(L"电台", base::kCodePageGbk));

  // Both texts are longer than their limits: the address has 7 + 3000 = 3007 characters and is cut
  // to 2083, and the 200 digits of the id alone overrun the 127 left for `prop`.
  const CatalogueItem film{.url = L"http://" + std::wstring(3000, L'u'),
                           .content_id = std::wstring(200, L'9'),
                           .media_from = 1};
  const ChannelItemTexts cut = ToChannelItem(film, base::kCodePageGbk);
  EXPECT_EQ(cut.url.size(), 2083u);
  EXPECT_EQ(cut.prop.size(), 127u);
  EXPECT_EQ(cut.play, "false");
}

// A channel list opened on each tab by its stored position: the pages sit below the strip.
TEST(ChannelListStartTest, EveryPageStartsBelowTheTabStripWhateverTabOpens) {
  for (const int tab : {kVideoTab, kMusicTab, kPlaylistTab}) {
    SCOPED_TRACE(tab);
    const test::TemporaryFolder folder;
    base::SettingsStore stored;
    stored.SetString(kPlaylistSection, L"TabPosition1", std::to_wstring(tab));
    // The file has to be on disk before Create, which is given its path and picks the opening tab
    // from it.
    ASSERT_TRUE(stored.Save(folder / L"playlist.cfg"));
    ovix::test::HostFrame frame{L"TestChannelStartFrame", ui::RectAt(200, 200, 320, 420)};
    CChannelListCtrl channels;
    ASSERT_TRUE(channels.Create(frame.window(), folder / L"playlist.cfg"));
    SetWindowPos(channels.window(), nullptr, 0, 0, 320, 420, SWP_NOZORDER);
    UpdateWindow(channels.window());
    ASSERT_EQ(channels.tab_view().active(), tab);
    // Hidden pages are measured as well as the active one, so a page placed only when first shown
    // would fail here.
    for (int page = 0; page < channels.tab_view().page_count(); ++page) {
      RECT area = ui::WindowRect(channels.tab_view().page(page));
      // Two points make up the rectangle, so one call turns both corners from screen to tab view
      // coordinates.
      MapWindowPoints(nullptr, channels.tab_view().window(), reinterpret_cast<POINT*>(&area), 2);
      EXPECT_EQ(area.top, 30) << "page " << page;
      EXPECT_EQ(area.bottom, 420) << "page " << page;
    }
    test::PumpFor(300ms);
    test::SaveScreenshot(base::Format(L"channel_list_opened_on_tab_%d", tab));
  }
}

class ChannelListTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(channels_.Create(frame_.window(), folder_ / L"playlist.cfg"));
    SetWindowPos(channels_.window(), nullptr, 0, 0, 320, 420, SWP_NOZORDER);
    UpdateWindow(channels_.window());
  }
  // The centre of a tab in screen coordinates, 8 pixels below its top. That is deeper than the 5
  // pixels by which SkinnedItemRect lowers a tab, so the point lies on the painted tab too.
  POINT TabPoint(int tab) {
    RECT rect{};
    SendMessageW(channels_.tab_view().window(), TCM_GETITEMRECT, tab,
                 reinterpret_cast<LPARAM>(&rect));
    return ui::ToScreen(channels_.tab_view().window(),
                        {(rect.left + rect.right) / 2, rect.top + 8});
  }
  bool BalloonShown() { return IsWindowVisible(channels_.balloon().window()); }

  const test::TemporaryFolder folder_;
  ovix::test::HostFrame frame_{L"TestChannelFrame", ui::RectAt(200, 200, 320, 420)};
  // Declared last and so destroyed first, while its parent frame and the settings folder still
  // exist.
  CChannelListCtrl channels_;
};

TEST_F(ChannelListTest, AnAddedItemRaisesTheBalloonUntilItIsTurnedOff) {
  EXPECT_EQ(channels_.tab_view().active(), kVideoTab);
  channels_.playlist_panel().playlist().AddItem(L"C:\\media\\a.avi", L"");
  ASSERT_TRUE(test::WaitUntil([&] { return BalloonShown(); }));
  test::PumpFor(300ms);
  test::SaveScreenshot(L"channel_list_balloon");
  const RECT balloon = ui::WindowRect(channels_.balloon().window());
  EXPECT_EQ(ui::Width(balloon), 160);
  // The balloon stands on the tab strip: its bottom edge is at y 5 of the tab view.
  EXPECT_EQ(balloon.bottom, ui::ToScreen(channels_.tab_view().window(), {0, 5}).y);

  // The mouse over it stops a fade; once it has gone, the balloon stays two seconds more.
  ASSERT_TRUE(test::WaitUntil([&] { return channels_.balloon().alpha() < 255; }));
  test::MoveMouse({balloon.left + 80, balloon.top + 20});
  ASSERT_TRUE(test::WaitUntil([&] { return channels_.balloon().alpha() == 255; }));
  // The wait outlasts the two seconds the balloon stays after the mouse has gone, so a countdown
  // still running under the mouse would show as a drop in alpha.
  test::PumpFor(2500ms);
  EXPECT_EQ(channels_.balloon().alpha(), 255);
  // A screen point outside the frame, which starts at 200, 200, lets the fade run to its end.
  test::MoveMouse({10, 10});
  ASSERT_TRUE(test::WaitUntil([&] { return !BalloonShown(); }));

  // A balloon that faded by itself comes back with the next item; only the check box turns it off.
  channels_.playlist_panel().playlist().AddItem(L"C:\\media\\b.avi", L"");
  ASSERT_TRUE(test::WaitUntil([&] { return BalloonShown(); }));
  const RECT box = channels_.balloon().check_area();
  test::Click(ui::ToScreen(channels_.balloon().window(), {box.left + 5, box.top + 7}));
  ASSERT_TRUE(test::WaitUntil([&] { return !channels_.balloon_enabled(); }));
  // The state goes into an empty store, so the "0" read back can only come from SaveTabState, and
  // comparing with that same store must then find no change.
  base::SettingsStore store;
  channels_.SaveTabState(store);
  EXPECT_EQ(store.GetString(kPlaylistSection, L"BeShowBalloonTip"), L"0");
  EXPECT_FALSE(channels_.IsTabStateModified(store));
}

TEST_F(ChannelListTest, TabsSwitchPagesAndTheStateIsSaved) {
  test::Click(TabPoint(kPlaylistTab));
  ASSERT_TRUE(test::WaitUntil([&] { return channels_.tab_view().active() == kPlaylistTab; }));
  EXPECT_TRUE(IsWindowVisible(channels_.playlist_panel().window()));
  // On the playlist's own tab no balloon is needed.
  channels_.playlist_panel().playlist().AddItem(L"C:\\media\\a.avi", L"");
  // Something that must not happen cannot be waited for, so the balloon gets a fixed time in which
  // it could have appeared.
  test::PumpFor(300ms);
  EXPECT_FALSE(BalloonShown());
  test::SaveScreenshot(L"channel_list_playlist");

  ASSERT_TRUE(channels_.playlist_panel().Save());
  // A second store reads the file back, which proves that the position reached the disk and not
  // just the panel's own settings.
  base::SettingsStore saved;
  saved.Load(folder_ / L"playlist.cfg");
  EXPECT_EQ(saved.GetString(kPlaylistSection, L"TabPosition1"), L"2");
  EXPECT_FALSE(channels_.IsTabStateModified(channels_.playlist_panel().settings()));

  // A page's window can be replaced by another.
  ui::Window replacement;
  ASSERT_TRUE(replacement.Create({.name = L"TestReplacementPage", .background = COLOR_WINDOW},
                                 {.parent = channels_.tab_view().window(), .style = WS_CHILD}));
  // The playlist tab is current here, so the new window stays hidden until its tab is clicked.
  const HWND old = channels_.tab_view().SetPageWindow(kVideoTab, replacement.window());
  EXPECT_FALSE(IsWindowVisible(old));
  test::Click(TabPoint(kVideoTab));
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(replacement.window()); }));
}

}  // namespace
}  // namespace ovix::marlet
