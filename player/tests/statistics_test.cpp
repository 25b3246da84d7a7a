#include "player/app/statistics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ovix::player {
namespace {

// The data center and log as the statistics see them: every value, in order.
class RecordingMarlet : public MarletBridge {
 public:
  void Log(std::string_view line) override { log.emplace_back(line); }
  void ClearPlaylist() override {}
  int AddPlaylistItem(std::string_view, std::string_view) override { return -1; }
  int AddPlaylistItemByName(std::string_view, std::string_view, std::string_view) override {
    return -1;
  }
  void PlayPlaylistItem(int) override {}
  int PlaylistRowCount() override { return 0; }
  void SetStatInteger(int key, int value) override {
    values.push_back(std::to_string(key) + "=" + std::to_string(value));
  }
  void SetStatText(int key, std::string_view text) override {
    values.push_back(std::to_string(key) + "=" + std::string(text));
  }

  std::vector<std::string> values;
  std::vector<std::string> log;
};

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

}  // namespace
}  // namespace ovix::player
