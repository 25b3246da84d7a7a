#include <gtest/gtest.h>

#include "marlet/catalogue/data/sql_database.h"
#include "marlet/catalogue/data/video_channel.h"
#include "marlet/catalogue/music/top_music.h"
#include "tests/support/catalogue.h"
#include "tests/support/files.h"

// A process of its own: once bound, the library stays for the process's life.
namespace ovix::marlet {
namespace {

TEST(SqliteMissingTest, EveryOpenReportsTheDatabaseClosedAndTellsTheUserEachTime) {
  int notices = 0;
  SetSqliteLibraryOptions({.file = L"no_such_sqlite.dll", .on_failure = [&] { ++notices; }});
  const test::TemporaryFolder folder;
  // The files are there; only the library is missing.
  test::WriteWholeFile(folder / L"pubinfo.dat", "");
  test::WriteWholeFile(folder / L"1.dat", "");

  SqlDatabase database;
  EXPECT_FALSE(database.Open("x.dat"));
  EXPECT_FALSE(database.Open("x.dat"));
  EXPECT_EQ(notices, 2);
  EXPECT_THROW(database.Query("SELECT 1;"), SqlException);

  CVideoChannel channel({.vod_folder = folder.path()});
  EXPECT_FALSE(channel.Load());
  std::vector<ChannelInfo> channels;
  EXPECT_FALSE(channel.GetChannelList(&channels));
  EXPECT_FALSE(channel.GetMovieInfo(1, 1, nullptr));
  EXPECT_EQ(notices, 3);

  test::WriteWholeFile(folder / L"topmusic.dat", "");
  std::vector<std::wstring> lines;
  CTopMusic charts(
      {.vod_folder = folder.path(),
       .log = [&](const wchar_t*, const std::wstring& line) { lines.push_back(line); }});
  EXPECT_EQ(charts.Init(), 0);
  EXPECT_EQ(charts.GetCount(kAllCharts), 0);
  EXPECT_EQ(lines, std::vector<std::wstring>{L"TopMusic data initialize failed."});
  EXPECT_EQ(notices, 4);

  // A file that lacks the functions counts as missing: this one is no SQLite at all.
  SetSqliteLibraryOptions({.file = L"kernel32.dll", .on_failure = [&] { ++notices; }});
  EXPECT_FALSE(database.Open("x.dat"));
  EXPECT_EQ(notices, 5);
}

}  // namespace
}  // namespace ovix::marlet
