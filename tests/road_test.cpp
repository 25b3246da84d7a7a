// The road of one request through every binary of the program folder together, with only the
// outside servers played on the loopback address, driven by real input where a user clicks.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/base/data_folder.h"
#include "common/base/file.h"
#include "common/base/ini_file.h"
#include "common/base/module.h"
#include "common/base/settings_store.h"
#include "common/base/text.h"
#include "common/ui/geometry.h"
#include "tests/support/child_windows.h"
#include "tests/support/input.h"
#include "tests/support/online_services.h"
#include "tests/support/pixels.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace ovix::test {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kMainClass[] = L"OvixWindowClass";
constexpr wchar_t kTitle[] = L"Morvane Lumo";
constexpr int kVideoTree = 2022;
// The music list's rows, and where a title stands in them.
constexpr int kMusicRowHeight = 20;
constexpr int kMusicTitleX = 60;
// The middle of the channel panel's music caption, from the panel's corner.
constexpr POINT kMusicTab{87, 17};

HWND MainWindow() {
  HWND main = FindWindowW(kMainClass, kTitle);
  return main && IsWindowVisible(main) ? main : nullptr;
}

bool Served(OnlineServices& services, std::string_view part) {
  const auto requests = services.server().requests();
  return std::ranges::any_of(requests, [&](const HttpRequest& request) {
    return request.target.find(part) != std::string::npos;
  });
}

// For a failure's message.
std::string AllServed(OnlineServices& services) {
  std::string served;
  for (const HttpRequest& request : services.server().requests()) served += request.target + "\n";
  return served;
}

// The middle of a tree row, counted among the rows shown.
POINT TreeRowPoint(HWND tree, int shown_row, int x) {
  const int height = TreeView_GetItemHeight(tree);
  return ui::ToScreen(tree, {x, shown_row * height + height / 2});
}

std::string PlaylistRow(const base::SettingsStore& playlist, const wchar_t* key, int row) {
  return base::ToUtf8(playlist.GetString(L"PlayList", key + std::to_wstring(row)));
}

