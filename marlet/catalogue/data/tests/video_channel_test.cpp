/*
 * Tests CVideoChannel on small catalogues written into a temporary folder: pubinfo.dat lists
 * channels and types, a file such as 1.dat holds one channel's movies, and radioinfo.dat the radio
 * stations. A test writes its files, loads the lists and then reads movies, sub-items or search
 * results through the channel object. Channels without a file are dropped from the lists, while
 * damaged files stay listed and fail when they are read, which the log records. Load and UnInit
 * must close the databases so that an update can replace the files.
 */
#include "marlet/catalogue/data/video_channel.h"

#include <gtest/gtest.h>

#include "common/base/format.h"
#include "common/base/text.h"
#include "tests/support/catalogue.h"
#include "tests/support/files.h"

namespace ovix::marlet {
namespace {

using test::MovieRow;
using test::SubRow;

class VideoChannelTest : public testing::Test {
 protected:
  // Made on first use, so a test can write its files beforehand, or set channel_ itself when it
  // needs other options.
  CVideoChannel& Channel() {
    if (!channel_) {
      channel_ = std::make_unique<CVideoChannel>(
          VideoChannelOptions{.vod_folder = folder_.path(),
                              .code_page = base::kCodePageGbk,
                              .log = [this](const wchar_t* module, const std::wstring& line) {
                                log_.push_back(module + (L": " + line));
                              }});
    }
    return *channel_;
  }

  // Loads and reads both lists, as a tree load does, so the search knows the channels.
  void LoadTrees() {
    ASSERT_TRUE(Channel().Load());
    ASSERT_TRUE(Channel().GetChannelList(&channels_));
    ASSERT_TRUE(Channel().GetMovieTypeInfoList(&types_));
  }

  // Gives each hit as "<channel>:<movie>:<name>", such as "1:10:Star 大战", so one comparison covers
  // order, origin and name.
  std::vector<std::wstring> Search(const std::wstring& keyword) {
    std::vector<MovieInfo> found;
    EXPECT_TRUE(Channel().GetMovieInfoListByMovieName(keyword, &found));
    std::vector<std::wstring> names;
    for (const MovieInfo& movie : found) {
      names.push_back(base::Format(L"%d:%d:%ls", movie.channel_id, movie.movie_id(), movie.name()));
    }
    return names;
  }

  test::TemporaryFolder folder_;
  // Declared after folder_ and so destroyed before it, while the folder with the database files
  // still exists.
  std::unique_ptr<CVideoChannel> channel_;
  std::vector<std::wstring> log_;
  std::vector<ChannelInfo> channels_;
  std::vector<MovieTypeInfo> types_;
};

TEST_F(VideoChannelTest, ReadsTheGeneratedCatalogue) {
  // The generator numbers movies from channel times 100000, so channel 2 holds 200000 to 200002.
  test::WriteCatalogue(folder_.path(), {.channels = 2, .movies_per_channel = 3, .types = 1});
  LoadTrees();

  ASSERT_EQ(channels_.size(), 2u);
  EXPECT_EQ(channels_[0].channel_id, 1);
  EXPECT_EQ(channels_[0].name, L"频道1");
  EXPECT_EQ(channels_[0].movie_ids, (std::vector<int>{100000, 100001, 100002}));
  ASSERT_EQ(types_.size(), 1u);
  EXPECT_EQ(types_[0].name, L"类型1");
  ASSERT_EQ(types_[0].entries.size(), 2u);
  EXPECT_EQ(types_[0].entries[1].channel_id, 2);
  EXPECT_EQ(types_[0].entries[1].name, L"分类1-2");

  MovieInfo movie;
  movie.channel_id = 2;
  ASSERT_TRUE(Channel().GetMovieInfo(2, 200001, &movie));
  EXPECT_EQ(movie.channel_id, 2);
  EXPECT_EQ(movie.name(), test::ChineseTitle(200001));
  EXPECT_EQ(movie.director(), test::ChineseName(200008));
  EXPECT_EQ(movie.listed_number(), 1);
  EXPECT_EQ(movie.description(), test::ChineseTitle(200001) + L"的简介");
  EXPECT_FALSE(Channel().GetMovieInfo(2, 999, &movie));
  EXPECT_TRUE(Channel().GetMovieInfo(2, 999, nullptr)) << "without a record: the file exists";
  // There is no 7.dat, so even the question without a record is answered with false.
  EXPECT_FALSE(Channel().GetMovieInfo(7, 999, nullptr));

  std::vector<MovieInfo> by_type;
  // For 2 the result is the three movies of channel 2, in the order of their ids.
  ASSERT_TRUE(Channel().GetMovieInfoListByType(2, &by_type));
  ASSERT_EQ(by_type.size(), 3u);
  EXPECT_EQ(by_type[2].movie_id(), 200002);
  EXPECT_EQ(by_type[2].channel_id, 2);

  std::vector<MovieInfo> listed;
  // The result follows the order of the request and not that of the ids. The unknown id 5 is
  // skipped without making the call fail, so two of three come back.
  ASSERT_TRUE(Channel().GetMovieInfoList(1, {100002, 5, 100000}, &listed));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].movie_id(), 100002);
  EXPECT_EQ(listed[1].movie_id(), 100000);
}

