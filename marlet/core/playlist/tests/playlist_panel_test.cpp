/*
 * Tests the whole playlist panel in a real window, with mouse and keyboard input, dropped files,
 * folder scans, tips and menus. Input reaches the panel through its messages, so a test waits for
 * the effect before it takes the next step. What the panel plays and reports comes back through
 * two callbacks into played_ and codes_, while the rows are read directly from the panel's list. A
 * saved list lives in a temporary file that a second panel can open.
 */
#include "marlet/core/playlist/playlist_panel.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/base/format.h"
#include "common/ui/geometry.h"
#include "tests/support/files.h"
#include "tests/support/host_frame.h"
#include "tests/support/input.h"
#include "tests/support/pixels.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::chrono_literals;

class PanelTest : public testing::Test {
 protected:
  void SetUp() override { Open(); }

  // Can be called again after panel_ is reset: the new panel reads the same path_, which stands
  // for a restart of the program.
  void Open() {
    panel_ = std::make_unique<CVrnPlaylistCtrl>();
    panel_->SetCallbacks(
        {.play = [this](const PlaylistItemData& item,
                        std::wstring_view) { played_.push_back(item.url); },
         .notify = [this](int code, intptr_t arg) { codes_.emplace_back(code, arg); }});
    ASSERT_TRUE(panel_->Create(frame_.window(), ui::ClientRect(frame_.window()), path_));
    ShowWindow(panel_->window(), SW_SHOW);
    UpdateWindow(panel_->window());
  }
  void AddRows(int count) {
    for (int i = 0; i < count; ++i) {
      const std::wstring url = base::Format(L"C:\\media\\clip %d.avi", i);
      panel_->playlist().AddItem(url.c_str(), L"");
    }
  }
  // Gives the middle of a row in screen coordinates, counted from the top of the list's window, so
  // it is right only while the list is not scrolled. A row past the end is allowed: it gives a
  // point in the empty space below.
  POINT RowPoint(int row) const {
    const CPlaylistListCtrl& list = panel_->list();
    return ui::ToScreen(list.window(), {150, row * list.row_height() + list.row_height() / 2});
  }
  std::wstring NameAt(int row) { return panel_->list().rows().at(row).text; }

  const test::TemporaryFolder folder_;
  const std::wstring path_ = folder_ / L"playlist.cfg";
  ovix::test::HostFrame frame_{L"TestPanelFrame", ui::RectAt(100, 100, 320, 400)};
  std::unique_ptr<CVrnPlaylistCtrl> panel_;
  std::vector<std::wstring> played_;
  std::vector<std::pair<int, intptr_t>> codes_;
};

TEST_F(PanelTest, DoubleClickPlaysAndTheDeleteKeyRemovesTheSelection) {
  AddRows(5);
  test::DoubleClick(RowPoint(1));
  ASSERT_TRUE(test::WaitUntil([&] { return played_.size() == 1; }));
  EXPECT_EQ(played_[0], L"C:\\media\\clip 1.avi");

  test::Click(RowPoint(3));
  // The click on row 3 sets the anchor, and the one on row 1 with Shift extends the selection
  // upwards, so rows 1 to 3 are selected.
  test::HoldKey(VK_SHIFT);
  test::Click(RowPoint(1));
  test::ReleaseKey(VK_SHIFT);
  ASSERT_TRUE(test::WaitUntil([&] { return panel_->list().rows().selected_count() == 3; }));
  panel_->playlist().set_play_status(4);
  test::PressKeys({VK_DELETE});
  ASSERT_TRUE(test::WaitUntil([&] { return panel_->playlist().count() == 2; }));
  // The low word 3 is the number of removed rows; the high word 1 says that the current item was
  // among them.
  EXPECT_EQ(codes_.back(), (std::pair<int, intptr_t>{1, 0x10003}));
  // Sequential play goes on with the row after the deleted ones.
  EXPECT_EQ(played_.back(), L"C:\\media\\clip 4.avi");
}

TEST_F(PanelTest, TheListFollowsTheItemThatPlays) {
  AddRows(60);
  ASSERT_EQ(panel_->list().first_visible(), 0);
  panel_->playlist().SetPlayMode(0);
  panel_->playlist().PlayRow(58);
  panel_->playlist().NextItem(false);
  EXPECT_EQ(panel_->list().rows().SelectedRows(), std::vector<int>{59});
  ASSERT_TRUE(test::WaitUntil([&] { return panel_->list().first_visible() > 0; }));
  const int first = panel_->list().first_visible();
  // Together these two say that row 59 is in view: the first visible row is not past it, and the
  // visible rows reach at least to 60.
  EXPECT_LE(first, 59);
  EXPECT_GE(first + panel_->list().visible_rows(), 60);
}

