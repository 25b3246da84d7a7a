/*
 * Runs the folder walk in two ways: directly through WalkFolder, and as a FolderScan whose name
 * filter is used to hold the walk at a chosen moment. Events shared between the filter and the
 * test put the two sides in order, so the outcomes do not hang on disk speed. The collected paths
 * are compared with lists worked out beforehand. Trees are built in temporary folders, apart from
 * the one with links, which is a fixture.
 */
#include "marlet/core/playlist/folder_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "common/base/file.h"
#include "common/base/path.h"
#include "common/ui/geometry.h"
#include "tests/support/files.h"
#include "tests/support/host_frame.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::chrono_literals;

std::vector<std::wstring> Walked(const std::wstring& folder, bool subfolders) {
  std::vector<std::wstring> paths;
  WalkFolder(
      folder, subfolders, [](std::wstring_view name) { return name.ends_with(L".avi"); },
      [&](FoundFile file) { paths.push_back(file.path); });
  return paths;
}

TEST(FolderScanTest, AFolderTooDeepForThePathLimitIsNotEntered) {
  const test::TemporaryFolder folder;
  // Levels of 40 characters, each with a file, down past the longest path.
  std::wstring level = folder.path();
  std::vector<std::wstring> files;
  // Going to twice the limit makes sure that some files lie beyond it, whatever the length of the
  // temporary folder's own path.
  while (level.size() < 2 * kLongestScanPath) {
    // 39 letters and the separator make the 40 characters of a level.
    level = base::JoinPath(level, std::wstring(39, L'd'));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + level).c_str(), nullptr));
    files.push_back(level + L"\\f.avi");
    test::WriteWholeFile(L"\\\\?\\" + files.back(), "x");
  }
  std::vector<std::wstring> reachable;
  for (const std::wstring& file : files) {
    // The limit is inclusive: a file whose path has exactly kLongestScanPath characters must still
    // be found.
    if (file.size() <= kLongestScanPath) reachable.push_back(file);
  }
  // These two checks keep the comparison meaningful: the tree must have files on both sides of the
  // limit.
  ASSERT_FALSE(reachable.empty());
  ASSERT_LT(reachable.size(), files.size());
  std::vector<std::wstring> walked = Walked(folder.path(), true);
  std::sort(walked.begin(), walked.end());
  std::sort(reachable.begin(), reachable.end());
  EXPECT_EQ(walked, reachable);
  // The top folder holds just the first level and no file, so a walk without subfolders finds
  // nothing.
  EXPECT_TRUE(Walked(folder.path(), false).empty());
}

TEST(FolderScanTest, TheWindowsGoOnAnsweringWhileAWalkIsSlow) {
  test::HostFrame window(L"TestScanWindow", ui::RectAt(0, 0, 50, 50));
  const test::TemporaryFolder folder;
  for (const wchar_t* name : {L"1.avi", L"2.avi", L"3.avi"})
    test::WriteWholeFile(folder / name, "x");
  // The walk stops at its first file, as on a slow disk, until the window has answered.
  base::Event walking;
  base::Event answered_event;
  FolderScan scan(folder.path(), false, [&](std::wstring_view) {
    walking.Set();
    answered_event.Wait(60s);
    return true;
  });
  std::atomic<bool> answered = false;
  std::thread caller([&] {
    if (!walking.Wait(60s)) return;
    DWORD_PTR result = 0;
    // The message goes from another thread to a window of the test's thread, so it returns in time
    // only if Run keeps handling messages while the filter is blocked.
    answered = SendMessageTimeoutW(window.window(), WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
    // Set even when the send timed out, so that a failure does not hold the walk for the full
    // minute.
    answered_event.Set();
  });
  std::vector<std::wstring> added;
  EXPECT_TRUE(
      scan.Run([&](const FoundFile& file) { added.push_back(file.name); }, [] { return true; }));
  caller.join();
  EXPECT_TRUE(answered);
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::wstring>{L"1.avi", L"2.avi", L"3.avi"}));
}

TEST(FolderScanTest, AQuitOrAClosedOwnerEndsTheWait) {
  const test::TemporaryFolder folder;
  test::WriteWholeFile(folder / L"1.avi", "x");
  base::Event release;
  const auto slow = [&](std::wstring_view) { return release.Wait(60s); };
  {
    FolderScan scan(folder.path(), false, slow);
    // The quit message is queued before Run starts. Run must give up with false and put the
    // message back with its exit code 7, or the program's outer loop would never learn of it.
    PostQuitMessage(7);
    EXPECT_FALSE(scan.Run([](const FoundFile&) {}, [] { return true; }));
    MSG quit{};
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "posted again";
    EXPECT_EQ(quit.wParam, 7u);
    release.Set();
  }
  release.Reset();
  {
    FolderScan scan(folder.path(), false, slow);
    // This gives the waiting Run a message to wake up for; the second callback then answers false,
    // as for an owner that is gone.
    PostMessageW(nullptr, WM_NULL, 0, 0);
    EXPECT_FALSE(scan.Run([](const FoundFile&) {}, [] { return false; }));
    release.Set();
  }
}

TEST(FolderScanTest, LinksBackIntoTheTreeAreNotFollowedTwice) {
  std::vector<std::wstring> found = Walked(test::FixturePath(L"scan_tree"), true);
  EXPECT_EQ(found, (std::vector<std::wstring>{test::FixturePath(L"scan_tree\\sub\\b.avi")}));
}

}  // namespace
}  // namespace ovix::marlet