TEST_F(VideoChannelTest, SubItemsComeInTheirStoredOrder) {
  test::WriteCatalogue(folder_.path(), {.channels = 1, .movies_per_channel = 1, .types = 0});
  {
    test::TestDatabase database(folder_ / L"1.dat");
    database.Insert("t_moviesubinfolist", SubRow(100000, 9, 0, L"序章", L"http://127.0.0.1/p"));
    database.Insert("t_moviesubinfolist", SubRow(100000, 0, 2, L"第二集b", L"u"));
  }
  LoadTrees();
  std::vector<MovieSubInfo> subs;
  ASSERT_TRUE(Channel().GetSubInfoList(1, 100000, &subs));
  std::vector<std::wstring> names;
  for (const MovieSubInfo& sub : subs) names.push_back(sub.name());
  // The second number given to SubRow goes before the first: 0 puts 序章 at the front in spite of
  // its 9. 第二集b was inserted last and still precedes 第2集, so the order of insertion does not
  // decide.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"序章", L"第1集", L"第二集b", L"第2集"}));
  EXPECT_EQ(subs[0].url(), L"http://127.0.0.1/p");
  EXPECT_EQ(subs[1].url(), L"http://127.0.0.1/100000/1.wmv");
}

TEST_F(VideoChannelTest, ChannelsAndTypesWithoutTheirFileAreLeftOut) {
  test::WriteCatalogue(folder_.path(), {.channels = 3, .movies_per_channel = 2, .types = 2});
  {
    test::TestDatabase pubinfo(folder_ / L"pubinfo.dat");
    // A type whose only entry names a channel without a file.
    pubinfo.Insert("t_typeinfolist", {9, L"空类型", 44, L"无"});
  }
  // pubinfo.dat still names channel 2; only its file goes. Nothing has opened the file yet, so the
  // deletion can succeed.
  DeleteFileW((folder_ / L"2.dat").c_str());
  LoadTrees();
  std::vector<int> ids;
  for (const ChannelInfo& channel : channels_) ids.push_back(channel.channel_id);
  // Channel 3 is still listed, so a missing file does not end the reading of the list.
  EXPECT_EQ(ids, (std::vector<int>{1, 3}));
  // Of the two generated types and type 9, the last has lost its only entry and is dropped with
  // it.
  ASSERT_EQ(types_.size(), 2u);
  // Three channels less the one without a file.
  EXPECT_EQ(types_[0].entries.size(), 2u);
  // A title from the removed channel gives no hit, yet the search succeeds and still reaches
  // channel 3 behind the gap.
  EXPECT_TRUE(Search(test::ChineseTitle(200000)).empty());
  EXPECT_EQ(Search(test::ChineseTitle(300001)),
            (std::vector<std::wstring>{L"3:300001:" + test::ChineseTitle(300001)}));
}

TEST_F(VideoChannelTest, SearchMatchesNameOrActorsCaseSensitivelyAndListsAnIdOnce) {
  {
    test::TestDatabase pubinfo(folder_ / L"pubinfo.dat");
    test::CreatePubinfo(pubinfo);
    pubinfo.Insert("t_channelinfolist", {1, L"甲", 10});
    pubinfo.Insert("t_channelinfolist", {2, L"乙", 10});
  }
  for (const int channel : {1, 2}) {
    test::TestDatabase database(folder_ / base::Format(L"%d.dat", channel));
    test::CreateChannelTables(database);
    // Movie 10 exists in both channels and is expected once, from channel 1, which is searched
    // first.
    database.Insert("t_movieinfolist", MovieRow(10, L"Star 大战", L"", L""));
    // The name does not contain the keyword, so ids 100 and 200 can be found only through the
    // actors.
    database.Insert("t_movieinfolist", MovieRow(channel * 100, L"其他", L"", L"Star演员"));
    database.Insert("t_movieinfolist", MovieRow(channel * 100 + 1, L"star小写", L"", L""));
  }
  LoadTrees();
  EXPECT_EQ(Search(L"Star"),
            (std::vector<std::wstring>{L"1:10:Star 大战", L"1:100:其他", L"2:200:其他"}));
  // Neither "Star" nor "star" may match, which is why the test also holds a lower-case title.
  EXPECT_EQ(Search(L"STAR"), std::vector<std::wstring>{});
}

