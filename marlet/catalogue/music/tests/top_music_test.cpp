#include "marlet/catalogue/music/top_music.h"

#include <gtest/gtest.h>

#include "common/base/file.h"
#include "common/base/text.h"
#include "tests/support/catalogue.h"
#include "tests/support/files.h"

namespace ovix::marlet {
namespace {

class TopMusicTest : public testing::Test {
 protected:
  std::vector<TopMusicRecord> Page(int flag, int offset, int count = 20) {
    std::vector<TopMusicRecord> records;
    charts_.GetPage(flag, offset, count, &records);
    return records;
  }

  const test::TemporaryFolder folder_;
  std::vector<std::wstring> log_;
  CTopMusic charts_{
      {.vod_folder = folder_.path(),
       .code_page = base::kCodePageGbk,
       .log = [this](const wchar_t*, const std::wstring& line) { log_.push_back(line); }}};
};

TEST_F(TopMusicTest, CountsAndPagesEachChartInTableOrder) {
  test::WriteTopMusic(folder_.path(), {{kChartNewSongs, 45}, {kChartPopular, 3}, {kChartMtv, 0}});
  ASSERT_EQ(charts_.Init(), 1);
  EXPECT_EQ(charts_.Init(), 1) << "an open database stays open";
  EXPECT_EQ(charts_.GetCount(kChartNewSongs), 45);
  EXPECT_EQ(charts_.GetCount(kChartPopular), 3);
  EXPECT_EQ(charts_.GetCount(kChartMtv), 0);
  EXPECT_EQ(charts_.GetCount(kAllCharts), 48);

  EXPECT_EQ(Page(kChartNewSongs, 0).size(), 20u);
  EXPECT_EQ(Page(kChartNewSongs, 20).size(), 20u);
  const std::vector<TopMusicRecord> last = Page(kChartNewSongs, 40);
  ASSERT_EQ(last.size(), 5u);
  EXPECT_EQ(last[0].title, test::ChineseTitle(9040));
  EXPECT_EQ(last[0].singer, test::ChineseName(9040));
  EXPECT_EQ(last[0].content_id, test::ChartContentId(kChartNewSongs, 40));
  EXPECT_EQ(last[0].album, L"专辑40");
  EXPECT_EQ(last[0].size, L"40.5M");
  EXPECT_EQ(last[0].first_number, 40);
  EXPECT_EQ(last[4].content_id, test::ChartContentId(kChartNewSongs, 44));
  EXPECT_TRUE(Page(kChartMtv, 0).empty());
  charts_.GetPage(kChartNewSongs, 0, 20, nullptr);
  EXPECT_TRUE(log_.empty());
}

TEST_F(TopMusicTest, NullTextsReadEmptyAndShortTablesGiveNothing) {
  {
    test::TestDatabase database(folder_ / L"topmusic.dat");
    database.Execute(
        "CREATE TABLE mp3_topmusic_table (a, b, c, d, e, f, g, h, i, flag INTEGER);"
        "INSERT INTO mp3_topmusic_table VALUES (NULL, NULL, NULL, 'c', NULL, NULL, NULL, NULL, "
        "NULL, 9);"
        "CREATE TABLE short (flag INTEGER);");
  }
  ASSERT_EQ(charts_.Init(), 1);
  const std::vector<TopMusicRecord> rows = Page(kChartNewSongs, 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, L"");
  EXPECT_EQ(rows[0].content_id, L"c");
  EXPECT_EQ(rows[0].last_number, 0);
}

TEST_F(TopMusicTest, WithoutAnOpenFileEveryQueryGivesNothing) {
  EXPECT_EQ(charts_.Init(), 0) << "no file";
  EXPECT_TRUE(log_.empty()) << "a missing file is no failure to tell";
  EXPECT_EQ(charts_.GetCount(kAllCharts), 0);

  test::WriteTopMusic(folder_.path(), {{kChartNewSongs, 2}});
  ASSERT_EQ(charts_.Init(), 1);
  EXPECT_EQ(charts_.UnInit(), 1);
  EXPECT_EQ(charts_.GetCount(kChartNewSongs), 0);
  EXPECT_TRUE(Page(kChartNewSongs, 0).empty());

  // A package replaces the file while it is closed.
  test::WriteWholeFile(folder_ / L"topmusic.dat", "not a database, but long enough to be read");
  EXPECT_EQ(charts_.Init(), 1) << "SQLite opens lazily";
  EXPECT_EQ(charts_.GetCount(kChartNewSongs), 0);
  EXPECT_TRUE(Page(kChartNewSongs, 0).empty());
}

TEST_F(TopMusicTest, AFileThatWillNotOpenIsToldAndTriedAgainNextTime) {
  test::WriteTopMusic(folder_.path(), {{kChartNewSongs, 2}});
  {
    // Another program holds the file for itself.
    const base::File held =
        base::File::Open(folder_ / L"topmusic.dat", GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_TRUE(held);
    EXPECT_EQ(charts_.Init(), 0);
    EXPECT_EQ(charts_.GetCount(kChartNewSongs), 0);
  }
  EXPECT_EQ(log_, std::vector<std::wstring>{L"TopMusic data initialize failed."});
  ASSERT_EQ(charts_.Init(), 1);
  EXPECT_EQ(charts_.GetCount(kChartNewSongs), 2);
}

TEST_F(TopMusicTest, ATableWithoutTheChartColumnCountsNothing) {
  {
    test::TestDatabase database(folder_ / L"topmusic.dat");
    database.Execute("CREATE TABLE mp3_topmusic_table (a, b, c, d, e, f, g, h, i);");
  }
  ASSERT_EQ(charts_.Init(), 1);
  EXPECT_EQ(charts_.GetCount(kChartNewSongs), 0);
  EXPECT_EQ(charts_.GetCount(kAllCharts), 0);
  EXPECT_TRUE(Page(kChartNewSongs, 0).empty());
}

}  // namespace
}  // namespace ovix::marlet
