#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/base/settings_store.h"
#include "common/base/text.h"
#include "common/ui/window.h"
#include "player/tests/running_player.h"
#include "tests/support/child_windows.h"
#include "tests/support/files.h"
#include "tests/support/input.h"
#include "tests/support/pixels.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

// The player's modes, menus and dialogs, driven by real mouse and key input under a window
// manager.
namespace {

using namespace ovix::player::test;
using ovix::test::FixturePath;
using ovix::test::PressKeys;
using ovix::test::PumpFor;
using ovix::test::SaveScreenshot;
using ovix::test::WaitUntil;

constexpr wchar_t kPanelTitle[] = L"在线播放";

RECT RectOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

bool Same(const RECT& a, const RECT& b) {
  return EqualRect(&a, &b) != FALSE;
}

std::wstring Text(const RECT& r) {
  return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" " +
         std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top);
}

HWND FindTopLevel(const wchar_t* title) {
  return FindWindowW(kMainClass, title);
}

HWND MiniWindow() {
  return FindTopLevel(L"Morvane Lumo (迷你模式)");
}

// The panel, embedded in the main window or docked beside it.
HWND Panel(const Player& player) {
  if (HWND inside = FindWindowExW(player.main(), nullptr, kMainClass, kPanelTitle)) return inside;
  return FindTopLevel(kPanelTitle);
}

// The width of a five-frame button strip of the skin, as its window lays it out.
int ButtonWidth(const wchar_t* name) {
  const std::wstring path = ovix::base::ProgramFolder() + L"Skin\\" + name + L".bmp";
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  DeleteObject(bitmap);
  return info.bmWidth / 5;
}

POINT Caption(HWND window, int x = 120) {
  const RECT rect = RectOf(window);
  return POINT{rect.left + x, rect.top + 10};
}

void Focus(const Player& player) {
  SetForegroundWindow(player.main());
  PumpFor(std::chrono::milliseconds(300));
}

// Waits until that many popup menus show, a submenu beside its menu.
[[nodiscard]] bool MenusShow(int count) {
  return WaitUntil([&] { return ovix::test::ShownWindows(L"#32768") == count; });
}

void WriteSettings(const std::initializer_list<std::pair<const char*, const char*>> values) {
  ovix::base::SettingsFile settings;
  for (const auto& [key, value] : values) {
    const std::string_view text(key);
    const size_t dash = text.find('-');
    settings.SetString(text.substr(0, dash), text.substr(dash + 1), value);
  }
  ASSERT_TRUE(settings.Save(ovix::base::ProgramFolder() + L"Ovix.cfg"));
}

// Settings of a player in dock mode at 500,200 (500×400), with its panel shown at `panel_place`.
void WriteDockedSettings(const char* panel_place) {
  WriteSettings({{"Player-DockMode", "1"},
                 {"Player-Position", "500,200,500,400"},
                 {"ChannelList-Position", panel_place},
                 {"ChannelList-Visible", "1"}});
}

// The docked panel once it shows, else null.
HWND ShownDockedPanel() {
  HWND panel = nullptr;
  const bool shown = WaitUntil([&] {
    panel = FindTopLevel(kPanelTitle);
    return panel && IsWindowVisible(panel);
  });
  return shown ? panel : nullptr;
}

ovix::base::SettingsFile SavedSettings(const Player& player) {
  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(player.process().WaitForExit(), 0u);
  ovix::base::SettingsFile settings;
  EXPECT_TRUE(settings.Load(ovix::base::ProgramFolder() + L"Ovix.cfg"));
  return settings;
}

class PlayerModesTest : public testing::Test {
 protected:
  void SetUp() override { DeleteFileW((ovix::base::ProgramFolder() + L"Ovix.cfg").c_str()); }
};