TEST_F(PanelTest, ARowDraggedBelowTheLastRowMovesToTheEnd) {
  AddRows(4);
  // The id stays with the item when its row changes, so it can tell where the dragged item went.
  const int32_t id = panel_->list().rows().ItemIdAt(0);
  panel_->playlist().PlayRow(0);
  // With four rows, the place of row 8 is empty space, and the drop there has to end at row 3.
  test::Drag(RowPoint(0), RowPoint(8));
  ASSERT_TRUE(test::WaitUntil([&] { return panel_->list().rows().ItemIdAt(3) == id; }));
  EXPECT_EQ(NameAt(0), L"clip 1.avi");
  EXPECT_EQ(panel_->playlist().current_id(), id);
  EXPECT_TRUE(panel_->playlist().modified());
}

TEST_F(PanelTest, DropsAddFilesAndScanFoldersAndReportOnce) {
  test::WriteWholeFile(folder_ / L"media\\a.mp3", "x");
  test::WriteWholeFile(folder_ / L"media\\deep\\b.avi", "x");
  test::WriteWholeFile(folder_ / L"media\\upper.AVI", "x");
  test::WriteWholeFile(folder_ / L"media\\notes.txt", "x");
  test::WriteWholeFile(folder_ / L"single.txt", "x");
  panel_->AddDropped({folder_ / L"single.txt", folder_ / L"media"});
  // A file dropped by itself is taken whatever its extension, but the scan of a folder filters:
  // notes.txt is left out, and so is upper.AVI, because the match is case-sensitive.
  ASSERT_EQ(panel_->playlist().count(), 3);
  EXPECT_EQ(NameAt(0), L"single.txt");
  // The scan's order is not fixed, so the two names are sorted before the comparison.
  std::vector<std::wstring> names{NameAt(1), NameAt(2)};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a.mp3", L"b.avi"}));
  // One report covers the whole drop: first row 0 in the high word and three rows in the low word
  // make 3.
  EXPECT_EQ(codes_, (std::vector<std::pair<int, intptr_t>>{{2, 3}}));
}

TEST_F(PanelTest, APanelClosedDuringAFolderScanTakesNoMoreOfTheDrop) {
  // More files than a scan hands over at once, so that it answers the panel's messages before
  // it ends; the first of them closes the panel.
  for (int i = 0; i < 600; ++i)
    test::WriteWholeFile(folder_ / base::Format(L"many\\%d.avi", i), "x");
  test::WriteWholeFile(folder_ / L"after.avi", "x");
  // Posted before the drop, the message lies in the queue until the scan first handles messages,
  // so the panel closes in the middle of AddDropped.
  PostMessageW(panel_->window(), WM_CLOSE, 0, 0);
  panel_->AddDropped({folder_ / L"many", folder_ / L"after.avi"});
  EXPECT_EQ(panel_->window(), nullptr);
  EXPECT_LT(panel_->playlist().count(), 600);
  for (int row = 0; row < panel_->playlist().count(); ++row)
    EXPECT_NE(panel_->list().rows().at(row).item.url, folder_ / L"after.avi");
  // A closed panel reports no added rows, even though some files may have been taken before it
  // closed.
  EXPECT_TRUE(codes_.empty());
}

TEST_F(PanelTest, AFolderScanFollowsNoLinkIntoAFolderTwice) {
  // Links back to the top, to their own folder and a second way into a sub-folder.
  EXPECT_EQ(panel_->ScanFolder(test::FixturePath(L"scan_tree"), true), 2);
  // The count alone would not show one file taken twice and the other missed, so the urls are
  // compared as well.
  std::vector<std::wstring> urls;
  for (int row = 0; row < panel_->playlist().count(); ++row)
    urls.push_back(panel_->list().rows().at(row).item.url);
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<std::wstring>{test::FixturePath(L"scan_tree\\a.mp3"),
                                             test::FixturePath(L"scan_tree\\sub\\b.avi")}));
}

