/*
 * Starts the player on a missing file followed by a real clip, then checks a child window's
 * caption, the error dialog and the picture.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/ui/window.h"
#include "player/tests/running_player.h"
#include "tests/support/files.h"

// The player under an English locale: what it shows in Chinese stays readable.
namespace {

using namespace ovix::player::test;
using ovix::test::FixturePath;

TEST(PlayerEnglishTest, ShowsItsChineseTextsAndPlays) {
  // Code page 1252 has no Chinese characters, so text passed through an ANSI conversion would be
  // lost here.
  ASSERT_EQ(GetACP(), 1252u);
  const Player player(Quoted(L"C:\\nowhere\\missing.avi") + L" " + Quoted(FixturePath(L"red.avi")));
  ASSERT_TRUE(player.found());
  EXPECT_TRUE(WaitUntil([&] {
    return ovix::ui::WindowText(FindWindowExW(player.main(), nullptr, kMainClass, nullptr)) ==
           L"在线播放";
  }));

  HWND dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    dialog = FindWindowW(L"#32770", L"Morvane Lumo");
    return dialog != nullptr;
  }));
  wchar_t text[256] = {};
  GetDlgItemTextW(dialog, 1009, text, 256);
  EXPECT_EQ(std::wstring(text),
            L"Morvane Lumo 无法播放该文件，该文件不存在，请确保文件路径正确或是否已被删除。");
  // Nothing here dismisses the dialog, so red.avi has to play without an answer to it.
  EXPECT_TRUE(Shows(player, RGB(255, 0, 0)));
}

}  // namespace
