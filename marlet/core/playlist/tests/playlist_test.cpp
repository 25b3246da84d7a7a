/*
 * Tests the playlist's logic without a window: adding and deleting rows, stepping, failure marks,
 * fetching urls, and saving and loading. The playlist works on a ListRows and calls out to a host,
 * here a fake that notes the calls and lets a test choose some of the answers. Results of fetches
 * are delivered by hand through OnMusicUrl and OnPlayUrl with the id that the request carried.
 * Tests that write files use a second fixture with a temporary folder and a settings store.
 */
#include "marlet/core/playlist/playlist.h"

#include <gtest/gtest.h>

#include "common/base/format.h"
#include "tests/support/files.h"

namespace ovix::marlet {
namespace {

// Notes what the playlist asks for in public vectors and counters, which the tests read and clear.
// Selecting a row is carried out for real on the shared rows; redrawing and logging do nothing.
class FakeHost : public PlaylistHost {
 public:
  explicit FakeHost(ListRows& rows) : rows_(rows) {}

  bool callback = true;
  // The answer to RequestPlayUrl; false stands for a fetch that could not be started.
  bool requests_start = true;
  std::vector<std::wstring> played;
  std::vector<std::pair<int, bool>> removed;
  std::vector<std::pair<int, int>> added;
  std::vector<std::pair<int, int>> pre_downloads;
  std::vector<std::pair<int32_t, bool>> url_requests;
  std::vector<std::wstring> identified;
  int appended = 0;
  bool tab_modified = false;

  bool HasCallback() const override { return callback; }
  void OnPlay(const PlaylistItemData& item, std::wstring_view name) override {
    // Url and shown name are joined by a bar, so one string checks both.
    played.push_back(item.url + L"|" + std::wstring(name));
  }
  void OnRowsRemoved(int count, bool current) override { removed.emplace_back(count, current); }
  void OnRowsAdded(int first, int count) override { added.emplace_back(first, count); }
  void OnPreDownloadReady(int kind, int row) override { pre_downloads.emplace_back(kind, row); }
  bool RequestPlayUrl(int32_t id, const PlayItemProp&, bool pre) override {
    url_requests.emplace_back(id, pre);
    return requests_start;
  }
  void QueueIdentify(int32_t, const std::wstring& url, const std::wstring&,
                     const std::wstring&) override {
    identified.push_back(url);
  }
  void OnRowAppended() override { ++appended; }
  void Redraw(int) override {}
  void SelectRow(int row) override { rows_.Select(row, 1, 0); }
  void Log(const std::wstring&) override {}
  bool IsTabStateModified(const base::SettingsStore&) const override { return tab_modified; }
  void SaveTabState(base::SettingsStore& store) const override {
    store.SetString(kPlaylistSection, L"TabPosition1", L"2");
  }

 private:
  ListRows& rows_;
};

class PlaylistTest : public testing::Test {
 protected:
  // Rows named a, b, c... with urls C:\m\a.avi and so on.
  void AddRows(int count) {
    for (int i = 0; i < count; ++i) {
      const std::wstring url = base::Format(L"C:\\m\\%c.avi", L'a' + i);
      playlist_.AddItem(url.c_str(), L"");
    }
  }
  // The first letter is enough to tell the rows of AddRows apart; an empty string means that
  // nothing is current.
  std::wstring NameOfCurrent() const {
    const int row = playlist_.current_row();
    return row < 0 ? L"" : playlist_.rows().at(row).text.substr(0, 1);
  }