TEST_F(PanelTest, ADropOnAFullListNamesTheRowsThatSurvive) {
  AddRows(kMaxRows);
  for (const wchar_t* name : {L"one.avi", L"two.avi"}) test::WriteWholeFile(folder_ / name, "x");
  panel_->AddDropped({folder_ / L"one.avi", folder_ / L"two.avi"});
  EXPECT_EQ(panel_->playlist().count(), kMaxRows);
  EXPECT_EQ(NameAt(kMaxRows - 2), L"one.avi");
  // Each addition to a full list pushes out row 0. The first file lands on the last row, then
  // moves up one when the second arrives, so the report must name kMaxRows - 2 as the first row.
  EXPECT_EQ(codes_.back(), (std::pair<int, intptr_t>{2, (kMaxRows - 2) << 16 | 2}));
}

TEST_F(PanelTest, TheListComesBackAfterARestart) {
  panel_->playlist().AddItem(L"C:\\媒体\\中文名.avi", L"");
  panel_->playlist().SetItemFailed(0, L"文件无法打开");
  const std::wstring url = L"http://host/" + std::wstring(2068, L'v');
  panel_->playlist().AddItemByName(L"stream", url.c_str(), L"-0-8", true);
  panel_->playlist().AddItemByName(L"kiv", L"kiv://x", L"-0-4", true);
  panel_->playlist().SetPlayMode(4);
  ASSERT_TRUE(panel_->Save());
  // The old panel goes before Open makes the next one, so the new rows can come only from the
  // file.
  panel_.reset();
  Open();
  ASSERT_EQ(panel_->playlist().count(), 2);
  EXPECT_EQ(NameAt(0), L"中文名.avi");
  EXPECT_TRUE(panel_->list().rows().at(0).item.failed);
  EXPECT_EQ(panel_->list().rows().at(1).item.url, url);
  EXPECT_EQ(panel_->playlist().play_mode(), 4);
}

TEST_F(PanelTest, ATaggedMp3IsNamedByItsTags) {
  const std::wstring song = folder_ / L"track.mp3";
  // The copy has a name unlike its tags, so the expected text cannot have come from the file name.
  test::WriteWholeFile(song, test::ReadWholeFile(test::FixturePath(L"tagged.mp3")));
  panel_->playlist().AddItem(song.c_str(), L"");
  ASSERT_TRUE(test::WaitUntil([&] { return NameAt(0) == L"歌手 - 歌曲"; }));
  const PlaylistItemData& item = panel_->list().rows().at(0).item;
  EXPECT_EQ(item.singer, L"歌手");
  EXPECT_EQ(item.song, L"歌曲");
  EXPECT_TRUE(item.prop.ends_with(L"-0"));
  // The property is a content id of 40 characters, a dash, the file size in digits and "-0". For a
  // file of 5000 bytes that is 40 + 1 + 4 + 2 = 47.
  EXPECT_EQ(item.prop.size(),
            40 + 1 + std::to_wstring(test::ReadWholeFile(song).size()).size() + 2);
}

TEST_F(PanelTest, TheContextMenuActsOnTheClickedRow) {
  AddRows(3);
  for (int i = 0; i < 3; ++i) panel_->list().rows().at(i).item.failed = i == 2;
  panel_->list().rows().at(2).item.failure_reason = L"无法连接到服务器";
  panel_->playlist().PlayRow(1);
  const POINT number =
      ui::ToScreen(panel_->list().window(), {8, 2 * panel_->list().row_height() + 5});
  // Stopping first three pixels higher, still in row 2, makes sure that the pointer moves within
  // the row, even if it was already at the target.
  test::MoveMouse({number.x, number.y - 3});
  test::MoveMouse(number);
  ASSERT_TRUE(test::WaitUntil([] {
    const HWND tip = FindWindowW(L"WTL_VrnPlayListTip", nullptr);
    return tip && IsWindowVisible(tip);
  }));
  test::PumpFor(200ms);
  test::SaveScreenshot(L"playlist_panel_tip");
  // An open menu runs its own message loop on the test's thread, so the keys have to come from
  // another one. The pause gives the menu time to appear.
  std::thread chooser([] {
    Sleep(800);
    test::SaveScreenshot(L"playlist_panel_menu");
    // Down past "play" and "delete" to "move down".
    for (int i = 0; i < 3; ++i) test::PressKeys({VK_DOWN});
    test::PressKeys({VK_RETURN});
  });
  test::Click(RowPoint(1), test::Button::kRight);
  ASSERT_TRUE(test::WaitUntil([&] { return NameAt(2) == L"clip 1.avi"; }));
  chooser.join();
  // The selection goes along with the moved item from row 1 to row 2.
  EXPECT_EQ(panel_->list().rows().SelectedRows(), std::vector<int>{2});
  test::SaveScreenshot(L"playlist_panel");
}

}  // namespace
}  // namespace ovix::marlet
