#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/base/module.h"
#include "player/tests/running_player.h"
#include "tests/support/files.h"
#include "tests/support/pixels.h"
#include "tests/support/process.h"
#include "tests/support/sound.h"
#include "tests/support/wait.h"

namespace {

using namespace ovix::player::test;
using namespace std::literals;
using ovix::test::FixturePath;
using ovix::test::WaitUntil;

constexpr COLORREF kLime = RGB(0, 255, 0);
constexpr COLORREF kNoPicture = CLR_INVALID;

struct Format {
  const wchar_t* file;
  COLORREF colour;
  // Hz; 0 for a clip without sound.
  int tone;
};

// The clips that the build makes (player/CMakeLists.txt): neighbours differ in colour and tone, so
// that each one shows as itself and not as the one before it.
constexpr Format kFormats[] = {
    {L"format_h264.mp4", kRed, 440},        {L"format_hevc.mp4", kBlue, 880},
    {L"format_h264.mkv", kLime, 440},       {L"format_hevc.mkv", kRed, 880},
    {L"format_h264.mov", kBlue, 440},       {L"format_hevc.mov", kLime, 880},
    {L"format_mpeg4.avi", kRed, 440},       {L"format_mpeg4.3gp", kBlue, 880},
    {L"format_mjpeg.avi", kLime, 440},      {L"format_wmv.wmv", kRed, 880},
    {L"format_flv1.flv", kBlue, 440},       {L"format_h264.flv", kLime, 880},
    {L"format_vp8.webm", kRed, 440},        {L"format_theora.ogv", kBlue, 880},
    {L"format_mpeg1.mpg", kLime, 440},      {L"format_mpeg2.mpg", kRed, 880},
    {L"format_mpeg2.vob", kBlue, 440},      {L"format_mpeg2_named.avi", kLime, 880},
    {L"format_h264.ts", kBlue, 440},        {L"format_mpeg2.ts", kLime, 880},
    {L"format_silent.mp4", kRed, 0},        {L"format_tone.mp3", kNoPicture, 440},
    {L"format_tone.m4a", kNoPicture, 880},  {L"format_tone.ogg", kNoPicture, 440},
    {L"format_tone.flac", kNoPicture, 880}, {L"format_tone.ac3", kNoPicture, 440},
    {L"format_tone.wma", kNoPicture, 880},
};

// The tone that plays now: a sine crosses zero twice a period.
bool Sounds(int tone) {
  return WaitUntil([&] {
    const ovix::test::Sound sound = ovix::test::RecentSound(1s);
    return sound.rms > 500 && std::abs(sound.crossings_per_second - 2 * tone) < 200;
  });
}

// Each item is handed to the running player by a second start, as a user opens a file.
TEST(PlayerFormatsTest, EveryCommonFormatShowsItsPictureAndPlaysItsSound) {
  const Player player(L"");
  ASSERT_TRUE(player.found());
  for (const Format& format : kFormats) {
    SCOPED_TRACE(testing::Message() << std::string(format.file, format.file + wcslen(format.file)));
    const ovix::test::Process second(ovix::base::ProgramFolder() + L"Ovix.exe",
                                     Quoted(FixturePath(format.file)));
    EXPECT_EQ(second.WaitForExit(), 0u);
    if (format.colour != kNoPicture) {
      EXPECT_TRUE(Shows(player, format.colour));
      ovix::test::SaveScreenshot(L"player_" + std::wstring(format.file));
    }
    if (format.tone) {
      EXPECT_TRUE(Sounds(format.tone));
    }
  }
}

}  // namespace
