#include "player/app/statistics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/tests/recording_marlet.h"

namespace ovix::player {
namespace {

using test::RecordingMarlet;

TEST(StatisticsTest, APlayReportsItsTextsCutAndItsKindInOrder) {
  RecordingMarlet marlet;
  Statistics statistics(marlet);
  PlayItem item;
  const std::string long_url(300, 'u');
  std::memcpy(item.url, long_url.data(), long_url.size());
  std::strcpy(item.content_id, "C0FFEE");
  std::strcpy(item.display_name, "Blue film");
  item.media_from = MediaFrom::kMusic;
  statistics.Play(item);
  statistics.OpenFrom(3);

  EXPECT_EQ(marlet.values, (std::vector<std::string>{"8700=" + std::string(253, 'u'), "8701=C0FFEE",
                                                     "8705=Blue film", "8008=2", "8010=3"}));
  EXPECT_EQ(marlet.log[1], "OVIX: PSKEY_PLAYCID - C0FFEE");
  EXPECT_EQ(marlet.log[4], "OVIX: PSKEY_OPENFROM - 3");
}

TEST(StatisticsTest, StartAndExitReportTheirValuesInOrder) {
  RecordingMarlet marlet;
  Statistics statistics(marlet);
  statistics.Start(262, 2);
  statistics.InstallFrom(5);
  statistics.Exit();

  ASSERT_EQ(marlet.values.size(), 5u);
  EXPECT_EQ(marlet.values[0], "8001=262");
  EXPECT_EQ(marlet.values[1], "8002=2");
  EXPECT_EQ(marlet.values[2], "8011=5");
  EXPECT_EQ(marlet.values[3], "8003=0");
  EXPECT_EQ(marlet.values[4].substr(0, 5), "8007=");
  EXPECT_EQ(marlet.log[0], "OVIX: PSKEY_VERSION - 262");
}

DWORD g_now = 0;
DWORD WINAPI Now() {
  return g_now;
}

TEST(StatisticsTest, EachEventOfAnItemCountsWholeSecondsFromItsPlayEvent) {
  RecordingMarlet marlet;
  g_now = 0xFFFFF000;  // The tick count wraps while the item plays.
  Statistics statistics(marlet, &Now);
  statistics.Play(PlayItem{});
  marlet.values.clear();
  marlet.log.clear();
  g_now += 1999;
  statistics.PlaybackStarted();
  g_now += 88'901;
  statistics.Close();
  g_now += 5'000;
  // A lyric that arrives after the close still counts from the play event.
  statistics.LyricShown();

  ASSERT_EQ(marlet.values.size(), 4u);
  EXPECT_EQ(marlet.values[0], "8009=1");
  EXPECT_EQ(marlet.values[1], "8004=90");
  EXPECT_EQ(marlet.values[2].substr(0, 5), "8006=");
  EXPECT_GT(std::stoll(marlet.values[2].substr(5)), 1'700'000'000);
  EXPECT_EQ(marlet.values[3], "8005=95");
  EXPECT_EQ(marlet.log[1], "OVIX: PSKEY_PLAYTIME - 90");
}

TEST(StatisticsTest, FailuresAreTextsOfAtMost255Bytes) {
  RecordingMarlet marlet;
  Statistics statistics(marlet);
  statistics.PlayFailed("no such file");
  // 126 two-byte characters after the 13 bytes of the head: the last one doesn't fit.
  std::string long_error;
  for (int i = 0; i < 126; ++i) long_error += "\xD6\xD0";
  statistics.PlayFailed(long_error);
  for (int kind : {1, 2, 3, 4, 5, 6, 0, 7, -1}) statistics.MissingCodec(kind);

  const std::vector<std::string> expected = {
      "8702=Play failed: no such file",
      "8702=Play failed: " + long_error.substr(0, 242),
      "8702=Miss codec: unknown",
      "8702=Miss codec: unknown",
      "8702=Miss codec: real",
      "8702=Miss codec: quicktime",
      "8702=Miss codec: flash",
      "8702=Miss codec: flash",
      "8702=Miss codec: ",
      "8702=Miss codec: ",
      "8702=Miss codec: ",
  };
  EXPECT_EQ(marlet.values, expected);
  EXPECT_EQ(marlet.log[0], "OVIX: PSKEY_PLAYFAILED - Play failed: no such file");
}

}  // namespace
}  // namespace ovix::player