TEST_F(PlayerModesTest, FullScreenComesAndGoesAndTheWindowGetsItsPlaceBack) {
  const Player player(Quoted(FixturePath(L"long_blue.avi")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));
  const RECT before = RectOf(player.main());
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};

  Focus(player);
  PressKeys({VK_CONTROL, VK_RETURN});
  ASSERT_TRUE(WaitUntil([&] { return Same(RectOf(player.main()), screen); }))
      << Text(RectOf(player.main()));
  EXPECT_TRUE(Shows(player, kBlue));
  SaveScreenshot(L"player_full_screen");
  // The picture's own menu.
  ovix::test::Click(POINT{screen.right / 2, screen.bottom / 3}, ovix::test::Button::kRight);
  ASSERT_TRUE(MenusShow(1));
  SaveScreenshot(L"player_video_menu");
  PressKeys({VK_ESCAPE});
  ASSERT_TRUE(MenusShow(0));
  // A still mouse hides the controls, and the picture takes the whole screen.
  EXPECT_TRUE(WaitUntil([&] {
    RECT video{};
    GetClientRect(FindWindowExW(player.main(), nullptr, kVideoClass, nullptr), &video);
    return video.bottom == screen.bottom;
  }));
  SaveScreenshot(L"player_full_screen_without_controls");
  // Closing in full screen only leaves full screen.
  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return Same(RectOf(player.main()), before); }))
      << Text(RectOf(player.main()));
  EXPECT_TRUE(player.process().running());

  // A double click on the picture goes there and back too, as does Esc.
  // The picture's window hands its presses on as they come, so on a very busy machine two of them
  // may reach the player too far apart to be one double click, or land while the window still
  // takes its place back; the gesture is then made again, on the picture where it is now.
  ASSERT_TRUE(WaitUntil([&] {
    const RECT video = RectOf(FindWindowExW(player.main(), nullptr, kVideoClass, nullptr));
    ovix::test::DoubleClick(POINT{(video.left + video.right) / 2, (video.top + video.bottom) / 2});
    return WaitUntil([&] { return Same(RectOf(player.main()), screen); }, std::chrono::seconds(5));
  }));
  PressKeys({VK_ESCAPE});
  EXPECT_TRUE(WaitUntil([&] { return Same(RectOf(player.main()), before); }))
      << Text(RectOf(player.main()));
}

TEST_F(PlayerModesTest, EscLeavesFullScreenEnteredByItsButtonWhileThePanelHasTheKeyboard) {
  const Player player(L"");
  ASSERT_TRUE(player.found());
  Focus(player);
  const RECT before = RectOf(player.main());
  // Text typed into the panel's search edit, which Esc would empty.
  HWND edit = nullptr;
  for (HWND candidate : ovix::test::ChildrenOfClass(Panel(player), L"Edit")) {
    if (IsWindowVisible(candidate)) edit = candidate;
  }
  ASSERT_TRUE(edit);
  const RECT edit_rect = RectOf(edit);
  ovix::test::Click(POINT{edit_rect.left + 20, (edit_rect.top + edit_rect.bottom) / 2});
  ovix::test::TypeText(L"moon");
  ASSERT_TRUE(WaitUntil([&] { return ovix::ui::WindowText(edit) == L"moon"; }));
  // The full-screen button, at the right end of the control bar.
  RECT client{};
  GetClientRect(player.main(), &client);
  POINT button{client.right - 21, client.bottom - 27};
  ClientToScreen(player.main(), &button);
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // A busy machine can lose the click; it is made again only while the window is still as it was,
  // so that a late one is not undone.
  ASSERT_TRUE(WaitUntil([&] {
    if (Same(RectOf(player.main()), before)) ovix::test::Click(button);
    return WaitUntil([&] { return Same(RectOf(player.main()), screen); }, std::chrono::seconds(10));
  })) << Text(RectOf(player.main()));
  PumpFor(std::chrono::milliseconds(300));
  PressKeys({VK_ESCAPE});
  EXPECT_TRUE(WaitUntil([&] { return Same(RectOf(player.main()), before); }))
      << Text(RectOf(player.main()));
  EXPECT_EQ(ovix::ui::WindowText(edit), L"moon");
}

