#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/base/settings_store.h"
#include "player/tests/content_cache.h"
#include "player/tests/running_player.h"
#include "player/tests/saved_statistics.h"
#include "tests/support/content_server.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/input.h"
#include "tests/support/sound.h"

namespace {

using namespace ovix::player::test;
using namespace std::literals;
using ovix::test::FixturePath;

constexpr wchar_t kLyricClass[] = L"OvixLyricWindow";
using ovix::test::kLyricQuery;
// One row of the lyric: the lyric window's 14-pixel font and the player's row space of 5.
constexpr int kLyricStep = 14 + 5;
// The menu's mini-mode command, which the mini window takes as the way back.
constexpr WPARAM kMiniModeCommand = 40109;

// The content server: the song is music by its content id, unless the server doesn't know the id,
// and its lyric is asked by singer and song.
class LyricServer {
 public:
  explicit LyricServer(bool knows_the_id = true) {
    ovix::test::RouteContentInfo(server_, knows_the_id);
    ovix::test::SetService(ovix::base::Service::kContentInfo, server_.host());
    ClearContentCache();
  }

  size_t RequestsFor(std::string_view query) const {
    size_t count = 0;
    for (const auto& request : server_.requests()) {
      count += request.target.find(query) != std::string::npos;
    }
    return count;
  }

