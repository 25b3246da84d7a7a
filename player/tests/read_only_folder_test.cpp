// Ovix.exe started from a program folder, and with a data folder, that refuse every write as a
// read-only disk does: it starts, plays and ends as usual, and leaves every file there as it was.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/base/ini_file.h"
#include "common/base/module.h"
#include "common/base/path.h"
#include "common/base/registry.h"
#include "player/tests/running_player.h"
#include "tests/support/files.h"

namespace {

using namespace ovix::player::test;
using ovix::test::FixturePath;
using ovix::test::kReadOnlyProgramFolder;

// The data root is the folder of the installed program that the registry names.
void InstallAt(const std::wstring& folder) {
  ASSERT_TRUE(ovix::base::RegistryKey::Create(HKEY_LOCAL_MACHINE, ovix::base::kOvixRegistryKey)
                  .WriteString(L"Path", folder + L"Ovix.exe"));
}

void PlayAndClose(const std::wstring& folder, const wchar_t* item) {
  const Player player(Quoted(FixturePath(item)), folder);
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));
  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(player.process().WaitForExit(), 0u);
}

TEST(ReadOnlyFolderTest, ThePlayerPlaysAndKeepsEveryFile) {
  // A run that could write leaves the settings, the playlist and the data folders.
  InstallAt(ovix::base::ProgramFolder());
  PlayAndClose(ovix::base::ProgramFolder(), L"blue.avi");
  // The statistics name their last values file by its whole path, which for this folder seen under
  // a second name would lead out of it.
  const ovix::base::IniFile hubrin(ovix::base::ProgramFolder() + L"Hubrin.ini");
  const std::wstring values = hubrin.GetString(L"Common", L"LastStaticFile");
  ASSERT_FALSE(values.empty());
  ASSERT_TRUE(
      hubrin.SetString(L"Common", L"LastStaticFile",
                       kReadOnlyProgramFolder + std::wstring(ovix::base::FileNameOf(values))));
  const auto before = ovix::test::FolderContents(ovix::base::ProgramFolder());
  ASSERT_TRUE(before.contains(L"Ovix.cfg"));
  ASSERT_TRUE(before.contains(L"playlist.cfg"));

  // The same folder, read-only: a new item and a new place would be saved.
  InstallAt(kReadOnlyProgramFolder);
  PlayAndClose(kReadOnlyProgramFolder, L"long_blue.avi");
  const auto after = ovix::test::FolderContents(ovix::base::ProgramFolder());
  EXPECT_EQ(ovix::test::ChangedFiles(before, after), "");
}

}  // namespace