TEST_F(PlayerModesTest, AButtonShowsItsTipWhileTheMouseRestsOnIt) {
  const Player player(L"");
  ASSERT_TRUE(player.found());
  Focus(player);
  RECT client{};
  GetClientRect(player.main(), &client);
  const RECT video = RectOf(FindWindowExW(player.main(), nullptr, kVideoClass, nullptr));
  // The open button: play (40), stop (24), 3, previous (24), next (24), 3, then open.
  POINT open{video.left + 5 + 40 + 24 + 3 + 24 + 24 + 3 + 12, 0};
  POINT bottom{0, client.bottom - 26};
  ClientToScreen(player.main(), &bottom);
  open.y = bottom.y;
  ovix::test::MoveMouse(POINT{open.x - 30, open.y - 60});
  PumpFor(std::chrono::milliseconds(200));
  ovix::test::MoveMouse(open);
  HWND tip = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    tip = FindWindowW(L"OvixToolTipClass", nullptr);
    return tip && IsWindowVisible(tip);
  }));
  EXPECT_GT(RectOf(tip).top, open.y);
  SaveScreenshot(L"player_tooltip");
}

TEST_F(PlayerModesTest, NativeAndDoubleSizeFollowThePicture) {
  const Player player(Quoted(FixturePath(L"long_blue.avi")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));
  Focus(player);
  // Without the panel the window is the picture and 10 pixels of frame, at least 380 wide.
  PressKeys({VK_CONTROL, 'L'});
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(Panel(player)); }));
  PressKeys({VK_CONTROL, '1'});
  EXPECT_TRUE(WaitUntil([&] {
    const RECT r = RectOf(player.main());
    return r.right - r.left == 380 && r.bottom - r.top == 120 + 95;
  })) << Text(RectOf(player.main()));
  PressKeys({VK_CONTROL, '2'});
  EXPECT_TRUE(WaitUntil([&] {
    const RECT r = RectOf(player.main());
    return r.right - r.left == 380 && r.bottom - r.top == 240 + 95;
  })) << Text(RectOf(player.main()));
  SaveScreenshot(L"player_double_size");

  // Shown again on the left, the panel widens the window to that side and the picture is redrawn.
  const RECT before = RectOf(player.main());
  PressKeys({VK_CONTROL, 'L'});
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(Panel(player)) != FALSE; }));
  EXPECT_TRUE(WaitUntil([&] {
    const RECT r = RectOf(player.main());
    return r.right == before.right && r.left < before.left;
  })) << Text(RectOf(player.main()));
  EXPECT_TRUE(Shows(player, kBlue));
  SaveScreenshot(L"player_panel_shown_again");
}

// The icon strip of the video menu's first item, native size, where its radio mark shows.
ovix::test::Pixels NativeSizeMark(const Player& player) {
  HWND video = FindWindowExW(player.main(), nullptr, kVideoClass, nullptr);
  const RECT area = RectOf(video);
  ovix::test::Click(POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2},
                    ovix::test::Button::kRight);
  HWND menu = nullptr;
  EXPECT_TRUE(WaitUntil([&] {
    menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu);
  }));
  PumpFor(std::chrono::milliseconds(300));
  const RECT popup = RectOf(menu);
  const ovix::test::Pixels strip =
      ovix::test::Capture(RECT{popup.left + 3, popup.top + 3, popup.left + 22, popup.top + 20});
  PressKeys({VK_ESCAPE});
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(menu); }));
  return strip;
}

TEST_F(PlayerModesTest, AStartWithAFileTakesThePictureSizeWhileThePanelIsHidden) {
  WriteSettings({{"ChannelList-Visible", "0"}});
  const Player player(Quoted(FixturePath(L"long_blue.avi")));
  ASSERT_TRUE(player.found());
  // The picture is 160 by 120: the window is its least width and the picture's height, and the
  // picture fills the middle of the video window.
  EXPECT_TRUE(WaitUntil([&] {
    const RECT r = RectOf(player.main());
    return r.right - r.left == 380 && r.bottom - r.top == 120 + 95;
  })) << Text(RectOf(player.main()));
  EXPECT_TRUE(WaitUntil([&] { return player.ShareOf(kBlue) > 0.35; }));
  SaveScreenshot(L"player_native_size_at_start");
}

