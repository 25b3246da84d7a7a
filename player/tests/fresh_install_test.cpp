// The player as a new user meets it: the program folder as installed, no server set. Every panel,
// search, menu and dialog is tried with real input, the window answers throughout, and the player
// ends promptly afterwards.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/base/module.h"
#include "common/ui/geometry.h"
#include "player/tests/running_player.h"
#include "tests/support/child_windows.h"
#include "tests/support/input.h"
#include "tests/support/pixels.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace {

using namespace ovix::player::test;
using namespace std::chrono_literals;
using ovix::test::ChildrenOfClass;
using ovix::test::Click;
using ovix::test::PressKeys;
using ovix::test::PumpFor;
using ovix::test::SaveScreenshot;
using ovix::test::WaitUntil;

// The middle of the channel panel's captions and of the music panel's sub-tabs, from their
// windows' corners.
constexpr POINT kVideoTab{30, 17};
constexpr POINT kMusicTab{87, 17};
constexpr POINT kPlaylistTab{150, 17};
POINT MusicSubTab(int index) {
  return POINT{6 + 55 * index + 22, 37};
}

// Whether the window's thread takes a message within a few seconds.
bool Answers(HWND window) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

HWND VisibleChild(HWND parent, const wchar_t* class_name) {
  for (HWND child : ChildrenOfClass(parent, class_name)) {
    if (IsWindowVisible(child)) return child;
  }
  return nullptr;
}

void Search(HWND panel, const wchar_t* text) {
  HWND edit = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (edit = VisibleChild(panel, L"Edit")) != nullptr; }));
  RECT rect{};
  GetWindowRect(edit, &rect);
  Click({rect.left + 20, (rect.top + rect.bottom) / 2});
  ovix::test::TypeText(text);
  PumpFor(1000ms);
  PressKeys({VK_RETURN});
}

// Whether a loading animation stands in for a panel.
bool Loading(HWND main) {
  return VisibleChild(main, L"ANIMATEDGIFWND") != nullptr;
}