  // Declared first because the host and the playlist are both built on these rows and must not
  // outlive them.
  ListRows rows_;
  FakeHost host_{rows_};
  Playlist playlist_{rows_, host_};
};

TEST_F(PlaylistTest, AddPathsNameRowsAndQueueOnlyLocalMusic) {
  // The returned number is the new row, and the capital extension still counts as music, as the
  // check on the queue below shows.
  EXPECT_EQ(playlist_.AddItem(L"C:\\music\\Song.MP3", L""), 0);
  EXPECT_EQ(playlist_.AddItem(L"http://host/radio/live.wma", L"-0-8"), 1);
  EXPECT_EQ(playlist_.AddItem(L"http://host/a/clip.wav", L""), 2);
  // Without a slash, a backslash or a given name there is nothing to name the row by, so the path
  // is refused.
  EXPECT_EQ(playlist_.AddItem(L"nothing-to-split", L""), -1);
  EXPECT_EQ(playlist_.AddItem(nullptr, L""), -1);
  EXPECT_EQ(playlist_.AddItemByName(L"named", nullptr, L"", true), -1);
  EXPECT_EQ(playlist_.rows().at(0).text, L"Song.MP3");
  EXPECT_EQ(playlist_.rows().at(1).text, L"live.wma");
  // The two http rows have audio extensions as well, but they are not local, so they are not
  // queued.
  EXPECT_EQ(host_.identified, std::vector<std::wstring>{L"C:\\music\\Song.MP3"});
  EXPECT_EQ(host_.appended, 3);
  EXPECT_LT(playlist_.rows().at(0).item.id, playlist_.rows().at(1).item.id);

  EXPECT_EQ(playlist_.InsertItem(-1, L"C:\\x.avi", L""), -1);
  // Inserting returns the item's id and not its row, unlike adding, and forward slashes split the
  // path just as well.
  const int32_t id = playlist_.InsertItem(0, L"C:/films/x.avi", L"");
  EXPECT_EQ(playlist_.rows().FindItem(id), 0);
  EXPECT_EQ(playlist_.rows().at(0).text, L"x.avi");
  EXPECT_EQ(playlist_.count(), 4);
}

TEST_F(PlaylistTest, TheCapDropsRowZeroWithoutTellingTheHost) {
  AddRows(1);
  const int32_t first = playlist_.rows().ItemIdAt(0);
  for (int i = 1; i < kMaxRows; ++i) playlist_.AddItem(L"C:\\m\\x.avi", L"");
  // The list is already full, so row 0 goes first and the new item takes the last index, kMaxRows
  // - 1.
  EXPECT_EQ(playlist_.AddItem(L"C:\\m\\last.avi", L""), kMaxRows - 1);
  EXPECT_EQ(playlist_.count(), kMaxRows);
  EXPECT_EQ(playlist_.rows().FindItem(first), -1);
  EXPECT_TRUE(host_.removed.empty());
  // Inserting by index has no cap.
  playlist_.InsertItem(0, L"C:\\m\\y.avi", L"");
  EXPECT_EQ(playlist_.count(), kMaxRows + 1);
}

TEST_F(PlaylistTest, StepsFollowTheModeAndClearTheCurrentItemAtTheEnd) {
  AddRows(3);
  // With nothing played yet, even a step that is not the user's starts at row 0.
  ASSERT_TRUE(playlist_.NextItem(false));
  EXPECT_EQ(NameOfCurrent(), L"a");
  playlist_.PlayRow(2);
  // Past the last row, the end of the media leaves nothing current, while the user's own step
  // further down wraps to the first row.
  playlist_.NextItem(false);
  EXPECT_EQ(playlist_.current_id(), -1);
  playlist_.PlayRow(2);
  playlist_.NextItem(true);
  EXPECT_EQ(NameOfCurrent(), L"a");

  playlist_.SetPlayMode(0);
  playlist_.PrevItem(false);
  EXPECT_EQ(NameOfCurrent(), L"c");
  playlist_.SetPlayMode(4);
  // Cleared so that the next check sees just the repeat of the same row that mode 4 asks for.
  host_.played.clear();
  playlist_.NextItem(false);
  EXPECT_EQ(host_.played, std::vector<std::wstring>{L"C:\\m\\c.avi|c.avi"});
  // An unknown mode is stored as given, but it leads to no row, so a step leaves nothing current.
  playlist_.SetPlayMode(9);
  playlist_.NextItem(true);
  EXPECT_EQ(playlist_.current_id(), -1);
  EXPECT_EQ(playlist_.play_mode(), 9);

  EXPECT_FALSE(playlist_.PlayRow(3));
  ListRows no_rows;
  Playlist empty(no_rows, host_);
  EXPECT_FALSE(empty.NextItem(true));
}

TEST_F(PlaylistTest, DeletingTheSelectedCurrentRowPlaysTheRightFollowUp) {
  // Row 2 of a to d, named c, is playing in each case. With b and c deleted, mode 0 goes on with
  // d. With c and d deleted, mode 0 wraps to a, while mode 2 stops at the end. Modes 3 and 4 play
  // nothing further, nor does a list that has become empty.
  const struct {
    int mode;
    std::vector<int> selection;
    std::wstring follow_up;
  } cases[] = {
      {0, {1, 2}, L"d"}, {2, {1, 2}, L"d"}, {0, {2, 3}, L"a"},      {2, {2, 3}, L""},
      {3, {1, 2}, L""},  {4, {2}, L""},     {0, {0, 1, 2, 3}, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.selection.size() << " rows");
    playlist_.DeleteAll();
    AddRows(4);
    playlist_.PlayRow(2);
    playlist_.set_play_status(4);
    playlist_.SetPlayMode(c.mode);
    rows_.ClearSelection();
    // The control key adds a row to the selection without dropping those chosen before.
    for (const int row : c.selection) rows_.Select(row, 1, kControlKey);
    // Emptied after the setup, because the clearing of the previous case's rows must not mix with
    // the report that is checked.
    host_.removed.clear();
    playlist_.DeleteSelected();
    EXPECT_EQ(NameOfCurrent(), c.follow_up);
    // The deletion makes a single report with the number of rows, and true because the playing row
    // is in each of these selections.
    EXPECT_EQ(host_.removed,
              (std::vector<std::pair<int, bool>>{{static_cast<int>(c.selection.size()), true}}));
  }
}

TEST_F(PlaylistTest, FailedMarksKeepTheFirstReasonUntilPlayedOrCleared) {
  AddRows(1);
  playlist_.SetItemFailed(0, L"first");
  playlist_.SetItemFailed(0, L"second");
  EXPECT_EQ(playlist_.rows().at(0).item.failure_reason, L"first");
  // A null reason takes the mark away instead of setting one.
  playlist_.SetItemFailed(0, nullptr);
  EXPECT_FALSE(playlist_.rows().at(0).item.failed);
  playlist_.SetItemFailed(0, L"again");
  playlist_.PlayRow(0);
  EXPECT_FALSE(playlist_.rows().at(0).item.failed);
  // A row that does not exist must be passed over without harm.
  playlist_.SetItemFailed(5, L"nowhere");
}

TEST_F(PlaylistTest, ACatalogueRowFetchesItsUrlAndThenPlays) {
  playlist_.AddItemByName(L"歌手 - 歌", L"", L"CID-0-7", true);
  playlist_.SetSongInfo(0, L"歌手", L"歌");
  playlist_.PlayRow(0);
  // The row has no url, so PlayRow asks the host for one, and play waits until the answer comes.
  ASSERT_EQ(host_.url_requests.size(), 1u);
  EXPECT_TRUE(host_.played.empty());
  playlist_.OnMusicUrl(host_.url_requests[0].first, false, L"http://cdn/song.mp3", L"");
  // The name given to the player is the song set above and not the row's full text.
  EXPECT_EQ(host_.played, std::vector<std::wstring>{L"http://cdn/song.mp3|歌"});
  // The last number of the property changes from 7 to 2 once the url has arrived.
  EXPECT_EQ(playlist_.rows().at(0).item.prop, L"CID-0-2");

  // A failed answer still plays the current item, with its empty url.
  playlist_.AddItemByName(L"mtv", L"", L"MTV-0-3", true);
  playlist_.PlayRow(1);
  playlist_.OnPlayUrl(host_.url_requests.back().first, false, std::nullopt);
  EXPECT_EQ(host_.played.back(), L"|mtv");
}

TEST_F(PlaylistTest, PreDownloadLooksAheadThenWrapsAndReportsArrival) {
  AddRows(2);
  playlist_.AddItemByName(L"film", L"", L"1:2-0-1", true);
  int kind = -1;
  playlist_.PlayRow(2);
  // -1 means that there is nothing to fetch: after the last row the search wraps to rows 0 and 1,
  // which are local files.
  EXPECT_EQ(playlist_.GetPreDownloadUrl(kind), -1);
  playlist_.PlayRow(0);
  // -2 means that a fetch has been started. Row 2 is the next one without a url, and kind receives
  // the last number of its property "1:2-0-1".
  EXPECT_EQ(playlist_.GetPreDownloadUrl(kind), -2);
  EXPECT_EQ(kind, 1);
  playlist_.OnPlayUrl(host_.url_requests.back().first, true, L"http://film");
  // The answer was marked as a pre-download, so the host hears of kind 1 on row 2 and nothing is
  // played.
  EXPECT_EQ(host_.pre_downloads, (std::vector<std::pair<int, int>>{{1, 2}}));
  // With the url in place, the same question now gives the row itself.
  EXPECT_EQ(playlist_.GetPreDownloadUrl(kind), 2);

  host_.requests_start = false;
  playlist_.AddItemByName(L"mtv", L"", L"M-0-3", true);
  playlist_.PlayRow(2);
  // Row 3 needs a url, but the host could not start the fetch, so the answer is -1 and not -2.
  EXPECT_EQ(playlist_.GetPreDownloadUrl(kind), -1);
}

class PlaylistFileTest : public PlaylistTest {
 protected:
  const test::TemporaryFolder folder_;
  const std::wstring path_ = folder_ / L"playlist.cfg";
  base::SettingsStore store_;
};

TEST_F(PlaylistFileTest, ASavedListComesBackWhole) {
  const std::wstring long_url = L"http://host/" + std::wstring(2068, L'u');
  playlist_.AddItem(L"C:\\媒体\\失败的歌.avi", L"");
  playlist_.SetItemFailed(0, L"无法播放");
  // This row is not written to the file, which moves the one after it from row 2 to row 1.
  playlist_.AddItemByName(L"kiv", L"kiv://1", L"-0-4", true);
  playlist_.AddItemByName(L"long", long_url.c_str(), L"ID-5-8", true);
  playlist_.SetSongInfo(2, L"singer", L"song");
  playlist_.PlayRow(2);
  playlist_.SetPlayMode(0);
  playlist_.SetFileDialogFolder(L"D:\\media");
  ASSERT_TRUE(playlist_.Save(store_, path_));
  EXPECT_FALSE(playlist_.modified());
  // The saved index counts written rows, so the playing row 2 is stored as 1; the raw row number
  // would point past the end after loading.
  EXPECT_EQ(store_.GetString(kPlaylistSection, L"PlayItemLast"), L"1");

  // Fresh rows and a fresh store make sure that what is found below came from the file.
  ListRows rows;
  base::SettingsStore store;
  Playlist loaded(rows, host_);
  loaded.Load(store, path_);
  ASSERT_EQ(loaded.count(), 2);
  EXPECT_EQ(rows.at(0).text, L"失败的歌.avi");
  EXPECT_EQ(rows.at(0).item.failure_reason, L"无法播放");
  EXPECT_EQ(rows.at(1).item.url, long_url);
  EXPECT_EQ(rows.at(1).item.singer, L"singer");
  EXPECT_EQ(loaded.current_row(), 1);
  EXPECT_EQ(loaded.play_mode(), 0);
  EXPECT_EQ(loaded.file_dialog_folder(), L"D:\\media");
  EXPECT_FALSE(loaded.modified());
  // Ids are not restored from the file: loading gives the items new ones.
  EXPECT_NE(rows.at(0).item.id, playlist_.rows().at(0).item.id);
}

TEST_F(PlaylistFileTest, SavesOnlyWhatChangedAndKeepsTheFlagWhenWritingFails) {
  AddRows(2);
  ASSERT_TRUE(playlist_.Save(store_, path_));
  const std::string saved = test::ReadWholeFile(path_);
  playlist_.SwapRows(0, 1);
  EXPECT_TRUE(playlist_.modified());
  // The folder does not exist, so writing fails. The modified flag has to survive this, or the
  // next save would skip the change.
  EXPECT_FALSE(playlist_.Save(store_, folder_ / L"missing\\folder\\playlist.cfg"));
  EXPECT_TRUE(playlist_.modified());
  ASSERT_TRUE(playlist_.Save(store_, path_));
  EXPECT_NE(test::ReadWholeFile(path_), saved);

  // The file is overwritten behind the playlist's back: if the text is still there after Save,
  // nothing was written, though Save reports success.
  test::WriteWholeFile(path_, "unchanged");
  EXPECT_TRUE(playlist_.Save(store_, path_));
  EXPECT_EQ(test::ReadWholeFile(path_), "unchanged");
  // A change in the host's tab state is enough to write the file, even when the list itself is
  // unchanged.
  host_.tab_modified = true;
  EXPECT_TRUE(playlist_.Save(store_, path_));
  EXPECT_NE(test::ReadWholeFile(path_), "unchanged");

  playlist_.Clear();
  EXPECT_TRUE(playlist_.modified());
}

TEST_F(PlaylistFileTest, ADamagedCountMakesNoRowsOutOfNothing) {
  // The count claims two billion rows, but just one url is stored. Loading must make a row only
  // where there is a url.
  store_.SetString(kPlaylistSection, L"PlayItemCount", L"2000000000");
  store_.SetString(kPlaylistSection, L"PlayItemUrl0", L"C:\\a.mp3");
  store_.SetString(kPlaylistSection, L"PlayItemLast", L"7");
  ASSERT_TRUE(store_.Save(path_));
  playlist_.Load(store_, path_);
  EXPECT_EQ(playlist_.count(), 1);
  // The stored last item, 7, lies outside the single loaded row, so nothing becomes current.
  EXPECT_EQ(playlist_.current_id(), -1);
  // Loaded rows are not announced one by one to the host, but the local mp3 is still queued to be
  // identified.
  EXPECT_EQ(host_.appended, 0);
  EXPECT_EQ(host_.identified.size(), 1u);
}

}  // namespace
}  // namespace ovix::marlet