 private:
  ovix::test::HttpServer server_;
};

HWND LyricWindowOf(const Player& player) {
  HWND video = FindWindowExW(player.main(), nullptr, kVideoClass, nullptr);
  return FindWindowExW(video, nullptr, kLyricClass, nullptr);
}

// The rows on which the highlight colour stands, white on black here.
int HighlightedRows(HWND lyric) {
  const ovix::test::Pixels pixels = Capture(lyric);
  int rows = 0;
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      if (pixels.At(x, y) == RGB(255, 255, 255)) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

bool ShowsTheLyric(const Player& player) {
  return WaitUntil([&] {
    HWND lyric = LyricWindowOf(player);
    return lyric && IsWindowVisible(lyric) && HighlightedRows(lyric) > 3;
  });
}

TEST(PlayerLyricTest, ASongIsIdentifiedAndItsLyricScrollsWithTheSound) {
  const LyricServer server;
  const Player player(Quoted(FixturePath(L"late_song.mp3")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(ShowsTheLyric(player));
  EXPECT_GE(server.RequestsFor("cid="), 1u);
  EXPECT_EQ(server.RequestsFor(kLyricQuery), 1u);
  // In place of the picture, filling the video window.
  HWND lyric = LyricWindowOf(player);
  RECT lyric_rect{};
  RECT video_rect{};
  GetClientRect(lyric, &lyric_rect);
  GetClientRect(GetParent(lyric), &video_rect);
  EXPECT_EQ(lyric_rect.right, video_rect.right);
  EXPECT_EQ(lyric_rect.bottom, video_rect.bottom);
  // The rows move up as the song plays, and the highlighted one stays in the middle.
  const ovix::test::Pixels before = Capture(lyric);
  EXPECT_TRUE(WaitUntil([&] { return !(Capture(lyric) == before); }));
  ovix::test::SaveScreenshot(L"player_lyric");

  // Paused, the lyric stands still; playing again, it moves on.
  RECT client{};
  GetClientRect(player.main(), &client);
  RECT video{};
  GetWindowRect(GetParent(lyric), &video);
  MapWindowPoints(nullptr, player.main(), reinterpret_cast<POINT*>(&video), 2);
  POINT play_button{video.left + 5 + 20, client.bottom - 26};
  ClientToScreen(player.main(), &play_button);
  ovix::test::Click(play_button);
  EXPECT_TRUE(WaitUntil([&] {
    const ovix::test::Pixels paused = Capture(lyric);
    PumpFor(1500ms);
    return Capture(lyric) == paused;
  }));
  // A click on the seek bar while paused moves the lyric to that time and stays paused: the tone,
  // which begins at a minute, is not heard. Then back to the start, for the silence below.
  const int seek_width = video.right - video.left - 120;
  const auto seek_bar = [&](int per_mille) {
    POINT point{video.left + 7 + seek_width * per_mille / 1000, video.bottom + 7 + 6};
    ClientToScreen(player.main(), &point);
    return point;
  };
  const ovix::test::Pixels before_seek = Capture(lyric);
  ovix::test::Click(seek_bar(800));
  EXPECT_TRUE(WaitUntil([&] { return !(Capture(lyric) == before_seek); }));
  EXPECT_TRUE(WaitUntil([&] {
    const ovix::test::Pixels paused = Capture(lyric);
    PumpFor(1500ms);
    return Capture(lyric) == paused;
  }));
  EXPECT_LT(ovix::test::RecordedSound().rms, 100);
  ovix::test::Click(seek_bar(1));
  PumpFor(500ms);
  ovix::test::Click(play_button);
  const ovix::test::Pixels resumed = Capture(lyric);
  EXPECT_TRUE(WaitUntil([&] { return !(Capture(lyric) == resumed); }));

  // Mini mode stops drawing the hidden lyric; back in the main window it moves on.
  PostMessageW(player.main(), WM_COMMAND, kMiniModeCommand, 0);
  HWND mini = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    mini = FindWindowW(kMainClass, L"Morvane Lumo (迷你模式)");
    return mini && IsWindowVisible(mini) && !IsWindowVisible(player.main());
  }));
  ovix::test::SaveScreenshot(L"player_lyric_mini");
  PostMessageW(mini, WM_COMMAND, kMiniModeCommand, 0);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(player.main()) && !IsWindowVisible(mini); }));
  // Once the window has been painted again, only a running lyric changes it.
  PumpFor(500ms);
  const ovix::test::Pixels back = Capture(lyric);
  EXPECT_TRUE(WaitUntil([&] { return !(Capture(lyric) == back); }));

  // The song is silent for its first minute: sound soon after a drag of eight rows, to the
  // lyric's ninth line at 80 s, shows that the player was told where to go. (The last line's
  // row stands for 20 s after its time, past the end of this song.)
  EXPECT_LT(ovix::test::RecordedSound().rms, 100);
  RECT screen{};
  GetWindowRect(lyric, &screen);
  const int x = (screen.left + screen.right) / 2;
  ovix::test::Drag(POINT{x, screen.bottom - 10}, POINT{x, screen.bottom - 10 - 8 * kLyricStep});
  EXPECT_TRUE(WaitUntil([] { return ovix::test::RecordedSound().rms > 500; }, kPrompt));

  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  ASSERT_EQ(player.process().WaitForExit(), 0u);
  const std::string saved = LatestSavedValues();
  const auto lyric_time = SavedValue(saved, 8005);
  ASSERT_TRUE(lyric_time) << saved;
  EXPECT_LE(std::stoi(*lyric_time), 10);
  // The playlist named the row after what the song turned out to be.
  ovix::base::SettingsStore playlist;
  ASSERT_TRUE(playlist.Load(ovix::base::ProgramFolder() + L"playlist.cfg"));
  EXPECT_EQ(playlist.GetString(L"PlayList", L"PlayItemName0"), L"歌手 - 月亮");
}

// The song's own tags name it when the server doesn't know it.
TEST(PlayerLyricTest, ASongTheServerDoesNotKnowIsAskedByItsTags) {
  const LyricServer server(false);
  const Player player(Quoted(FixturePath(L"late_song.mp3")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(ShowsTheLyric(player));
  EXPECT_GE(server.RequestsFor("cid="), 1u);
  EXPECT_EQ(server.RequestsFor(kLyricQuery), 1u);

  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  ASSERT_EQ(player.process().WaitForExit(), 0u);
  const auto lyric_time = SavedValue(LatestSavedValues(), 8005);
  ASSERT_TRUE(lyric_time);
  EXPECT_LE(std::stoi(*lyric_time), 10);
}

}  // namespace