TEST_F(VideoChannelTest, AByteMatchAcrossCharactersIsNoMatch) {
  {
    test::TestDatabase pubinfo(folder_ / L"pubinfo.dat");
    test::CreatePubinfo(pubinfo);
    pubinfo.Insert("t_channelinfolist", {1, L"甲", 1});
    test::TestDatabase database(folder_ / L"1.dat");
    test::CreateChannelTables(database);
    // One character whose second byte is 'A'.
    const std::wstring title = base::ToWide("\x81\x41", base::kCodePageGbk);
    // Makes sure that the two bytes really form one character; as two characters, the second would
    // be a true "A".
    ASSERT_EQ(title.size(), 1u);
    database.Insert("t_movieinfolist", MovieRow(1, title, L"", L""));
  }
  LoadTrees();
  // A comparison of bytes alone would find 0x41 inside the stored title, so a hit has to be
  // confirmed on whole characters.
  EXPECT_TRUE(Search(L"A").empty());
}

TEST_F(VideoChannelTest, SearchStopsAChannelAtAHundredAndLetsEachFurtherOneAddOne) {
  {
    test::TestDatabase pubinfo(folder_ / L"pubinfo.dat");
    test::CreatePubinfo(pubinfo);
    for (const int channel : {1, 2, 3}) {
      pubinfo.Insert("t_channelinfolist", {channel, L"频道", channel});
      test::TestDatabase database(folder_ / base::Format(L"%d.dat", channel));
      test::CreateChannelTables(database);
      // One transaction for the 120 rows spares SQLite a commit to disk for each insert.
      database.Begin();
      for (int m = 0; m < 120; ++m) {
        database.Insert("t_movieinfolist", MovieRow(channel * 1000 + m, L"同名电影", L"", L""));
      }
      database.Commit();
    }
  }
  LoadTrees();
  const std::vector<std::wstring> found = Search(L"同名");
  // Channel 1 fills the hundred with 1000 to 1099, and channels 2 and 3 add one hit each: 100 + 1
  // + 1. Each channel has 120 matches, so without a limit there would be 360.
  ASSERT_EQ(found.size(), 102u);
  EXPECT_EQ(found[99], L"1:1099:同名电影");
  EXPECT_EQ(found[100], L"2:2000:同名电影");
  EXPECT_EQ(found[101], L"3:3000:同名电影");
}

TEST_F(VideoChannelTest, MissingAndDamagedFilesFailWithoutHarm) {
  // The same object is loaded again below once the files exist, so a failed Load must not stick.
  EXPECT_FALSE(Channel().Load()) << "no pubinfo.dat";
  EXPECT_FALSE(Channel().GetChannelList(&channels_));
  std::vector<MovieInfo> none;
  EXPECT_FALSE(Channel().GetMovieInfoListByMovieName(L"x", &none));

  test::WriteCatalogue(folder_.path(), {.channels = 2, .movies_per_channel = 2});
  // The file exists but is no database, so channel 2 passes the check for its file and fails when
  // it is queried.
  test::WriteWholeFile(folder_ / L"2.dat", std::string(8192, '\x55'));
  LoadTrees();
  EXPECT_EQ(channels_.size(), 2u);
  std::vector<MovieInfo> found;
  // False says that the result is incomplete. The one hit comes from channel 1, which was searched
  // before the damaged one.
  EXPECT_FALSE(Channel().GetMovieInfoListByMovieName(test::ChineseTitle(100001), &found));
  ASSERT_EQ(found.size(), 1u) << "what was found before the damaged channel stays";
  std::vector<MovieInfo> by_type;
  // Unlike the search, this call returns true with an empty list, so only the log shows that the
  // channel could not be read.
  EXPECT_TRUE(Channel().GetMovieInfoListByType(2, &by_type));
  EXPECT_TRUE(by_type.empty());
  EXPECT_EQ(log_.back(), L"channel: Failed GetMovieInfo. MovieType: 2");
  // An expansion of the damaged channel says which movies could not be read.
  std::vector<MovieInfo> listed;
  EXPECT_TRUE(Channel().GetMovieInfoList(2, {200000, 200001}, &listed));
  EXPECT_TRUE(listed.empty());
  ASSERT_GE(log_.size(), 2u);
  // Each unreadable movie gets a line of its own, in the order of the request.
  EXPECT_EQ(log_[log_.size() - 2], L"channel: Failed GetMovieInfo. ChannelId: 2, MovieID: 200000");
  EXPECT_EQ(log_.back(), L"channel: Failed GetMovieInfo. ChannelId: 2, MovieID: 200001");
  // Looked up in the whole log, because the calls after the search have added lines behind this
  // one.
  EXPECT_NE(std::find(log_.begin(), log_.end(),
                      L"channel: Failed GetMovieInfoListByMovieName. MovieName: " +
                          test::ChineseTitle(100001)),
            log_.end());

  // The damaged pubinfo.dat: the open succeeds, the first query fails.
  Channel().UnInit();
  test::WriteWholeFile(folder_ / L"pubinfo.dat", std::string(8192, '\x55'));
  ASSERT_TRUE(Channel().Load());
  std::vector<ChannelInfo> channels;
  EXPECT_FALSE(Channel().GetChannelList(&channels));
  EXPECT_EQ(log_.back(), L"channel: Failed to call GetChannelList");
}