TEST(FreshInstallTest, EveryPanelAndDialogAnswersWithNoServerSet) {
  for (const wchar_t* file : {L"Services.ini", L"Hubrin.ini", L"Dunmere.ini", L"Ovix.cfg"})
    DeleteFileW((ovix::base::ProgramFolder() + file).c_str());
  const Player player(L"");
  ASSERT_TRUE(player.found());
  const HWND main = player.main();
  SetForegroundWindow(main);
  PumpFor(2000ms);
  SaveScreenshot(L"fresh_start");

  const std::vector<HWND> tabs = ChildrenOfClass(main, L"WTL_VrnTabViewCtrl");
  ASSERT_EQ(tabs.size(), 1u);
  HWND video = nullptr;
  ASSERT_TRUE(
      WaitUntil([&] { return (video = VisibleChild(main, L"WTL_MovieListCtrl")) != nullptr; }));
  Search(video, L"moon");
  PumpFor(1000ms);
  EXPECT_TRUE(WaitUntil([&] { return !Loading(main); }));
  EXPECT_TRUE(Answers(main));
  SaveScreenshot(L"fresh_video_search");

  Click(ovix::ui::ToScreen(tabs[0], kMusicTab));
  HWND music = nullptr;
  ASSERT_TRUE(
      WaitUntil([&] { return (music = VisibleChild(main, L"WTL_CMusicList")) != nullptr; }));
  for (int sub_tab = 0; sub_tab < 4; ++sub_tab) {
    Click(ovix::ui::ToScreen(music, MusicSubTab(sub_tab)));
    PumpFor(1000ms);
    EXPECT_TRUE(Answers(main));
    SaveScreenshot(L"fresh_music_" + std::to_wstring(sub_tab));
  }
  Search(music, L"moon");
  PumpFor(1000ms);
  EXPECT_TRUE(WaitUntil([&] { return !Loading(main); }));
  EXPECT_TRUE(Answers(main));
  SaveScreenshot(L"fresh_music_search");
  // Back to the charts.
  Click(ovix::ui::ToScreen(music, {ovix::ui::Width(ovix::ui::ClientRect(music)) - 25, 37}));
  PumpFor(1000ms);
  SaveScreenshot(L"fresh_music_charts_again");

  Click(ovix::ui::ToScreen(tabs[0], kPlaylistTab));
  PumpFor(1000ms);
  SaveScreenshot(L"fresh_playlist");
  Click(ovix::ui::ToScreen(tabs[0], kVideoTab));
  PumpFor(1000ms);

  // The main menu and each of its submenus.
  const RECT frame = ovix::ui::WindowRect(main);
  HWND dialog = nullptr;
  for (const WORD submenu : {'F', 'V', 'P', 'H'}) {
    SetForegroundWindow(main);
    Click(POINT{frame.left + 300, frame.top + 10}, ovix::test::Button::kRight);
    PumpFor(500ms);
    PressKeys({submenu});
    PumpFor(500ms);
    SaveScreenshot(std::wstring(L"fresh_menu_") + wchar_t(submenu));
    PressKeys({VK_ESCAPE});
    PressKeys({VK_ESCAPE});
    PumpFor(300ms);
  }

  // The caption's menu button, the picture's menu and the playlist's button menus and its own.
  struct Press {
    POINT at;  // from the window's top left corner, or from its top right when x is negative
    ovix::test::Button button;
    const wchar_t* name;
  };
  Click(ovix::ui::ToScreen(tabs[0], kPlaylistTab));
  PumpFor(500ms);
  for (const Press& press : {Press{{-104, 11}, ovix::test::Button::kLeft, L"menu_button"},
                             Press{{500, 200}, ovix::test::Button::kRight, L"picture_menu"},
                             Press{{48, 401}, ovix::test::Button::kLeft, L"add_menu"},
                             Press{{98, 401}, ovix::test::Button::kLeft, L"delete_menu"},
                             Press{{100, 200}, ovix::test::Button::kRight, L"playlist_menu"},
                             Press{{130, 401}, ovix::test::Button::kLeft, L"mode_menu"}}) {
    SetForegroundWindow(main);
    PumpFor(300ms);
    const POINT at{press.at.x < 0 ? frame.right + press.at.x : frame.left + press.at.x,
                   frame.top + press.at.y};
    Click(at, press.button);
    PumpFor(700ms);
    SaveScreenshot(std::wstring(L"fresh_") + press.name);
    PressKeys({VK_ESCAPE});
    PumpFor(300ms);
    EXPECT_TRUE(Answers(main)) << press.name;
  }
  // The buttons with nothing to play.
  for (const Press& press : {Press{{297, 393}, ovix::test::Button::kLeft, L"stop"},
                             Press{{323, 393}, ovix::test::Button::kLeft, L"previous"},
                             Press{{348, 393}, ovix::test::Button::kLeft, L"next"},
                             Press{{634, 359}, ovix::test::Button::kLeft, L"mute"}}) {
    Click(POINT{frame.left + press.at.x, frame.top + press.at.y}, press.button);
    PumpFor(700ms);
    EXPECT_TRUE(Answers(main)) << press.name;
  }
  SaveScreenshot(L"fresh_buttons");
  // Full screen with nothing in it, and back.
  Click(POINT{frame.left + 714, frame.top + 393});
  PumpFor(1000ms);
  SaveScreenshot(L"fresh_full_screen");
  EXPECT_TRUE(Answers(main));
  PressKeys({VK_ESCAPE});
  EXPECT_TRUE(WaitUntil([&] {
    const RECT now = ovix::ui::WindowRect(main);
    return EqualRect(&now, &frame) != FALSE;
  }));
  // The split bar's arrow hides the panel and brings it back.
  Click(POINT{frame.left + 237, frame.top + 209});
  EXPECT_TRUE(WaitUntil([&] { return ovix::ui::WindowRect(main).left > frame.left; }));
  PumpFor(500ms);
  SaveScreenshot(L"fresh_without_panel");
  Click(POINT{ovix::ui::WindowRect(main).left + 2, frame.top + 209});
  EXPECT_TRUE(WaitUntil([&] {
    const RECT now = ovix::ui::WindowRect(main);
    return EqualRect(&now, &frame) != FALSE;
  }));
  SaveScreenshot(L"fresh_panel_again");
  EXPECT_TRUE(Answers(main));
  // The gear opens the options.
  Click(POINT{frame.left + 668, frame.top + 393});
  dialog = WaitForDialog(L"设置");
  EXPECT_TRUE(dialog);
  if (dialog) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  PumpFor(500ms);
  Click(POINT{frame.left + 375, frame.top + 393});
  dialog = WaitForDialog(L"打开媒体文件");
  EXPECT_TRUE(dialog);
  SaveScreenshot(L"fresh_open_file");
  if (dialog) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  PumpFor(500ms);

  // Feedback, web site and the update check, with no page or server to go to.
  for (const WPARAM command : {40015, 40113, 40155}) {
    PostMessageW(main, WM_COMMAND, command, 0);
    PumpFor(1500ms);
    EXPECT_TRUE(Answers(main)) << command;
    SaveScreenshot(L"fresh_command_" + std::to_wstring(command));
    HWND box = FindWindowW(L"#32770", nullptr);
    if (box && IsWindowVisible(box)) PostMessageW(box, WM_COMMAND, IDOK, 0);
    PumpFor(500ms);
  }

  // An address where nobody answers fails in the player's words.
  SetForegroundWindow(main);
  PumpFor(300ms);
  PressKeys({VK_CONTROL, 'U'});
  dialog = WaitForDialog(L"打开 URL");
  ASSERT_TRUE(dialog);
  SaveScreenshot(L"fresh_open_url");
  ovix::test::TypeText(L"http://127.0.0.1:" + std::to_wstring(ovix::test::ClosedPort()) +
                       L"/film.avi");
  PressKeys({VK_RETURN});
  const HWND failure = WaitForDialog(L"Morvane Lumo");
  ASSERT_TRUE(failure);
  wchar_t said[512] = {};
  GetDlgItemTextW(failure, 1009, said, 512);
  EXPECT_EQ(std::wstring(said).find(L"Morvane Lumo 无法播放该文件，"), 0u) << said;
  SaveScreenshot(L"fresh_open_url_failed");
  EXPECT_TRUE(Answers(main));
  PostMessageW(failure, WM_COMMAND, IDOK, 0);
  PumpFor(500ms);
  PostMessageW(main, WM_COMMAND, 40142, 0);
  dialog = WaitForDialog(L"设置");
  EXPECT_TRUE(dialog);
  SaveScreenshot(L"fresh_options");
  if (dialog) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  PostMessageW(main, WM_COMMAND, 40016, 0);
  dialog = WaitForDialog(L"关于 Morvane Lumo");
  EXPECT_TRUE(dialog);
  SaveScreenshot(L"fresh_about");
  if (dialog) PostMessageW(dialog, WM_COMMAND, IDOK, 0);

  SetForegroundWindow(main);
  PressKeys({VK_CONTROL, 'N'});
  HWND mini = nullptr;
  EXPECT_TRUE(WaitUntil([&] {
    mini = FindWindowW(kMainClass, L"Morvane Lumo (迷你模式)");
    return mini && IsWindowVisible(mini);
  }));
  SaveScreenshot(L"fresh_mini");
  Click(ovix::ui::ToScreen(mini, {60, 12}), ovix::test::Button::kRight);
  PumpFor(700ms);
  SaveScreenshot(L"fresh_mini_menu");
  PressKeys({VK_ESCAPE});
  PumpFor(300ms);
  SetForegroundWindow(mini);
  PressKeys({VK_CONTROL, 'N'});
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
  EXPECT_TRUE(Answers(main));

  // The close button, as a user ends it.
  SetForegroundWindow(main);
  PumpFor(300ms);
  Click(POINT{frame.right - 17, frame.top + 11});
  EXPECT_EQ(player.process().WaitForExit(), 0u);
}

}  // namespace
