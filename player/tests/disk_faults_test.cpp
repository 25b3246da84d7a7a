// Ovix.exe whose settings files cannot be written, on a disk with no room left or made read-only:
// its saves fail with each file left as it was, it ends as usual, and once the fault is gone it
// saves again.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/file.h"
#include "common/base/module.h"
#include "player/tests/running_player.h"
#include "tests/support/files.h"

namespace {

using namespace ovix::player::test;

constexpr const wchar_t* kNames[] = {L"Ovix.cfg", L"playlist.cfg"};

std::wstring PathOf(const wchar_t* name) {
  return ovix::base::ProgramFolder() + name;
}

void PlayAndClose(const wchar_t* item) {
  const Player player(Quoted(ovix::test::FixturePath(item)));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));
  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(player.process().WaitForExit(), 0u);
}

struct DiskFault {
  const char* name;
  void (*make)();
  void (*undo)();
};

// The program folder is a small disk of the sandbox's own.
const std::wstring kFiller = PathOf(L"filler.bin");

const DiskFault kDiskFaults[] = {
    {"full disk",
     [] { ASSERT_EQ(ovix::test::FillDisk(kFiller), static_cast<DWORD>(ERROR_DISK_FULL)); },
     [] { ASSERT_TRUE(DeleteFileW(kFiller.c_str())); }},
    {"read-only files",
     [] {
       for (const wchar_t* name : kNames)
         ASSERT_TRUE(SetFileAttributesW(PathOf(name).c_str(), FILE_ATTRIBUTE_READONLY));
     },
     [] {
       for (const wchar_t* name : kNames)
         ASSERT_TRUE(SetFileAttributesW(PathOf(name).c_str(), FILE_ATTRIBUTE_NORMAL));
     }},
};

TEST(DiskFaultsTest, KeepEachFileAsItWasAndThePlayerEnds) {
  for (const DiskFault& fault : kDiskFaults) {
    SCOPED_TRACE(fault.name);
    PlayAndClose(L"blue.avi");
    std::vector<std::string> before;
    for (const wchar_t* name : kNames) before.push_back(ovix::test::ReadWholeFile(PathOf(name)));

    fault.make();
    // A new item would be saved.
    PlayAndClose(L"long_blue.avi");
    for (size_t i = 0; i < std::size(kNames); ++i) {
      SCOPED_TRACE(testing::Message() << kNames[i]);
      EXPECT_TRUE(ovix::test::ReadWholeFile(PathOf(kNames[i])) == before[i]);
      EXPECT_TRUE(
          ovix::base::ListFolder(ovix::base::ProgramFolder(), std::wstring(kNames[i]) + L".*.new")
              .empty());
    }

    fault.undo();
    PlayAndClose(L"long_blue.avi");
    EXPECT_FALSE(ovix::test::ReadWholeFile(PathOf(L"playlist.cfg")) == before[1]);
  }
}

}  // namespace
