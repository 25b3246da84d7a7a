// Ovix.exe whose settings files were made read-only: it starts with what they hold, its saves fail
// with each file left as it was, and it ends as usual.

#include <windows.h>

#include <gtest/gtest.h>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/settings_store.h"
#include "player/tests/running_player.h"
#include "tests/support/files.h"

namespace {

using namespace ovix::player::test;

TEST(ReadOnlySavesTest, KeepsEachFileAsItWasAndEnds) {
  const std::wstring folder = ovix::base::ProgramFolder();
  // A first run writes both files.
  {
    const Player player(Quoted(ovix::test::FixturePath(L"blue.avi")));
    ASSERT_TRUE(player.found());
    ASSERT_TRUE(Shows(player, kBlue));
    PostMessageW(player.main(), WM_CLOSE, 0, 0);
    ASSERT_EQ(player.process().WaitForExit(), 0u);
  }
  ovix::base::SettingsFile settings;
  ASSERT_TRUE(settings.Load(folder + L"Ovix.cfg"));
  settings.SetString("Player", "Volume", "35");
  ASSERT_TRUE(settings.Save(folder + L"Ovix.cfg"));

  const wchar_t* const names[] = {L"Ovix.cfg", L"playlist.cfg"};
  std::vector<std::string> before;
  for (const wchar_t* name : names) {
    before.push_back(ovix::test::ReadWholeFile(folder + name));
    ASSERT_TRUE(SetFileAttributesW((folder + name).c_str(), FILE_ATTRIBUTE_READONLY));
  }
  {
    // A new item and a louder sound would both be saved.
    const Player player(Quoted(ovix::test::FixturePath(L"long_blue.avi")));
    ASSERT_TRUE(player.found());
    ASSERT_TRUE(Shows(player, kBlue));
    SetForegroundWindow(player.main());
    PostMessageW(player.main(), WM_KEYDOWN, VK_UP, 0);
    ovix::test::PumpFor(std::chrono::milliseconds(500));
    PostMessageW(player.main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(player.process().WaitForExit(), 0u);
  }
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(testing::Message() << names[i]);
    EXPECT_TRUE(ovix::test::ReadWholeFile(folder + names[i]) == before[i]);
    EXPECT_TRUE(ovix::base::ListFolder(folder, std::wstring(names[i]) + L".*.new").empty());
    SetFileAttributesW((folder + names[i]).c_str(), FILE_ATTRIBUTE_NORMAL);
  }

  // Writable again, the next run saves what it was given.
  {
    const Player player(Quoted(ovix::test::FixturePath(L"blue.avi")));
    ASSERT_TRUE(player.found());
    ASSERT_TRUE(Shows(player, kBlue));
    PostMessageW(player.main(), WM_CLOSE, 0, 0);
    ASSERT_EQ(player.process().WaitForExit(), 0u);
  }
  ASSERT_TRUE(settings.Load(folder + L"Ovix.cfg"));
  EXPECT_EQ(settings.GetString("Player", "Volume"), "35");
  EXPECT_FALSE(ovix::test::ReadWholeFile(folder + L"playlist.cfg") == before[1]);
}

}  // namespace