TEST_F(VideoChannelTest, RadioListIsReadOnceOpenAndClosedByUnInit) {
  std::vector<RadioInfo> radios;
  // The failure is not remembered: the same object reads the list once the file has appeared.
  EXPECT_FALSE(Channel().GetRadioList(&radios)) << "no radioinfo.dat";
  {
    test::TestDatabase database(folder_ / L"radioinfo.dat");
    test::CreateRadioTable(database);
    // The sixth column is null and must come back as an empty text, checked below as texts[5].
    database.Insert("radio_info", {L"音乐台", L"", L"", L"", L"http://127.0.0.1/r", nullptr});
  }
  ASSERT_TRUE(Channel().GetRadioList(&radios));
  ASSERT_EQ(radios.size(), 1u);
  EXPECT_EQ(radios[0].name(), L"音乐台");
  EXPECT_EQ(radios[0].url(), L"http://127.0.0.1/r");
  EXPECT_EQ(radios[0].texts[5], L"");
  // Without this the open connection would keep Windows from deleting the file.
  EXPECT_TRUE(Channel().UnInit());
  // Closed, so the file can be replaced as a package would.
  EXPECT_TRUE(DeleteFileW((folder_ / L"radioinfo.dat").c_str()));

  // A damaged file opens, and its read fails.
  test::WriteWholeFile(folder_ / L"radioinfo.dat", std::string(8192, '\x55'));
  radios.clear();
  // UnInit made the object let go of the first file, so this call opens the new one and meets the
  // damage.
  EXPECT_FALSE(Channel().GetRadioList(&radios));
  EXPECT_TRUE(radios.empty());
  EXPECT_EQ(log_.back(), L"channel: Failed to call get record from radioinfo.dat");
}

TEST_F(VideoChannelTest, LoadClosesEveryDatabaseBeforeThePackageIsApplied) {
  test::WriteCatalogue(folder_.path(), {.channels = 1, .movies_per_channel = 1});
  int loads = 0;
  bool replaced = false;
  channel_ = std::make_unique<CVideoChannel>(VideoChannelOptions{
      .vod_folder = folder_.path(), .code_page = base::kCodePageGbk, .apply_package = [&] {
        // The callback runs in each Load. The first time there is nothing to replace; the second
        // time databases have been used and must be closed by now.
        if (++loads == 1) return;
        // Windows refuses to delete a file that SQLite holds open, so replaced becomes true only
        // if both connections are closed.
        replaced = DeleteFileW((folder_ / L"1.dat").c_str()) &&
                   DeleteFileW((folder_ / L"pubinfo.dat").c_str());
        // The new catalogue starts at channel 5, so the list read later shows whether it comes
        // from the new file or the old one.
        test::WriteCatalogue(folder_.path(),
                             {.channels = 1, .movies_per_channel = 1, .first_channel = 5});
      }});
  std::vector<MovieInfo> movies;
  ASSERT_TRUE(Channel().Load());
  // Reads 1.dat, so that the second Load has a channel database to deal with besides pubinfo.dat.
  ASSERT_TRUE(Channel().GetMovieInfoListByType(1, &movies));
  ASSERT_TRUE(Channel().Load());
  EXPECT_TRUE(replaced);
  ASSERT_TRUE(Channel().GetChannelList(&channels_));
  ASSERT_EQ(channels_.size(), 1u);
  // Load must open pubinfo.dat after the callback; opened earlier, it would still give channel 1.
  EXPECT_EQ(channels_[0].channel_id, 5);
}

}  // namespace
}  // namespace ovix::marlet
