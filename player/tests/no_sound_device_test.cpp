#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "player/tests/running_player.h"
#include "tests/support/files.h"
#include "tests/support/pixels.h"
#include "tests/support/wait.h"

namespace {

using namespace ovix::player::test;
using ovix::test::FixturePath;
using ovix::test::WaitUntil;

constexpr wchar_t kLyricClass[] = L"OvixLyricWindow";

// This machine has no sound device: a film plays its picture in silence, a song plays on the
// clock, and neither fails.
TEST(PlayerNoSoundDeviceTest, AFilmShowsItsPictureAndASongPlaysSilently) {
  const Player player(Quoted(FixturePath(L"format_h264.mp4")) + L" " +
                      Quoted(FixturePath(L"format_tone.m4a")) + L" " +
                      Quoted(FixturePath(L"blue.avi")));
  ASSERT_TRUE(player.found());
  bool failed = false;
  const auto failure_seen = [&] {
    failed = failed || FindWindowW(L"#32770", L"Morvane Lumo") != nullptr;
    return failed;
  };
  // The film, H.264 with AAC sound.
  EXPECT_TRUE(WaitUntil([&] { return failure_seen() || player.ShareOf(kRed) > 0.5; }));
  EXPECT_FALSE(failed);
  ovix::test::SaveScreenshot(L"player_film_without_sound_device");
  // The song stands in the lyric's place while it plays.
  const HWND video = FindWindowExW(player.main(), nullptr, kVideoClass, nullptr);
  EXPECT_TRUE(WaitUntil([&] {
    const HWND lyric = FindWindowExW(video, nullptr, kLyricClass, nullptr);
    return failure_seen() || (lyric && IsWindowVisible(lyric));
  }));
  EXPECT_FALSE(failed);
  // Once its time has run, the next item.
  EXPECT_TRUE(WaitUntil([&] { return failure_seen() || player.ShareOf(kBlue) > 0.5; }));
  EXPECT_FALSE(failed);
}

}  // namespace