TEST(RoadTest, AnEpisodeAndASearchedSongPlayAndTheNextStartReportsThem) {
  OnlineServices services;
  services.WriteSettings();
  const std::wstring playlist_path = base::ProgramFolder() + L"playlist.cfg";
  {
    const Process player(base::ProgramFolder() + L"Ovix.exe");
    HWND main = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (main = MainWindow()) != nullptr; }));
    SetForegroundWindow(main);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }));

    // The empty catalogue fills through the download service, ten seconds after the start.
    const HWND tree = FindChild(main, L"SysTreeView32", kVideoTree);
    ASSERT_TRUE(tree);
    const auto& shape = services.shape();
    ASSERT_TRUE(WaitUntil(
        [&] { return TreeView_GetCount(tree) == UINT(shape.channels + shape.types); }, 90s));
    EXPECT_TRUE(Served(services, "/ovix/release/datalite_z.dat"));
    const std::wstring vod = base::DataRootFolder() + L"vod\\";
    EXPECT_EQ(base::IniFile(vod + L"userinfo.dat").GetString(L"datalite", L"id"),
              base::ToWide(OnlineServices::kPackageId));

    // A click opens the first channel, another its first movie, and a double-click on the
    // movie's first episode plays it: the download control fetches it from its address.
    // The rows are counted from the top: the second is the movie only once the channel shows its
    // movies.
    const HTREEITEM channel = TreeView_GetRoot(tree);
    const auto shows_its_first_child = [&](HTREEITEM item) {
      const HTREEITEM child = TreeView_GetChild(tree, item);
      return child && TreeView_GetNextVisible(tree, item) == child;
    };
    Click(TreeRowPoint(tree, 0, 8));
    ASSERT_TRUE(WaitUntil([&] {
      return TreeView_GetFirstVisible(tree) == channel && shows_its_first_child(channel);
    }));
    const HTREEITEM movie = TreeView_GetChild(tree, channel);
    Click(TreeRowPoint(tree, 1, 20));
    ASSERT_TRUE(WaitUntil([&] { return shows_its_first_child(movie); }));
    // Away from the movie, whose tip would stand over its episodes.
    MoveMouse({5, 5});
    PumpFor(1500ms);
    DoubleClick(TreeRowPoint(tree, 2, 150));
    const std::string episode = base::ToUtf8(shape.media_address) + "/" +
                                std::to_string(shape.first_channel * 100000) + "/1.avi";
    ASSERT_TRUE(
        WaitUntil([&] { return Served(services, episode.substr(episode.find("/media"))); }));
    HWND video = FindWindowExW(main, nullptr, L"MorvaneMediaPlayer_VideoWindowClass", nullptr);
    ASSERT_TRUE(video);
    // The test card moves.
    EXPECT_TRUE(WaitUntil([&] {
      const Pixels before = Capture(video);
      PumpFor(700ms);
      return !(Capture(video) == before);
    }));
    SaveScreenshot(L"road_episode");

    // The music tab, a search typed and sent, and a double-click on a result's title.
    const std::vector<HWND> panels = ChildrenOfClass(main, L"WTL_VrnTabViewCtrl");
    ASSERT_EQ(panels.size(), 1u);
    Click(ui::ToScreen(panels[0], kMusicTab));
    const std::vector<HWND> lists = ChildrenOfClass(main, L"WTL_CMusicList");
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(lists[0]) != FALSE; }));
    HWND edit = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      for (HWND candidate : ChildrenOfClass(lists[0], L"Edit")) {
        if (IsWindowVisible(candidate)) edit = candidate;
      }
      return edit != nullptr;
    }));
    RECT edit_rect{};
    GetWindowRect(edit, &edit_rect);
    Click({edit_rect.left + 20, (edit_rect.top + edit_rect.bottom) / 2});
    TypeText(L"moon");
    // Its suggestions are shown before the search goes.
    ASSERT_TRUE(WaitUntil([&] { return Served(services, "/ovix_complete?ac=moon"); }));
    ASSERT_TRUE(WaitUntil([] { return ShownWindows(L"ListBox") > 0; }));
    PressKeys({VK_RETURN});
    ASSERT_TRUE(WaitUntil([&] { return Served(services, "begin="); }));
    // The results stand where the search animation stood.
    HWND results = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      for (HWND candidate : ChildrenOfClass(lists[0], L"SysListView32")) {
        if (IsWindowVisible(candidate) && ListView_GetItemCount(candidate) > 1) results = candidate;
      }
      return results != nullptr;
    }));
    PumpFor(500ms);
    DoubleClick(ui::ToScreen(results, {kMusicTitleX, kMusicRowHeight + kMusicRowHeight / 2}));
    MoveMouse({5, 5});
    ASSERT_TRUE(WaitUntil([&] { return Served(services, "/speed/s1.mp3"); }))
        << AllServed(services);

    // The song plays with its lyric, asked by its title ("moon...", every byte escaped) and singer,
    // in the video window's place.
    ASSERT_TRUE(WaitUntil([&] { return Served(services, "song=%6d%6f%6f%6e"); }))
        << AllServed(services);
    HWND lyric = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      lyric = FindWindowExW(video, nullptr, L"OvixLyricWindow", nullptr);
      return lyric && IsWindowVisible(lyric);
    }));
    EXPECT_TRUE(WaitUntil([&] {
      const Pixels before = Capture(lyric);
      PumpFor(1500ms);
      return !(Capture(lyric) == before) && Capture(lyric).Count(RGB(255, 255, 255)) > 0;
    }));
    SaveScreenshot(L"road_song_lyric");

    // At exit the player ends, and the download service ends by itself after its waits.
    const base::UniqueHandle service = OpenProcessNamed(L"Haulder.exe", SYNCHRONIZE);
    ASSERT_TRUE(service);
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_EQ(player.WaitForExit(), 0u);
    EXPECT_EQ(WaitForSingleObject(service.get(), 60000), WAIT_OBJECT_0);
  }
  base::SettingsStore saved;
  ASSERT_TRUE(saved.Load(playlist_path));
  ASSERT_EQ(saved.GetString(L"PlayList", L"PlayItemCount"), L"2");
  EXPECT_TRUE(PlaylistRow(saved, L"PlayItemUrl", 0).ends_with("/1.avi"));
  EXPECT_TRUE(PlaylistRow(saved, L"PlayItemName", 1).find("moon") != std::string::npos);
  EXPECT_TRUE(services.hub().received().empty()) << "the first run had nothing to report";

  // The next start restores the playlist, which its exit saves again, and delivers the run
  // before to the hub.
  {
    const Process player(base::ProgramFolder() + L"Ovix.exe");
    HWND main = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (main = MainWindow()) != nullptr; }));
    const std::vector<std::string> reports = services.hub().WaitForReceived(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("/1.avi"), std::string::npos) << "the episode's address";
    EXPECT_NE(reports[0].find("moon"), std::string::npos) << "the music search text";
    SaveScreenshot(L"road_restart");
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_EQ(player.WaitForExit(), 0u);
  }
  base::SettingsStore restored;
  ASSERT_TRUE(restored.Load(playlist_path));
  EXPECT_EQ(restored.GetString(L"PlayList", L"PlayItemCount"), L"2");
  EXPECT_EQ(PlaylistRow(restored, L"PlayItemUrl", 0), PlaylistRow(saved, L"PlayItemUrl", 0));
  EXPECT_EQ(PlaylistRow(restored, L"PlayItemUrl", 1), PlaylistRow(saved, L"PlayItemUrl", 1));
}

}  // namespace
}  // namespace ovix::test