TEST_F(PlayerModesTest, AHandedOverItemKeepsTheWindowsSizeAndItsOpenClearsTheSizeMark) {
  WriteSettings({{"ChannelList-Visible", "0"}});
  const Player player(L"");
  ASSERT_TRUE(player.found());
  Focus(player);
  PressKeys({VK_CONTROL, '1'});
  RECT sized{};
  ASSERT_TRUE(WaitUntil([&] {
    sized = RectOf(player.main());
    return sized.right - sized.left != 735;
  })) << Text(sized);
  const ovix::test::Pixels marked = NativeSizeMark(player);

  const ovix::test::Process second(ovix::base::ProgramFolder() + L"Ovix.exe",
                                   Quoted(FixturePath(L"long_blue.avi")));
  EXPECT_EQ(second.WaitForExit(), 0u);
  ASSERT_TRUE(Shows(player, kBlue));
  PumpFor(std::chrono::milliseconds(1000));
  EXPECT_TRUE(Same(RectOf(player.main()), sized)) << Text(RectOf(player.main()));
  Focus(player);
  const ovix::test::Pixels cleared = NativeSizeMark(player);
  EXPECT_FALSE(cleared == marked);
  SaveScreenshot(L"player_size_mark_cleared");

  // Marked again by the command, the same as before the open.
  Focus(player);
  PressKeys({VK_CONTROL, '1'});
  EXPECT_TRUE(WaitUntil([&] {
    const RECT r = RectOf(player.main());
    return r.right - r.left == 380 && r.bottom - r.top == 120 + 95;
  })) << Text(RectOf(player.main()));
  Focus(player);
  EXPECT_TRUE(NativeSizeMark(player) == marked);
}

TEST_F(PlayerModesTest, MiniModeTakesHandOversAndBringsTheMainWindowWhereItWasMoved) {
  const Player player(Quoted(FixturePath(L"long_blue.avi")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));
  Focus(player);
  const RECT main = RectOf(player.main());
  PressKeys({VK_CONTROL, 'N'});
  HWND mini = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    mini = MiniWindow();
    return mini && IsWindowVisible(mini) && !IsWindowVisible(player.main());
  }));
  // A click that comes while the window manager still activates it may be lost.
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == mini; }));
  RECT place = RectOf(mini);
  EXPECT_EQ(place.left, main.left);
  EXPECT_EQ(place.top, main.top);
  EXPECT_TRUE(GetWindowLongPtrW(mini, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SaveScreenshot(L"player_mini");
  // Its menu, with the play modes: sequential is the playlist's own.
  // A key that came before its menu would leave the menu open, to swallow the next click.
  ovix::test::Click(POINT{place.left + 26, place.top + 3}, ovix::test::Button::kRight);
  ASSERT_TRUE(MenusShow(1));
  PressKeys({'P'});
  ASSERT_TRUE(MenusShow(2));
  SaveScreenshot(L"player_mini_menu");
  PressKeys({VK_ESCAPE});
  ASSERT_TRUE(MenusShow(1));
  PressKeys({VK_ESCAPE});
  ASSERT_TRUE(MenusShow(0));
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == mini; }));

  // The volume popup opens under its button; Up lowers the volume by 5, Esc closes it.
  const int close = ButtonWidth(L"MiniClose");
  const int restore = ButtonWidth(L"MiniRestore");
  const int minimize = ButtonWidth(L"MiniMin");
  const int volume = ButtonWidth(L"MiniShowSound");
  const int volume_x = place.right - 6 - close - 1 - restore - 1 - minimize - 1 - volume;
  ovix::test::Click(POINT{volume_x + volume / 2, place.top + 12});
  HWND popup = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    popup = FindWindowW(L"SoundBarClass", nullptr);
    return popup && IsWindowVisible(popup) && GetForegroundWindow() == popup;
  }));
  EXPECT_GE(RectOf(popup).top, place.top + 4);
  SaveScreenshot(L"player_volume_popup");
  PressKeys({VK_UP});
  PressKeys({VK_UP});
  PressKeys({VK_ESCAPE});
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(popup); }));

  // A second start hands its item over to the player in mini mode.
  const ovix::test::Process second(ovix::base::ProgramFolder() + L"Ovix.exe",
                                   Quoted(FixturePath(L"red.avi")));
  EXPECT_EQ(second.WaitForExit(), 0u);
  EXPECT_TRUE(IsWindowVisible(mini));

  // Moved by hand, then restored: the main window comes back where the mini window went.
  // The handed-over item opens on the player's own time, and on a very busy machine that may come
  // in the middle of the drag and end it; the drag is then made again, from where the window is.
  const POINT moved{place.left + 100, place.top + 80};
  ASSERT_TRUE(WaitUntil([&] {
    const RECT now = RectOf(mini);
    ovix::test::Drag(POINT{now.left + 26, now.top + 3}, POINT{moved.x + 26, moved.y + 3});
    return WaitUntil([&] { return RectOf(mini).left == moved.x; }, std::chrono::seconds(5));
  })) << Text(RectOf(mini));
  place = RectOf(mini);
  const int restore_x = place.right - 6 - close - 1 - restore;
  // Far enough from the drag's release that the click is not taken as its second half.
  PumpFor(std::chrono::milliseconds(GetDoubleClickTime() + 200));
  ovix::test::Click(POINT{restore_x + restore / 2, place.top + 10});
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(player.main()) && !IsWindowVisible(mini); }));
  EXPECT_EQ(RectOf(player.main()).left, place.left);
  EXPECT_EQ(RectOf(player.main()).top, place.top);
  EXPECT_TRUE(Shows(player, kRed));
  EXPECT_EQ(SavedSettings(player).GetInt("Player", "Volume", -1), 60);
}

