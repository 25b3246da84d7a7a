#include <windows.h>

#include <gtest/gtest.h>

#include "common/base/settings_store.h"
#include "player/tests/running_player.h"
#include "tests/support/wait.h"

namespace {

using namespace ovix::player::test;
using ovix::test::PumpFor;
using ovix::test::WaitUntil;

// With a taskbar at the top the work area starts 40 pixels down, and the main window's place is
// still written as it is read back: the options' OK leaves the window where it is, and a window
// maximised however it was keeps its normal place across a restart.
TEST(PlayerWorkAreaTest, TheNormalPlaceHoldsThroughTheOptionsAndAMaximisedRestart) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  ASSERT_EQ(work.top, 40);
  const RECT place{100, 50, 900, 500};
  const auto at_place = [&](HWND window) {
    RECT now{};
    GetWindowRect(window, &now);
    return EqualRect(&now, &place) != FALSE;
  };
  std::optional<ovix::base::SettingsFile> settings;
  {
    const Player player(L"");
    ASSERT_TRUE(player.found());
    SetWindowPos(player.main(), nullptr, 100, 50, 800, 450, SWP_NOZORDER);
    ASSERT_TRUE(WaitUntil([&] { return at_place(player.main()); }));
    PostMessageW(player.main(), WM_COMMAND, 40142, 0);
    const HWND dialog = WaitForDialog(L"设置");
    ASSERT_TRUE(dialog);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    PumpFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(at_place(player.main()));

    ShowWindow(player.main(), SW_MAXIMIZE);
    ASSERT_TRUE(WaitUntil([&] {
      RECT now{};
      GetWindowRect(player.main(), &now);
      return IsZoomed(player.main()) && now.top == work.top;
    }));
    settings = SettingsSavedAtClose(player);
  }
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->GetString("Player", "Position"), "100,50,800,450");
  EXPECT_EQ(settings->GetInt("Player", "Maximize", -1), 1);

  const Player again(L"");
  ASSERT_TRUE(again.found());
  EXPECT_TRUE(WaitUntil([&] { return IsZoomed(again.main()) != FALSE; }));
  ShowWindow(again.main(), SW_RESTORE);
  EXPECT_TRUE(WaitUntil([&] { return at_place(again.main()); }));
}

}  // namespace