TEST_F(PlayerModesTest, ClosingTheMiniWindowEndsThePlayerWithoutItsMainWindow) {
  const Player player(Quoted(FixturePath(L"long_blue.avi")));
  ASSERT_TRUE(player.found());
  Focus(player);
  PressKeys({VK_CONTROL, 'N'});
  HWND mini = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    mini = MiniWindow();
    return mini && IsWindowVisible(mini) && GetForegroundWindow() == mini;
  }));
  const RECT place = RectOf(mini);
  const int close = ButtonWidth(L"MiniClose");
  ovix::test::Click(POINT{place.right - 6 - close / 2, place.top + 10});
  EXPECT_EQ(player.process().WaitForExit(), 0u);
  EXPECT_FALSE(IsWindowVisible(player.main()));
}

TEST_F(PlayerModesTest, MaximisingStashesADockedPanelAndRestoringBringsItBack) {
  WriteDockedSettings("270,200,230,400");
  const Player player(L"");
  ASSERT_TRUE(player.found());
  const HWND panel = ShownDockedPanel();
  ASSERT_TRUE(panel);
  const RECT before = RectOf(player.main());
  ovix::test::DoubleClick(Caption(player.main(), 200));
  ASSERT_TRUE(WaitUntil([&] { return IsZoomed(player.main()) != FALSE; }));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(panel); }));
  SaveScreenshot(L"player_maximised_docked");
  ovix::test::DoubleClick(Caption(player.main(), 200));
  EXPECT_TRUE(WaitUntil([&] { return Same(RectOf(player.main()), before); }))
      << Text(RectOf(player.main()));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(panel) != FALSE; }));
}

TEST_F(PlayerModesTest, ADockedPanelSnapsToTheMainWindowAndThenFollowsIt) {
  WriteDockedSettings("40,40,230,400");
  const Player player(L"");
  ASSERT_TRUE(player.found());
  const HWND panel = ShownDockedPanel();
  ASSERT_TRUE(panel);
  // Dropped 20 pixels short of the main window's left edge and 15 below its top, it snaps.
  const RECT start = RectOf(panel);
  const POINT grab = Caption(panel, 100);
  const POINT drop{grab.x + (500 - 20 - 230) - start.left, grab.y + (200 + 15) - start.top};
  ovix::test::Drag(grab, drop);
  EXPECT_TRUE(WaitUntil([&] {
    const RECT r = RectOf(panel);
    return r.right == 500 && r.top == 200;
  })) << Text(RectOf(panel));
  SaveScreenshot(L"player_docked_left");

  // The main window drags it along.
  ovix::test::Drag(Caption(player.main(), 200), Caption(player.main(), 200 + 120));
  EXPECT_TRUE(WaitUntil([&] { return RectOf(player.main()).left == 620; }))
      << Text(RectOf(player.main()));
  EXPECT_TRUE(WaitUntil([&] { return RectOf(panel).right == 620; })) << Text(RectOf(panel));
  EXPECT_EQ(RectOf(panel).top, RectOf(player.main()).top);
}

TEST_F(PlayerModesTest, AnEmbeddedPanelOnTheRightFollowsItsSplitBar) {
  WriteSettings({{"Player-PanelLeft", "0"}, {"Player-Position", "200,150,800,450"}});
  const Player player(Quoted(FixturePath(L"long_blue.avi")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));
  const HWND panel = Panel(player);
  const HWND split =
      FindWindowExW(player.main(), nullptr, L"MorvaneMediaPlayer_SplitWindowClass", nullptr);
  ASSERT_TRUE(panel && split);
  const RECT video = RectOf(FindWindowExW(player.main(), nullptr, kVideoClass, nullptr));
  RECT bar = RectOf(split);
  EXPECT_EQ(bar.left, video.right);
  EXPECT_EQ(RectOf(panel).left, bar.right);
  SaveScreenshot(L"player_panel_right");

  // Dragged 60 pixels to the left, the bar widens the panel by as much.
  const int width = RectOf(panel).right - RectOf(panel).left;
  ovix::test::Drag(POINT{bar.left + 2, bar.top + 40}, POINT{bar.left + 2 - 60, bar.top + 40});
  EXPECT_TRUE(WaitUntil([&] { return RectOf(panel).right - RectOf(panel).left == width + 60; }))
      << Text(RectOf(panel));

  // Hidden, the panel gives its room back: the window's right edge moves in.
  const RECT before = RectOf(player.main());
  Focus(player);
  PressKeys({VK_CONTROL, 'L'});
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(panel); }));
  EXPECT_TRUE(WaitUntil([&] {
    return RectOf(player.main()).right == before.right - (width + 60) - 5;
  })) << Text(RectOf(player.main()));
  EXPECT_EQ(RectOf(player.main()).left, before.left);
  SaveScreenshot(L"player_panel_hidden");
}

TEST_F(PlayerModesTest, TheSplitBarStopsWhereThePanelWouldBeTooNarrow) {
  WriteSettings({{"Player-Position", "100,100,900,450"}, {"ChannelList-Position", "0,0,300,450"}});
  const Player player(L"");
  ASSERT_TRUE(player.found());
  const HWND panel = Panel(player);
  const HWND split =
      FindWindowExW(player.main(), nullptr, L"MorvaneMediaPlayer_SplitWindowClass", nullptr);
  ASSERT_TRUE(panel && split);
  ASSERT_EQ(RectOf(panel).right - RectOf(panel).left, 300);
  const RECT bar = RectOf(split);
  ovix::test::Drag(POINT{bar.left + 2, bar.top + 40}, POINT{bar.left + 2 - 400, bar.top + 40});
  // The panel keeps its least width, 230, and the bar stands right of it.
  EXPECT_TRUE(WaitUntil([&] { return RectOf(panel).right - RectOf(panel).left == 230; }))
      << Text(RectOf(panel));
  EXPECT_EQ(RectOf(split).left, RectOf(player.main()).left + 5 + 230);
}

TEST_F(PlayerModesTest, RecentEntriesOpenWhatTheirLabelsSay) {
  const Player player(Quoted(FixturePath(L"long_blue.avi")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));
  const ovix::test::Process second(ovix::base::ProgramFolder() + L"Ovix.exe",
                                   Quoted(FixturePath(L"red.avi")) + L" display:{Red film}");
  EXPECT_EQ(second.WaitForExit(), 0u);
  ASSERT_TRUE(Shows(player, kRed, kPrompt));

  // The main menu by a right click on the window, then File, Recent files: the clear command, the
  // newest ("Red film") and, last, long_blue.avi.
  Focus(player);
  const RECT main = RectOf(player.main());
  ovix::test::Click(POINT{main.left + 300, main.top + 10}, ovix::test::Button::kRight);
  ASSERT_TRUE(MenusShow(1));
  PressKeys({'F'});
  ASSERT_TRUE(MenusShow(2));
  PressKeys({'F'});
  ASSERT_TRUE(MenusShow(3));
  PressKeys({VK_UP});
  SaveScreenshot(L"player_recent_files_menu");
  PressKeys({VK_RETURN});
  EXPECT_TRUE(Shows(player, kBlue, kPrompt));
}

TEST_F(PlayerModesTest, OpenUrlPlaysAndRemembersTheAddress) {
  const Player player(L"");
  ASSERT_TRUE(player.found());
  Focus(player);
  PressKeys({VK_CONTROL, 'U'});
  HWND dialog = WaitForDialog(L"打开 URL");
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
  const std::wstring path = FixturePath(L"red.avi");
  ovix::test::TypeText(path);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }));
  SaveScreenshot(L"player_open_url");
  PressKeys({VK_RETURN});
  EXPECT_TRUE(Shows(player, kRed));
  EXPECT_EQ(SavedSettings(player).GetString("RecentUrl", "Url0"), ovix::base::ToNarrow(path));
}

TEST_F(PlayerModesTest, OptionsKeepTheSkipStepInRangeAndDockThePanel) {
  const Player player(L"");
  ASSERT_TRUE(player.found());
  Focus(player);
  const RECT main = RectOf(player.main());
  ovix::test::Click(POINT{main.left + 300, main.top + 10}, ovix::test::Button::kRight);
  ASSERT_TRUE(MenusShow(1));
  PressKeys({'V'});
  ASSERT_TRUE(MenusShow(2));
  PressKeys({'S'});
  HWND dialog = WaitForDialog(L"设置");
  ASSERT_TRUE(dialog);
  // Until it is in front, its activation may still give the focus back to its first control.
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; }));
  HWND page = nullptr;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgItem(child, 1029)) page = child;
  }
  ASSERT_TRUE(page);
  SaveScreenshot(L"player_options");
  // 99 seconds is more than the most, shown as 60 once the field is left.
  const HWND step = GetDlgItem(page, 1029);
  const RECT edit = RectOf(step);
  ovix::test::Click(POINT{edit.right - 4, (edit.top + edit.bottom) / 2});
  ASSERT_TRUE(WaitUntil([&] { return ovix::test::HasKeyFocus(step); }));
  for (int i = 0; i < 4; ++i) PressKeys({VK_BACK});
  ovix::test::TypeText(L"99");
  PressKeys({VK_TAB});
  EXPECT_TRUE(WaitUntil([&] {
    wchar_t text[16] = {};
    GetDlgItemTextW(page, 1029, text, 16);
    return std::wstring(text) == L"60";
  }));
  // Docked, the panel's side is not the user's to choose. On a very busy machine a click can be
  // lost, as one that comes while the dialog still handles what came before; the click on the
  // radio is made again while it is not checked, and the one on OK while the dialog still shows.
  const RECT docked = RectOf(GetDlgItem(page, 1022));
  EXPECT_TRUE(WaitUntil([&] {
    if (IsDlgButtonChecked(page, 1022) != BST_CHECKED)
      ovix::test::Click(POINT{docked.left + 6, (docked.top + docked.bottom) / 2});
    return WaitUntil([&] { return !IsWindowEnabled(GetDlgItem(page, 1023)); },
                     std::chrono::seconds(5));
  }));
  const RECT ok = RectOf(GetDlgItem(dialog, IDOK));
  ASSERT_TRUE(WaitUntil([&] {
    if (IsWindow(dialog) && IsWindowVisible(dialog))
      ovix::test::Click(POINT{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
    return WaitUntil([&] { return !IsWindow(dialog); }, std::chrono::seconds(5));
  }));
  EXPECT_TRUE(WaitUntil([&] { return FindTopLevel(kPanelTitle) != nullptr; }));
  SaveScreenshot(L"player_docked_after_options");
  const ovix::base::SettingsFile settings = SavedSettings(player);
  EXPECT_EQ(settings.GetInt("Player", "SkipStep", -1), 60);
  EXPECT_EQ(settings.GetInt("Player", "DockMode", -1), 1);
}

TEST_F(PlayerModesTest, ShortcutsSetAlwaysOnTopMuteAndTheDefaultPlace) {
  const Player player(L"");
  ASSERT_TRUE(player.found());
  SetWindowPos(player.main(), nullptr, 40, 30, 900, 500, SWP_NOZORDER);
  Focus(player);
  PressKeys({VK_CONTROL, 'T'});
  EXPECT_TRUE(WaitUntil(
      [&] { return (GetWindowLongPtrW(player.main(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }));
  PressKeys({VK_CONTROL, 'M'});
  // Nothing open: the default place, sized as the default picture beside the panel.
  PressKeys({VK_CONTROL, 'R'});
  const RECT expected{(1280 - 500) / 2 - 235, (800 - 420) / 2, (1280 - 500) / 2 - 235 + 735,
                      (800 - 420) / 2 + 420};
  EXPECT_TRUE(WaitUntil([&] { return Same(RectOf(player.main()), expected); }))
      << Text(RectOf(player.main()));
  // Alt+F does nothing: no menu opens and the window stays.
  PressKeys({VK_MENU, 'F'});
  PumpFor(std::chrono::milliseconds(500));
  const HWND menu = FindWindowW(L"#32768", nullptr);
  EXPECT_TRUE(!menu || !IsWindowVisible(menu));
  const ovix::base::SettingsFile settings = SavedSettings(player);
  EXPECT_EQ(settings.GetInt("Player", "TopMost", -1), 1);
  EXPECT_EQ(settings.GetInt("Player", "Silent", -1), 1);
}

// "a.b.c.d" from the file's fixed version block.
std::wstring FileVersion(const std::wstring& path) {
  DWORD ignored = 0;
  std::string block(GetFileVersionInfoSizeW(path.c_str(), &ignored), '\0');
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (block.empty() || !GetFileVersionInfoW(path.c_str(), 0, DWORD(block.size()), block.data()) ||
      !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info)
    return L"none";
  return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." +
         std::to_wstring(LOWORD(info->dwFileVersionMS)) + L"." +
         std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." +
         std::to_wstring(LOWORD(info->dwFileVersionLS));
}

TEST_F(PlayerModesTest, AboutNamesTheProductAndItsVersions) {
  const Player player(L"");
  ASSERT_TRUE(player.found());
  Focus(player);
  const RECT main = RectOf(player.main());
  ovix::test::Click(POINT{main.left + 300, main.top + 10}, ovix::test::Button::kRight);
  ASSERT_TRUE(MenusShow(1));
  PressKeys({'H'});
  ASSERT_TRUE(MenusShow(2));
  SaveScreenshot(L"player_help_menu");
  PressKeys({'A'});
  HWND dialog = WaitForDialog(L"关于 Morvane Lumo");
  ASSERT_TRUE(dialog);
  wchar_t text[64] = {};
  GetDlgItemTextW(dialog, 1007, text, 64);
  EXPECT_EQ(std::wstring(text), L"Morvane Lumo");
  GetDlgItemTextW(dialog, 1004, text, 64);
  EXPECT_NE(std::wstring(text), L"0.0.0.0");
  // The player control's version, from the library registered for its class.
  const auto control =
      ovix::base::RegistryKey::Open(
          HKEY_CLASSES_ROOT, L"CLSID\\{6483F145-A768-4C41-AACC-52D4D7845851}\\InprocServer32")
          .ReadString(nullptr);
  ASSERT_TRUE(control);
  EXPECT_EQ(
      CompareStringOrdinal(control->c_str() + control->size() - 11, 11, L"Tembrox.dll", 11, TRUE),
      CSTR_EQUAL)
      << *control;
  GetDlgItemTextW(dialog, 1005, text, 64);
  EXPECT_EQ(std::wstring(text), FileVersion(*control));
  SaveScreenshot(L"player_about");
  PressKeys({VK_RETURN});
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
}

}  // namespace
