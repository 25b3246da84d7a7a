/*
 * Drives the video tab through a real channel-list window over a catalogue written to a temporary
 * folder, mostly with real mouse and keyboard input. Open builds the window and waits for the
 * first rows, so it comes before any use of the panel. What the host would receive collects in
 * played_ and reported_, which the tests compare with the ids the catalogue was written with.
 * Results that cross a thread are awaited with WaitUntil, while a fixed PumpFor leaves time for a
 * repaint or for something unwanted to show up. MovieDetailsTest adds a local server for details
 * and pictures; a few plain tests check the button, tip position and request queue logic without a
 * window.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "common/base/file.h"
#include "common/base/ini_file.h"
#include "common/base/text.h"
#include "common/ui/geometry.h"
#include "marlet/catalogue/channel_list_ctrl.h"
#include "marlet/catalogue/data/catalogue_update.h"
#include "marlet/catalogue/video/movie_list_ctrl.h"
#include "tests/support/catalogue.h"
#include "tests/support/files.h"
#include "tests/support/host_frame.h"
#include "tests/support/http_server.h"
#include "tests/support/input.h"
#include "tests/support/pixels.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::chrono_literals;

// Text past 259 characters is cut. A failed query leaves the zeroed buffer as it is, so the answer
// is then empty.
std::wstring ItemText(HWND tree, HTREEITEM item) {
  wchar_t text[260] = {};
  TVITEMW query{.mask = TVIF_TEXT, .hItem = item, .pszText = text, .cchTextMax = 260};
  TreeView_GetItem(tree, &query);
  return text;
}

// Direct children in display order; a null parent lists the top rows. Rows are filled late, on
// expanding or playing, so a row that has children in the catalogue can still answer with an empty
// list.
std::vector<std::wstring> Children(HWND tree, HTREEITEM parent) {
  std::vector<std::wstring> texts;
  for (HTREEITEM item = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); item;
       item = TreeView_GetNextSibling(tree, item)) {
    texts.push_back(ItemText(tree, item));
  }
  return texts;
}

// `index` counts from 0, and null comes back when there are too few rows.
HTREEITEM Nth(HWND tree, HTREEITEM parent, int index) {
  HTREEITEM item = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree);
  while (item && index-- > 0) item = TreeView_GetNextSibling(tree, item);
  return item;
}

// One call of the host's callback, copied into strings so that the checks can read it after the
// callback has returned.
struct Played {
  std::string name, url, prop, play;
};

class VideoPanelTest : public testing::Test {
 protected:
  // A shape without channels opens what the folder holds.
  void Open(const test::CatalogueShape& shape) {
    if (shape.channels > 0) test::WriteCatalogue(folder_.path(), shape);
    channels_.SetVideoCatalogue(
        &catalogue_, [this](const std::wstring& keyword) { reported_.push_back(keyword); });
    ASSERT_TRUE(channels_.Create(frame_.window(), folder_ / L"playlist.cfg"));
    channels_.SetCallback(
        [](const ::ChannelItem* item, void* user) {
          static_cast<VideoPanelTest*>(user)->played_.push_back(
              {item->name, item->url, item->parameters, item->play});
        },
        this);
    SetWindowPos(channels_.window(), nullptr, 0, 0, 320, 520, SWP_NOZORDER);
    UpdateWindow(channels_.window());
    // The first tree is read on the data thread, so its rows appear some time after Create has
    // returned.
    ASSERT_TRUE(test::WaitUntil([&] { return TreeView_GetCount(tree()) > 0; }));
  }
  // The pointer stays where a click left it, over other tests' windows.
  void TearDown() override { test::MoveMouse({5, 5}); }
  CMovieListCtrl& panel() { return *channels_.video_panel(); }
  // Types into the video search edit as a user does.
  void Type(const std::wstring& text) {
    // Clicks near the left end to give the edit the focus and waits for it, since keys typed
    // earlier would go to another window.
    const RECT edit = ui::WindowRect(panel().search_edit().edit());
    test::Click({edit.left + 10, (edit.top + edit.bottom) / 2});
    ASSERT_TRUE(test::WaitUntil([&] { return GetFocus() == panel().search_edit().edit(); }));
    test::TypeText(text);
    ASSERT_TRUE(test::WaitUntil([&] { return panel().search_edit().text() == text; }));
  }
  HWND tree() { return panel().channel_tree(); }
  HWND results() { return panel().search_tree(); }

  // The order of these members matters, as they are destroyed in reverse: the folder outlives the
  // catalogue that reads it, and the catalogue and the frame outlive channels_, whose panel holds
  // a reference to the catalogue.
  const test::TemporaryFolder folder_;
  const CatalogueFolders folders_{folder_.path(), folder_ / L"updates\\"};
  CVideoChannel catalogue_{VideoChannelOptions{
      .vod_folder = folders_.vod, .code_page = base::kCodePageGbk, .apply_package = [this] {
        ApplyWaitingPackage(folders_, nullptr, base::kCodePageGbk);
      }}};
  ovix::test::HostFrame frame_{L"TestVideoFrame", ui::RectAt(100, 100, 320, 520)};
  CChannelListCtrl channels_;
  std::vector<Played> played_;
  std::vector<std::wstring> reported_;
};

TEST_F(VideoPanelTest, BrowsingExpandsChannelsAndTypesAndPlaysEpisodesInOrder) {
  // Movie ids in the test catalogue are the channel number times 100000 plus an index from 0, so
  // the second channel's movies start at 200000.
  Open({.channels = 2, .movies_per_channel = 3, .subs_per_movie = 3, .types = 1});
  EXPECT_EQ(Children(tree(), nullptr), (std::vector<std::wstring>{L"频道1", L"频道2", L"类型1"}));

  const HTREEITEM channel = Nth(tree(), nullptr, 1);
  TreeView_Expand(tree(), channel, TVE_EXPAND);
  EXPECT_EQ(Children(tree(), channel),
            (std::vector<std::wstring>{test::ChineseTitle(200000), test::ChineseTitle(200001),
                                       test::ChineseTitle(200002)}));
  TreeView_Expand(tree(), channel, TVE_COLLAPSE);
  TreeView_Expand(tree(), channel, TVE_EXPAND);
  EXPECT_EQ(Children(tree(), channel).size(), 3u) << "an expanded item gets no second set";

  const HTREEITEM type = Nth(tree(), nullptr, 2);
  TreeView_Expand(tree(), type, TVE_EXPAND);
  EXPECT_EQ(Children(tree(), type), (std::vector<std::wstring>{L"分类1-1", L"分类1-2"}));
  const HTREEITEM entry = Nth(tree(), type, 0);
  TreeView_Expand(tree(), entry, TVE_EXPAND);
  EXPECT_EQ(Children(tree(), entry).size(), 3u);

  const HTREEITEM movie = Nth(tree(), channel, 1);
  TreeView_Expand(tree(), movie, TVE_EXPAND);
  EXPECT_EQ(Children(tree(), movie), (std::vector<std::wstring>{L"第1集", L"第2集", L"第3集"}));
  TreeView_EnsureVisible(tree(), Nth(tree(), movie, 2));
  test::PumpFor(200ms);
  test::SaveScreenshot(L"video_tree");

  // Playing the movie row sends its three parts in tree order, the first with play "true" and the
  // others with "false", so the host is told to start just one.
  panel().PlayItem(tree(), movie, true);
  ASSERT_EQ(played_.size(), 3u);
  // The host's item holds narrow strings, here in the system code page, so the expected name is
  // converted the same way.
  const std::string title = base::ToNarrow(test::ChineseTitle(200001), CP_ACP);
  EXPECT_EQ(played_[0].name, title + base::ToNarrow(L"（第1集）", CP_ACP));
  EXPECT_EQ(played_[0].url, "http://127.0.0.1/200001/1.wmv");
  EXPECT_EQ(played_[0].prop, "200001:1-0-1");
  EXPECT_EQ(played_[0].play, "true");
  EXPECT_EQ(played_[1].play, "false");
  EXPECT_EQ(played_[2].prop, "200001:3-0-1");

  // The tree lists ask the channel-list window, as a double-click does.
  played_.clear();
  // lParam carries the list that asks: the panel has two trees, and an item handle alone does not
  // tell which of them it belongs to.
  NMTREEVIEWW request{};
  request.hdr.code = WM_PLAY_TREE_ITEM;
  request.itemNew.hItem = Nth(tree(), movie, 2);
  request.itemNew.lParam = reinterpret_cast<LPARAM>(&panel().channel_list());
  SendMessageW(channels_.window(), WM_PLAY_TREE_ITEM, 0, reinterpret_cast<LPARAM>(&request));
  // The request names the third part, and that part alone is played.
  ASSERT_EQ(played_.size(), 1u);
  EXPECT_EQ(played_[0].prop, "200001:3-0-1");
  EXPECT_EQ(played_[0].play, "true");
}

TEST_F(VideoPanelTest, TreeCommandsPlayOrAddInTreeOrder) {
  Open({.channels = 1, .movies_per_channel = 1, .subs_per_movie = 3, .types = 0});
  const HTREEITEM movie = Nth(tree(), TreeView_GetRoot(tree()), 0);
  // The movie has not been expanded yet, so the add command itself has to bring in the parts:
  // three items, none of them playing.
  panel().RunCommand(tree(), movie, kAddCommand);
  TreeView_Expand(tree(), movie, TVE_EXPAND);
  panel().RunCommand(tree(), Nth(tree(), movie, 1), kPlayFromCommand);
  panel().RunCommand(tree(), Nth(tree(), movie, 0), kPlayCommand);
  panel().RunCommand(tree(), TreeView_GetRoot(tree()), kPlayAllCommand);
  std::vector<std::string> seen;
  // Traced: the add gives parts 1 to 3 as false, playing from part 2 gives 2 as true and 3 as
  // false, and playing part 1 gives it alone as true. Play-all on the channel row sends nothing,
  // which leaves six entries.
  for (const Played& item : played_) seen.push_back(item.prop + " " + item.play);
  EXPECT_EQ(seen, (std::vector<std::string>{"100000:1-0-1 false", "100000:2-0-1 false",
                                            "100000:3-0-1 false", "100000:2-0-1 true",
                                            "100000:3-0-1 false", "100000:1-0-1 true"}));

  using Kind = TreeItemKind;
  // A channel or type row allows none of the three commands. A movie row plays as a whole and a
  // part plays singly; both of these can be added.
  const struct {
    Kind kind;
    bool play, play_all, add;
  } menus[] = {{Kind::kChannel, false, false, false},
               {Kind::kMovieType, false, false, false},
               {Kind::kMovie, false, true, true},
               {Kind::kSubItem, true, false, true}};
  for (const auto& m : menus) {
    EXPECT_EQ(CommandEnabled(m.kind, kPlayCommand), m.play);
    EXPECT_EQ(CommandEnabled(m.kind, kPlayAllCommand), m.play_all);
    EXPECT_EQ(CommandEnabled(m.kind, kAddCommand), m.add);
  }
}

// The screen point of a row's play (x 10) or add (x 30) button, or of its name (x 40).
POINT RowPoint(HWND tree, HTREEITEM item, int x_from_button_column) {
  RECT row{};
  TreeView_GetItemRect(tree, item, &row, FALSE);
  // The buttons sit in a column of fixed width at the right edge. The width of a vertical scroll
  // bar is left free beside it, whether or not a bar shows, so the point can be worked out from
  // the parent's client width alone.
  const int column = ui::ClientRect(GetParent(tree)).right - GetSystemMetrics(SM_CXVSCROLL) -
                     CTreeListView::kButtonColumnWidth;
  return ui::ToScreen(tree, {x_from_button_column < 0 ? 40 : column + x_from_button_column,
                             (row.top + row.bottom) / 2});
}

TEST_F(VideoPanelTest, TheRowButtonsPlayAndAddAndAClickElsewhereDoesNothing) {
  Open({.channels = 1, .movies_per_channel = 2, .subs_per_movie = 3, .types = 0});
  const HTREEITEM movie = Nth(tree(), TreeView_GetRoot(tree()), 0);
  // The press fills the movie's parts; the release plays them all.
  test::Click(RowPoint(tree(), movie, 10));
  ASSERT_TRUE(test::WaitUntil([&] { return played_.size() == 3; }));
  EXPECT_EQ(played_[0].play, "true");
  EXPECT_EQ(played_[2].prop, "100000:3-0-1");
  EXPECT_EQ(TreeView_GetSelection(tree()), movie);

  TreeView_Expand(tree(), movie, TVE_EXPAND);
  const HTREEITEM second = Nth(tree(), movie, 1);
  played_.clear();
  test::Click(RowPoint(tree(), second, 10));
  ASSERT_TRUE(test::WaitUntil([&] { return played_.size() == 2; })) << "from this part on";
  EXPECT_EQ(played_[0].prop, "100000:2-0-1");
  EXPECT_EQ(played_[0].play, "true");
  EXPECT_EQ(played_[1].play, "false");
  test::MoveMouse(RowPoint(tree(), Nth(tree(), movie, 2), 30));
  test::PumpFor(200ms);
  test::SaveScreenshot(L"video_tree_selected");

  played_.clear();
  test::Click(RowPoint(tree(), second, 30));
  ASSERT_TRUE(test::WaitUntil([&] { return played_.size() == 1; }));
  EXPECT_EQ(played_[0].play, "false") << "the add button only adds";

  // Pressed on a button, released on another row: nothing.
  played_.clear();
  test::MoveMouse(RowPoint(tree(), second, 10));
  test::PressButton();
  test::PumpFor(100ms);
  // Press and release have to hit the same row's button. Here the release lands one row lower, and
  // the wait after it gives a wrongly sent item time to arrive.
  test::MoveMouse(RowPoint(tree(), Nth(tree(), movie, 2), 10));
  test::ReleaseButton();
  test::PumpFor(300ms);
  EXPECT_TRUE(played_.empty());

  // A double click on a part's name plays it once, and its release sends nothing more.
  test::DoubleClick(RowPoint(tree(), Nth(tree(), movie, 0), -1));
  ASSERT_TRUE(test::WaitUntil([&] { return played_.size() == 1; }));
  test::PumpFor(300ms);
  EXPECT_EQ(played_.size(), 1u);
  EXPECT_EQ(played_[0].prop, "100000:1-0-1");
  EXPECT_EQ(played_[0].play, "true");
}

TEST_F(VideoPanelTest, AClickOnARowExpandsItAndCollapsesItsExpandedSibling) {
  Open({.channels = 2, .movies_per_channel = 2, .types = 0});
  const HTREEITEM first = Nth(tree(), nullptr, 0);
  const HTREEITEM second = Nth(tree(), nullptr, 1);
  test::Click(RowPoint(tree(), first, -1));
  ASSERT_TRUE(test::WaitUntil(
      [&] { return TreeView_GetItemState(tree(), first, TVIS_EXPANDED) & TVIS_EXPANDED; }));
  // A click fills the channel just as TreeView_Expand does in the other tests.
  EXPECT_EQ(Children(tree(), first).size(), 2u);
  test::Click(RowPoint(tree(), second, -1));
  ASSERT_TRUE(test::WaitUntil(
      [&] { return TreeView_GetItemState(tree(), second, TVIS_EXPANDED) & TVIS_EXPANDED; }));
  // Opening the second channel has closed the first, so one channel is open at a time.
  EXPECT_FALSE(TreeView_GetItemState(tree(), first, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(TreeView_GetSelection(tree()), second);
  // Keys move the selection, and the right arrow opens a row.
  test::PressKeys({VK_UP});
  ASSERT_TRUE(test::WaitUntil([&] { return TreeView_GetSelection(tree()) == first; }));
  test::PressKeys({VK_RIGHT});
  ASSERT_TRUE(test::WaitUntil(
      [&] { return TreeView_GetItemState(tree(), first, TVIS_EXPANDED) & TVIS_EXPANDED; }));
  // Collapsed again, the tree is back to its two channel rows before the wheel is tried.
  TreeView_Expand(tree(), first, TVE_COLLAPSE);
  // The wheel at the top does not scroll.
  test::TurnWheel(1);
  test::PumpFor(200ms);
  EXPECT_EQ(TreeView_GetFirstVisible(tree()), first);
}

TEST_F(VideoPanelTest, TheListKeepsCellsInStepAndFreesThemWithTheRows) {
  Open({.channels = 1, .movies_per_channel = 3, .subs_per_movie = 2, .types = 0});
  CTreeListView& list = panel().channel_list();
  const HTREEITEM movie = Nth(tree(), TreeView_GetRoot(tree()), 0);
  TreeView_Expand(tree(), movie, TVE_EXPAND);
  // One channel, three movies and the two parts of the expanded movie make 6 rows. The single
  // channel was opened by the load itself.
  EXPECT_EQ(list.row_count(), 1u + 3u + 2u);
  // Column 1 holds the movie's listed number as text. Column 2 does not exist yet, so its cell is
  // null.
  EXPECT_EQ(list.GetCell(movie, 1)->text,
            std::to_wstring(list.GetItemData(movie)->movie->listed_number()));
  EXPECT_EQ(list.GetCell(movie, 2), nullptr);
  EXPECT_EQ(list.GetItemData(movie)->kind, TreeItemKind::kMovie);

  // Room for three characters of the title and the terminator.
  wchar_t text[4] = {};
  TreeListItem read{.mask = TreeListItem::kText | TreeListItem::kColours,
                    .column = 0,
                    .text = text,
                    .text_capacity = 4};
  ASSERT_TRUE(list.GetItemEx(movie, read));
  EXPECT_EQ(std::wstring(text), test::ChineseTitle(100000).substr(0, 3)) << "cut to the buffer";
  EXPECT_EQ(read.text_colour, CTreeListView::kCellText);
  // Column 5 lies past the last column, so the write is refused.
  EXPECT_FALSE(list.SetCellText(movie, 5, L"x"));

  // Shown, the header takes the top 25 pixels.
  ShowWindow(list.header(), SW_SHOW);
  const RECT client = ui::ClientRect(list.window());
  // Showing the header does not change the list's size, so a size message with the current
  // measures is sent by hand to make the list lay itself out again.
  SendMessageW(list.window(), WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
  EXPECT_EQ(ui::WindowRect(tree()).top, ui::WindowRect(list.window()).top + 25);
  test::PumpFor(200ms);
  test::SaveScreenshot(L"video_tree_header");
  ShowWindow(list.header(), SW_HIDE);

  // Existing rows get an empty cell for a new column, with no colour of its own. Deleting the
  // column takes the cell away again and leaves the number in column 1 where it was.
  ASSERT_EQ(list.InsertColumn(2, L"新列"), 2);
  EXPECT_EQ(list.GetCell(movie, 2)->text, L"");
  EXPECT_EQ(list.GetCell(movie, 2)->text_colour, CLR_NONE);
  ASSERT_TRUE(list.DeleteColumn(2));
  EXPECT_EQ(list.GetCell(movie, 2), nullptr);
  EXPECT_EQ(list.GetCell(movie, 1)->text,
            std::to_wstring(list.GetItemData(movie)->movie->listed_number()));
  EXPECT_FALSE(list.DeleteColumn(0)) << "the records' column stays";
  // A column inserted or deleted through the header itself changes every row the same way.
  HDITEMW column{.mask = HDI_TEXT | HDI_WIDTH, .cxy = 30, .pszText = const_cast<wchar_t*>(L"前")};
  // A new column at index 1 pushes the number from cell 1 to cell 2; deleting it brings the number
  // back to cell 1.
  ASSERT_EQ(Header_InsertItem(list.header(), 1, &column), 1);
  EXPECT_EQ(list.column_count(), 3);
  EXPECT_EQ(list.GetCell(movie, 1)->text, L"");
  EXPECT_EQ(list.GetCell(movie, 2)->text,
            std::to_wstring(list.GetItemData(movie)->movie->listed_number()));
  ASSERT_TRUE(Header_DeleteItem(list.header(), 1));
  EXPECT_EQ(list.column_count(), 2);
  EXPECT_EQ(list.GetCell(movie, 1)->text,
            std::to_wstring(list.GetItemData(movie)->movie->listed_number()));
  // Column 0 cannot be deleted through the header either. It carries the row's record, which the
  // next check still finds.
  EXPECT_FALSE(Header_DeleteItem(list.header(), 0));
  EXPECT_EQ(list.GetItemData(movie)->kind, TreeItemKind::kMovie);
  list.DeleteAllItems();
  EXPECT_EQ(list.row_count(), 0u);
}

TEST_F(VideoPanelTest, ColumnsWiderThanTheListScrollItsRowsSideways) {
  Open({.channels = 1, .movies_per_channel = 1, .subs_per_movie = 2, .types = 0});
  CTreeListView& list = panel().channel_list();
  const HTREEITEM movie = Nth(tree(), TreeView_GetRoot(tree()), 0);
  // The window style tells whether the list has a horizontal scroll bar at the moment.
  const auto scrolls = [&] { return (GetWindowLongW(list.window(), GWL_STYLE) & WS_HSCROLL) != 0; };
  EXPECT_FALSE(scrolls()) << "the columns are sized to the list";

  // 400 pixels are more than the whole 320 pixel window, so the columns can no longer fit.
  HDITEMW wide{.mask = HDI_TEXT | HDI_WIDTH, .cxy = 400, .pszText = const_cast<wchar_t*>(L"宽")};
  ASSERT_EQ(Header_InsertItem(list.header(), 2, &wide), 2);
  ASSERT_TRUE(scrolls());
  // Three line steps move the content left by three times kScrollLine, and the header window
  // shifts by the same amount to stay over its columns.
  for (int step = 0; step < 3; ++step) SendMessageW(list.window(), WM_HSCROLL, SB_LINERIGHT, 0);
  const int shift = 3 * CTreeListView::kScrollLine;
  ASSERT_EQ(GetScrollPos(list.window(), SB_HORZ), shift);
  EXPECT_EQ(ui::WindowRect(list.header()).left, ui::WindowRect(list.window()).left - shift);
  UpdateWindow(tree());
  test::PumpFor(200ms);
  test::SaveScreenshot(L"video_tree_scrolled");

  // The play button moved with its row, and a click where it shows now plays the movie.
  POINT play = RowPoint(tree(), movie, 10);
  // RowPoint reckons from the list's client width and knows nothing of scrolling, so the shift is
  // taken off here.
  play.x -= shift;
  test::Click(play);
  ASSERT_TRUE(test::WaitUntil([&] { return played_.size() == 2; }));
  SendMessageW(list.window(), WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(GetScrollPos(list.window(), SB_HORZ), 0);
  // The far end lies beyond the three steps taken before, so the position has to exceed `shift`.
  SendMessageW(list.window(), WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_GT(GetScrollPos(list.window(), SB_HORZ), shift);

  // Without the wide column the bar goes, and the rows are where they were.
  ASSERT_TRUE(Header_DeleteItem(list.header(), 2));
  EXPECT_FALSE(scrolls());
  played_.clear();
  // RowPoint needs no correction now: without the wide column the scroll position is back at the
  // start as well.
  test::Click(RowPoint(tree(), movie, 10));
  ASSERT_TRUE(test::WaitUntil([&] { return played_.size() == 2; }));
}

TEST(TreeListButtonsTest, HitTestsImagesAndCommands) {
  const RECT cell{100, 0, 150, 23};
  // The play button starts 3 pixels into the cell and 4 below its top. With the cell at 100, x 105
  // is on it and x 125 is on the add button, 119 falls in the gap and 145 is past both.
  EXPECT_EQ(PlayButtonRect(cell).left, 103);
  EXPECT_EQ(PlayButtonRect(cell).top, 4);
  EXPECT_EQ(HitTestButtons(cell, {105, 10}), RowPart::kPlay);
  EXPECT_EQ(HitTestButtons(cell, {125, 10}), RowPart::kAdd);
  EXPECT_EQ(HitTestButtons(cell, {119, 10}), RowPart::kNone) << "between the buttons";
  EXPECT_EQ(HitTestButtons(cell, {145, 10}), RowPart::kNone);
  // This cell ends at 125, so a point at 126 hits nothing even where a wider cell has its add
  // button.
  EXPECT_EQ(HitTestButtons({100, 0, 125, 23}, {126, 10}), RowPart::kNone) << "clipped";

  // A button other than the one named second gets image 0. The named one gets 2 when all three
  // flags are set, and 1 when the middle flag is not.
  EXPECT_EQ(ButtonImage(RowPart::kPlay, RowPart::kPlay, true, false, false), 1);
  EXPECT_EQ(ButtonImage(RowPart::kPlay, RowPart::kPlay, true, true, true), 2);
  EXPECT_EQ(ButtonImage(RowPart::kPlay, RowPart::kPlay, true, false, true), 1);
  EXPECT_EQ(ButtonImage(RowPart::kAdd, RowPart::kPlay, true, true, true), 0);

  // The play button's meaning depends on the row: on a movie it plays all parts, on a part it
  // plays from there on. A channel row has no command, which is answered with 0.
  EXPECT_EQ(ButtonCommand(TreeItemKind::kMovie, RowPart::kPlay), kPlayAllCommand);
  EXPECT_EQ(ButtonCommand(TreeItemKind::kSubItem, RowPart::kPlay), kPlayFromCommand);
  EXPECT_EQ(ButtonCommand(TreeItemKind::kSubItem, RowPart::kAdd), kAddCommand);
  EXPECT_EQ(ButtonCommand(TreeItemKind::kChannel, RowPart::kPlay), 0);
}

TEST_F(VideoPanelTest, ASingleChannelIsExpandedAtOnce) {
  Open({.channels = 1, .movies_per_channel = 2, .types = 0});
  // There is no expand call here: the load itself opens a channel that is the only one.
  EXPECT_EQ(Children(tree(), TreeView_GetRoot(tree())).size(), 2u);
  // The caption strip has one item, which any other index leaves selected.
  panel().SelectTab(3);
  EXPECT_EQ(panel().GetSelectedTab(), 0);
  EXPECT_TRUE(IsWindowVisible(tree()));
}

TEST_F(VideoPanelTest, SearchShowsResultsUnderACaptionAndTheBackLinkReturns) {
  Open({.channels = 3, .movies_per_channel = 5, .types = 1});
  // The actor of one movie of each channel.
  const std::wstring actor = test::ChineseName(300002);
  Type(actor);
  // Return starts the search, and the caption comes on when the data thread's result has reached
  // the window.
  test::PressKeys({VK_RETURN});
  ASSERT_TRUE(test::WaitUntil([&] { return panel().caption().caption_on(); }));
  EXPECT_EQ(reported_, std::vector<std::wstring>{actor}) << "every video search is reported";
  EXPECT_TRUE(IsWindowVisible(results()));
  EXPECT_FALSE(IsWindowVisible(tree()));
  const std::vector<std::wstring> found = Children(results(), nullptr);
  ASSERT_FALSE(found.empty());
  EXPECT_NE(std::find(found.begin(), found.end(), test::ChineseTitle(300002)), found.end());
  // The expected caption is built from the number of rows found, so this checks that text and tree
  // agree without fixing how many movies match.
  EXPECT_EQ(panel().caption().CaptionText(),
            L"搜索 \"" + actor + L"\", 共 " + std::to_wstring(found.size()) + L" 项.");
  test::PumpFor(200ms);
  test::SaveScreenshot(L"video_search");

  // Results are movies, which expand into their parts and play.
  TreeView_Expand(results(), TreeView_GetRoot(results()), TVE_EXPAND);
  // Result rows are filled on expanding, just like the rows of the channel tree.
  EXPECT_EQ(Children(results(), TreeView_GetRoot(results())).size(), 2u);

  panel().caption().Invalidate();
  UpdateWindow(panel().caption().window());
  const RECT band = ui::WindowRect(panel().caption().window());
  // The back link is near the right end of the band. Following it also empties the result tree,
  // the caption and the edit, as the checks below show.
  test::Click({band.right - 30, band.top + 12});
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(tree()); }));
  EXPECT_FALSE(panel().caption().caption_on());
  EXPECT_EQ(TreeView_GetCount(results()), 0u);
  EXPECT_EQ(panel().search_edit().text(), L"");
}

// The entries of a list box from top to bottom, so comparing them checks their order as well.
std::vector<std::wstring> Entries(HWND list) {
  std::vector<std::wstring> entries;
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int index = 0; index < count; ++index) {
    wchar_t text[256] = {};
    SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
    entries.push_back(text);
  }
  return entries;
}

TEST_F(VideoPanelTest, SuggestionsShowSortedComeAgainFromTheCacheAndLeadToASearch) {
  test::HttpServer server;
  std::mutex mutex;
  std::vector<std::string> asked;
  // The answer for "a" is held back until the text typed after it has been answered.
  std::atomic<bool> answer_a{false};
  server.Route("/lumo_complete", [&](const test::HttpRequest& request) {
    const std::string text = request.Query("ac");
    {
      // The handler writes `asked` while the test reads it from its own thread, so both sides take
      // the mutex.
      const std::lock_guard lock(mutex);
      asked.push_back(text + " " + request.Query("from"));
    }
    // At most 600 waits of 100 ms, so a test that stops before setting answer_a still gets its
    // answer, and its end, after about a minute.
    for (int wait = 0; text == "a" && !answer_a && wait < 600; ++wait)
      std::this_thread::sleep_for(100ms);
    // Word 2 goes out before word 1, so a list that starts with word 1 has been sorted by the
    // edit.
    return test::HttpResponse{.body = "<Suggest><SuggestWord>" + text + "2</SuggestWord>" +
                                      "<SuggestWord>" + text + "1</SuggestWord></Suggest>"};
  });
  const auto asked_count = [&] {
    const std::lock_guard lock(mutex);
    return asked.size();
  };
  // Set before the window opens, so that the edit's requests go to the local server.
  test::SetService(base::Service::kSuggestion, server.host());
  Open({.channels = 1, .movies_per_channel = 2, .types = 0});
  CVrnSearchEditCtrl& edit = panel().search_edit();
  const HWND list = edit.drop_down();

  Type(L"ab");
  ASSERT_TRUE(test::WaitUntil([&] {
    return IsWindowVisible(list) && Entries(list) == std::vector<std::wstring>{L"ab1", L"ab2"};
  }));
  {
    const std::lock_guard lock(mutex);
    EXPECT_EQ(asked.back(), "ab ovix");
  }
  const RECT frame = ui::WindowRect(edit.window());
  const RECT drop = ui::WindowRect(list);
  EXPECT_EQ(drop.left, frame.left);
  EXPECT_EQ(drop.top, frame.bottom);
  // The list hangs from the edit's lower left corner, 44 pixels narrower than the frame and just
  // tall enough for its two entries.
  EXPECT_EQ(ui::Width(drop), ui::Width(frame) - 44);
  EXPECT_EQ(ui::Height(drop), 2 * CVrnSearchEditCtrl::kItemHeight);
  test::PumpFor(200ms);
  test::SaveScreenshot(L"video_suggestions");

  // Browsing the list copies the entries in and asks for nothing; Up from the first restores.
  const size_t before = asked_count();
  test::PressKeys({VK_DOWN});
  ASSERT_TRUE(test::WaitUntil([&] { return edit.text() == L"ab1"; }));
  test::PressKeys({VK_UP});
  ASSERT_TRUE(test::WaitUntil([&] { return edit.text() == L"ab"; }));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);

  // The same text again is answered from the cache.
  test::PressKeys({VK_END});
  test::PressKeys({VK_BACK});
  ASSERT_TRUE(test::WaitUntil([&] { return edit.text() == L"a"; }));
  // Deleting the b asks for "a", which makes one request more than before, and the server now
  // holds that answer back.
  ASSERT_TRUE(test::WaitUntil([&] { return asked_count() == before + 1; }));
  // This makes "ab" again, whose answer is already in the cache: the list comes back while "a" is
  // still unanswered, and the count stays at before + 1.
  test::TypeText(L"b");
  ASSERT_TRUE(test::WaitUntil([&] {
    return IsWindowVisible(list) && Entries(list) == std::vector<std::wstring>{L"ab1", L"ab2"};
  }));
  test::PumpFor(300ms);
  EXPECT_EQ(asked_count(), before + 1);
  // The late answer for "a" is kept for "a" and leaves the suggestions for "ab" in place.
  answer_a = true;
  // CachedSuggestions stays null until an answer for that text has come in, so it tells when the
  // late one has arrived.
  ASSERT_TRUE(test::WaitUntil([&] { return edit.CachedSuggestions(L"a") != nullptr; }));
  test::PumpFor(200ms);
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(Entries(list), (std::vector<std::wstring>{L"ab1", L"ab2"}));

  // A click on a suggestion searches for it.
  RECT second{};
  // Index 1 is the second entry, "ab2". The caption below names it, with 0 results because no
  // movie in the catalogue matches.
  SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  test::Click(ui::ToScreen(list, {second.left + 10, (second.top + second.bottom) / 2}));
  ASSERT_TRUE(test::WaitUntil([&] { return panel().caption().caption_on(); }))
      << base::ToUtf8(edit.text()) << " " << IsWindowVisible(list);
  EXPECT_TRUE(IsWindowVisible(results()));
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(panel().caption().CaptionText(), L"搜索 \"ab2\", 共 0 项.");

  // Escape empties the edit, which leaves the search.
  test::PressKeys({VK_ESCAPE});
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(tree()); }));
  EXPECT_EQ(edit.text(), L"");
  EXPECT_FALSE(panel().caption().caption_on());
}

TEST_F(VideoPanelTest, AnAnswerIsCachedUnderTheTextAskedFor) {
  Open({.channels = 1, .movies_per_channel = 2, .types = 0});
  CVrnSearchEditCtrl& edit = panel().search_edit();
  Type(L"ab");
  const SearchSuggestions late{L"a", {L"a1"}};
  // The answer is handed over directly, as if it had come in late. SendMessage returns after the
  // edit has handled it, so a local object lives long enough.
  SendMessageW(edit.window(), WM_SEARCH_SUGGEST, 0, reinterpret_cast<LPARAM>(&late));
  ASSERT_NE(edit.CachedSuggestions(L"a"), nullptr);
  EXPECT_EQ(*edit.CachedSuggestions(L"a"), std::vector<std::wstring>{L"a1"});
  // The edit holds "ab" while the answer was for "a". Filing answers under the current text would
  // put these words here.
  EXPECT_EQ(edit.CachedSuggestions(L"ab"), nullptr);

  // Once the search went, an answer still on its way is kept but not shown over the results.
  test::PressKeys({VK_RETURN});
  ASSERT_TRUE(test::WaitUntil([&] { return panel().caption().caption_on(); }));
  const SearchSuggestions after{L"ab", {L"ab1"}};
  SendMessageW(edit.window(), WM_SEARCH_SUGGEST, 0, reinterpret_cast<LPARAM>(&after));
  EXPECT_FALSE(IsWindowVisible(edit.drop_down()));
  ASSERT_NE(edit.CachedSuggestions(L"ab"), nullptr);

  // Without the focus an answer is dropped, and an empty edit shows its hint.
  edit.SetTextQuietly(L"");
  // Moving the focus to the frame takes it from the edit, which then puts its hint in place of the
  // empty text.
  SetFocus(frame_.window());
  EXPECT_TRUE(edit.hint_shown());
  // text() answers with the hint while it is shown. A fresh control supplies the wording, so the
  // test does not repeat it.
  EXPECT_EQ(edit.text(), CVrnSearchEditCtrl(SearchMode::kVideo).hint());
  const SearchSuggestions dropped{L"x", {L"x1"}};
  SendMessageW(edit.window(), WM_SEARCH_SUGGEST, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_EQ(edit.CachedSuggestions(L"x"), nullptr);
}

TEST_F(VideoPanelTest, OnlyTheFirstSearchAfterALoadShowsTheSearchingAnimation) {
  Open({.channels = 1, .movies_per_channel = 5, .types = 0});
  panel().Search(test::ChineseTitle(100001));
  // Search puts the loading view into the caption's item before it returns, so these checks need
  // no wait.
  EXPECT_EQ(panel().caption().GetItemWindow(0), panel().search_loading().window());
  EXPECT_TRUE(IsWindowVisible(panel().search_loading().window()));
  EXPECT_EQ(panel().search_loading().frame_count(), 16u);
  ASSERT_TRUE(test::WaitUntil([&] { return panel().caption().caption_on(); }));
  // The result replaces the animation with the search list and stops it. The panel then counts as
  // restored since the load, so the next search leaves the list where it is.
  EXPECT_EQ(panel().caption().GetItemWindow(0), panel().search_list().window());
  EXPECT_FALSE(panel().search_loading().playing());
  panel().Search(test::ChineseTitle(100002));
  EXPECT_EQ(panel().caption().GetItemWindow(0), panel().search_list().window());
  EXPECT_FALSE(IsWindowVisible(panel().search_loading().window()));
}

TEST_F(VideoPanelTest, AResultOfAnOlderSearchIsDropped) {
  Open({.channels = 1, .movies_per_channel = 5, .types = 1});
  panel().Search(test::ChineseTitle(100001));
  // Leaving at once makes the search out of date, so its result is thrown away whenever it comes;
  // the 500 ms give it time to arrive.
  panel().LeaveVideoSearch();
  test::PumpFor(500ms);
  EXPECT_FALSE(IsWindowVisible(results()));
  EXPECT_EQ(TreeView_GetCount(results()), 0u);
  // A search without a match still switches to the result list, which is then empty under a
  // caption that counts 0.
  panel().Search(L"没有这部电影");
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(results()); }));
  EXPECT_EQ(TreeView_GetCount(results()), 0u);
  EXPECT_EQ(panel().caption().CaptionText(), L"搜索 \"没有这部电影\", 共 0 项.");
}

TEST_F(VideoPanelTest, AnArrivedPackageChangesTheTreeWithoutARestart) {
  Open({.channels = 1, .movies_per_channel = 2, .types = 0});
  // The new catalogue: pubinfo.dat and 7.dat, built aside and shipped in a package.
  const test::TemporaryFolder next;
  // The new set has channel 7 with one movie, id 700000, so nothing in it can be mistaken for the
  // old channel 1.
  test::WriteCatalogue(next.path(),
                       {.channels = 1, .movies_per_channel = 1, .types = 0, .first_channel = 7});
  test::WriteWholeFile(
      folders_.updates + L"datalite_z.dat",
      test::CataloguePackage({{"pubinfo.dat", test::ReadWholeFile(next / L"pubinfo.dat")},
                              {"7.dat", test::ReadWholeFile(next / L"7.dat")}}));
  // The id waiting in updates.ini has to end up in userinfo.dat once the package is in, which the
  // last check of this test reads.
  base::IniFile(folders_.vod + L"updates.ini").SetString(L"datalite", L"id", L"2025");
  // Sent and not posted, so the animation is already up when the call returns and the next checks
  // need no wait.
  SendMessageW(channels_.window(), CChannelListCtrl::kWmCatalogueDownloaded, 0, 0);
  // The loading animation covers the window until the reload has ended.
  EXPECT_TRUE(channels_.loading_shown());
  EXPECT_TRUE(IsWindowVisible(channels_.loading().window()));
  EXPECT_FALSE(IsWindowVisible(channels_.tab_view().window()));
  EXPECT_EQ(channels_.loading().frame_count(), 24u);
  ASSERT_TRUE(test::WaitUntil(
      [&] { return Children(tree(), nullptr) == std::vector<std::wstring>{L"频道7"}; }));
  // The tree can be filled a moment before the animation ends, so the end gets a wait of its own.
  ASSERT_TRUE(test::WaitUntil([&] { return !channels_.loading_shown(); }));
  EXPECT_FALSE(IsWindowVisible(channels_.loading().window()));
  EXPECT_FALSE(channels_.loading().playing());
  EXPECT_TRUE(IsWindowVisible(tree()));
  EXPECT_EQ(Children(tree(), TreeView_GetRoot(tree())),
            std::vector<std::wstring>{test::ChineseTitle(700000)});
  EXPECT_EQ(base::IniFile(folders_.vod + L"userinfo.dat").GetString(L"datalite", L"id"), L"2025");
}

TEST_F(VideoPanelTest, AnUpdatingMessageReloadsTheTreeAtOnceUnderAFixedHeader) {
  Open({.channels = 2, .movies_per_channel = 2, .types = 0});
  // Opens one channel first, so that a reload which kept the old rows would show.
  TreeView_Expand(tree(), TreeView_GetRoot(tree()), TVE_EXPAND);
  ASSERT_EQ(Children(tree(), TreeView_GetRoot(tree())).size(), 2u);
  // This reload runs on the window's own thread, so the new rows are there as soon as SendMessage
  // returns.
  SendMessageW(channels_.window(), CChannelListCtrl::kWmChannelUpdating, 0, 0);
  // With two channels the load opens neither, so the new rows start without children.
  EXPECT_TRUE(Children(tree(), TreeView_GetRoot(tree())).empty()) << "rows made anew";
  EXPECT_EQ(Children(tree(), nullptr), (std::vector<std::wstring>{L"频道1", L"频道2"}));
  // The column title is fixed text: it stays the same although this catalogue holds four movies.
  EXPECT_EQ(panel().channel_list().ColumnText(0), L"视频(1696个)");
}

TEST_F(VideoPanelTest, AHostilePackageLeavesTheOldCatalogueUsable) {
  Open({.channels = 1, .movies_per_channel = 2, .types = 0});
  // The package brings a pubinfo.dat that is no database and an entry whose name points out of the
  // folder.
  test::WriteWholeFile(folders_.updates + L"datalite_z.dat",
                       test::CataloguePackage({{"pubinfo.dat", "damaged"}, {"..\\x.dat", "x"}}));
  base::IniFile(folders_.vod + L"updates.ini").SetString(L"datalite", L"id", L"2025");
  PostMessageW(channels_.window(), CChannelListCtrl::kWmCatalogueDownloaded, 0, 0);
  // updates.ini goes once the package has been dealt with, so its absence tells when the tree is
  // worth looking at.
  ASSERT_TRUE(test::WaitUntil([&] { return !base::FileExists(folders_.vod + L"updates.ini"); }));
  test::PumpFor(300ms);
  const HTREEITEM channel = TreeView_GetRoot(tree());
  // The old channel still has its name and its two movies, and a search still finds one of them.
  EXPECT_EQ(ItemText(tree(), channel), L"频道1");
  EXPECT_EQ(Children(tree(), channel).size(), 2u);
  panel().Search(test::ChineseTitle(100001));
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(results()); }));
  EXPECT_EQ(TreeView_GetCount(results()), 1u);
}

TEST_F(VideoPanelTest, TheWindowMayCloseWhileTheDataThreadWorks) {
  // Two channels of 500 movies, then a search and a reload, give the data thread work to do while
  // the window closes.
  Open({.channels = 2, .movies_per_channel = 500, .types = 1});
  panel().Search(L"没有");
  // The loading animation's thread has started when the window goes.
  SendMessageW(channels_.window(), CChannelListCtrl::kWmCatalogueDownloaded, 0, 0);
  ASSERT_TRUE(channels_.loading_shown());
  // Destroying the window has to stop the animation too. The wait at the end lets anything that
  // still arrives do so with the window gone.
  channels_.Destroy();
  EXPECT_FALSE(channels_.loading().playing());
  EXPECT_FALSE(IsWindow(channels_.window()));
  test::PumpFor(200ms);
}

TEST_F(VideoPanelTest, WithoutAMovieServerRestingOnAMovieShowsNoTip) {
  Open({.channels = 1, .movies_per_channel = 3, .types = 0});
  const HTREEITEM movie = Nth(tree(), TreeView_GetRoot(tree()), 1);
  // TVM_GETITEMRECT reads the item's handle from the start of the same rectangle that it fills,
  // which is why the handle is written there first. TRUE asks for the bounds of the text instead
  // of the whole row.
  RECT row{};
  *reinterpret_cast<HTREEITEM*>(&row) = movie;
  ASSERT_TRUE(SendMessageW(tree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&row)));
  test::MoveMouse(ui::ToScreen(tree(), {row.left + 5, row.top + 5}));
  test::PumpFor(1500ms);
  EXPECT_FALSE(IsWindowVisible(panel().channel_list().movie_tip().window()));
}

// A 24-bit bitmap file of 8 × 8 pixels in one colour.
std::string BitmapFile(COLORREF colour) {
  // A bitmap file starts with a 14 byte file header and a 40 byte info header, 54 bytes in all.
  // Fields not set below stay 0.
  std::string file(54, '\0');
  const auto put = [&](size_t at, uint32_t value) {
    // Writes 32 bits with the lowest byte first, as the format stores them.
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
  };
  // 54 + 8 * 8 * 3 = 246 bytes. A row takes 24 bytes, already a multiple of 4, so it needs no
  // padding.
  put(2, 54 + 8 * 8 * 3);
  file[0] = 'B';
  file[1] = 'M';
  put(10, 54);
  put(14, 40);
  put(18, 8);
  put(22, 8);
  file[26] = 1;
  file[28] = 24;
  for (int pixel = 0; pixel < 64; ++pixel) {
    // The format stores a pixel as blue, green, red.
    file += static_cast<char>(GetBValue(colour));
    file += static_cast<char>(GetGValue(colour));
    file += static_cast<char>(GetRValue(colour));
  }
  return file;
}

// Adds a local server that answers for movie details and for pictures. Its texts differ from the
// catalogue's, so a test can tell where the text of a tip came from. SetUp points both services at
// it before a test opens the window.
class MovieDetailsTest : public VideoPanelTest {
 protected:
  void SetUp() override {
    test::SetService(base::Service::kMovie, server_.host());
    test::SetService(base::Service::kPicture, server_.host());
    server_.Route("/fcg-bin/gm.fcgi",
                  {.body = base::ToNarrow(L"<?xml version=\"1.0\" encoding=\"gbk\"?><movie>"
                                          L"<director>网上导演</director><actor>网上主演</actor>"
                                          L"<brief_desc>网上的简介</brief_desc><imgfmt>1</imgfmt>"
                                          L"</movie>",
                                          base::kCodePageGbk)});
    // The body is a bitmap even where the path ends in .jpg, which works because OLE recognises a
    // picture by its content and not by a name.
    server_.Route("/img/hall/*", {.body = BitmapFile(RGB(200, 40, 40))});
  }
  std::vector<std::string> Targets() const {
    std::vector<std::string> targets;
    for (const test::HttpRequest& request : server_.requests()) targets.push_back(request.target);
    return targets;
  }
  void Hover(HTREEITEM item) {
    RECT row{};
    TreeView_GetItemRect(tree(), item, &row, FALSE);
    // Aims at the name, 40 pixels into the row and clear of the buttons at its right end.
    test::MoveMouse(ui::ToScreen(tree(), {row.left + 40, row.top + 5}));
  }
  CVrnMovieTip& tip() { return panel().channel_list().movie_tip(); }

  test::HttpServer server_;
};

TEST_F(MovieDetailsTest, RestingOnAMovieShowsItsTipBesideThePointer) {
  Open({.channels = 1, .movies_per_channel = 3, .types = 0});
  const HTREEITEM movie = Nth(tree(), TreeView_GetRoot(tree()), 1);
  RECT row{};
  *reinterpret_cast<HTREEITEM*>(&row) = movie;
  ASSERT_TRUE(SendMessageW(tree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&row)));
  const POINT cursor = ui::ToScreen(tree(), {row.left + 5, row.top + 5});
  test::MoveMouse(cursor);
  ASSERT_TRUE(test::WaitUntil(
      [&] { return IsWindowVisible(panel().channel_list().movie_tip().window()); }));
  const MovieTipInfo& info = panel().channel_list().movie_tip().info();
  // The catalogue has details for this movie, so the tip shows those and not the texts the server
  // would give.
  EXPECT_EQ(info.name, test::ChineseTitle(100001));
  EXPECT_EQ(info.director, test::ChineseName(100008));
  EXPECT_EQ(info.description, test::ChineseTitle(100001) + L"的简介");
  const RECT tip = ui::WindowRect(panel().channel_list().movie_tip().window());
  EXPECT_EQ(tip.left, cursor.x + 3);
  EXPECT_EQ(tip.top, cursor.y + 4);
  EXPECT_EQ(ui::Width(tip), 220);
  test::PumpFor(200ms);
  test::SaveScreenshot(L"video_movie_tip");

  // A channel row shows none, and the tip of the old row goes.
  const RECT channel = ui::WindowRect(tree());
  test::MoveMouse({channel.left + 20, channel.top + 8});
  ASSERT_TRUE(test::WaitUntil(
      [&] { return !IsWindowVisible(panel().channel_list().movie_tip().window()); }));
  // The pointer stays on the channel row for another 800 ms, long enough to see that the row
  // brings no tip of its own.
  test::PumpFor(800ms);
  EXPECT_FALSE(IsWindowVisible(panel().channel_list().movie_tip().window()));
}

// Whether `upper` lies above `lower` among the top-level windows.
bool IsAbove(HWND upper, HWND lower) {
  // Goes down the z-order from the top, so whichever of the two is met first is the upper one. The
  // answer is also false when neither is there.
  for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
    if (window == upper) return true;
    if (window == lower) return false;
  }
  return false;
}

TEST_F(MovieDetailsTest, TheTipOfARowWithAMenuStaysUnderTheMenu) {
  Open({.channels = 1, .movies_per_channel = 3, .types = 0});
  const HWND tip_window = tip().window();
  // The tip is owned by the top-level window and is not topmost, which lets a menu lie above it.
  EXPECT_FALSE(GetWindowLongW(tip_window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetWindow(tip_window, GW_OWNER), GetAncestor(tree(), GA_ROOT));
  RECT row{};
  TreeView_GetItemRect(tree(), Nth(tree(), TreeView_GetRoot(tree()), 1), &row, FALSE);
  const POINT point = ui::ToScreen(tree(), {row.left + 40, row.top + 5});
  // The menu's loop runs on this thread, so another one watches it: the mouse rests on the row
  // under the open menu until the row's tip has come.
  std::atomic<bool> done = false;
  bool tip_shown = false;
  bool menu_above = false;
  std::thread watcher([&] {
    // The watcher gives up after 60 s while the test waits 90 s, so the watcher finishes first
    // even when no menu or tip comes.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    HWND menu = nullptr;
    // #32768 is the system's window class for menus. If none is found `menu` stays null, and the
    // wait for the tip below is skipped.
    while (std::chrono::steady_clock::now() < deadline &&
           !((menu = FindWindowW(L"#32768", nullptr)) && IsWindowVisible(menu))) {
      Sleep(50);
    }
    while (menu && std::chrono::steady_clock::now() < deadline && !IsWindowVisible(tip_window))
      Sleep(50);
    tip_shown = IsWindowVisible(tip_window);
    menu_above = IsAbove(menu, tip_window);
    // Time for the tip to be painted, for the picture.
    Sleep(300);
    test::SaveScreenshot(L"video_movie_tip_under_menu");
    // Escape is sent even when a wait ran out, because an open menu would keep the test's thread
    // in the menu's loop. `done` is set after it, and the two plain flags are read after the join.
    test::PressKeys({VK_ESCAPE});
    done = true;
  });
  test::MoveMouse(point);
  // The menu opens while the wait below pumps messages. Its own loop goes on handling them, so the
  // tip can still come up.
  test::Click(point, test::Button::kRight);
  EXPECT_TRUE(test::WaitUntil([&] { return done.load(); }, 90s));
  watcher.join();
  EXPECT_TRUE(tip_shown);
  EXPECT_TRUE(menu_above);
}

TEST_F(MovieDetailsTest, AMovieWithoutDetailsGetsThemThenItsPictureAndKeepsThem) {
  test::WriteCatalogue(folder_.path(), {.channels = 1, .movies_per_channel = 3, .types = 0});
  {
    // The braces close the database before the window opens the same file.
    test::TestDatabase channel(folder_ / L"1.dat");
    channel.Execute("UPDATE t_movieinfolist SET t11 = NULL WHERE movieid = 100001;");
  }
  // Zero channels make Open leave the altered files as they are.
  Open({.channels = 0});
  const HTREEITEM movie = Nth(tree(), TreeView_GetRoot(tree()), 1);
  Hover(movie);
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(tip().window()); }));
  EXPECT_EQ(tip().info().director, L"网上导演");
  EXPECT_EQ(tip().info().description, L"网上的简介");
  EXPECT_TRUE(tip().has_picture());
  // The details are asked for first and the picture after them. The path follows from format 1 and
  // from 100001 % 100 = 1.
  EXPECT_EQ(Targets(),
            (std::vector<std::string>{"/fcg-bin/gm.fcgi?mid=100001", "/img/hall/1/100001s.jpg"}));
  test::PumpFor(200ms);
  const RECT shown = ui::WindowRect(tip().window());
  // 20 pixels in from the tip's corner lies inside the picture's area, which runs from 5 to 90
  // across and from 5 to 124 down.
  EXPECT_EQ(
      test::Capture({shown.left + 20, shown.top + 20, shown.left + 21, shown.top + 21}).At(0, 0),
      RGB(200, 40, 40))
      << "the picture, stretched";
  test::SaveScreenshot(L"video_movie_tip_poster");

  // Off the row and back: the details stay, the picture comes again.
  Hover(TreeView_GetRoot(tree()));
  ASSERT_TRUE(test::WaitUntil([&] { return !IsWindowVisible(tip().window()); }));
  Hover(movie);
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(tip().window()); }));
  // Two requests from the first visit and one from this one: the details were kept, so the picture
  // alone is fetched again.
  EXPECT_EQ(Targets().size(), 3u);
  EXPECT_EQ(Targets().back(), "/img/hall/1/100001s.jpg");
}

TEST_F(MovieDetailsTest, ALatePictureShowsNoTipAndAnUnknownFormatShowsTheDefaultAtOnce) {
  test::WriteCatalogue(folder_.path(), {.channels = 1, .movies_per_channel = 3, .types = 0});
  {
    test::TestDatabase channel(folder_ / L"1.dat");
    // Format 9 lies outside 1 to 4, so MoviePicturePath gives no path and the tip has no picture
    // to wait for. Format 2 gives an ending without a dot.
    channel.Execute("UPDATE t_movieinfolist SET picformat = 9 WHERE movieid = 100002;");
    channel.Execute("UPDATE t_movieinfolist SET picformat = 2 WHERE movieid = 100000;");
  }
  // Replaces the quick answer of SetUp with one that takes 1500 ms, so the pointer can leave the
  // row first.
  server_.Route("/img/hall/*", {.body = BitmapFile(RGB(0, 0, 0)), .delay = 1500ms});
  Open({.channels = 0});
  const HTREEITEM channel = TreeView_GetRoot(tree());
  Hover(Nth(tree(), channel, 0));
  ASSERT_TRUE(test::WaitUntil([&] { return !server_.requests().empty(); }));
  // 100000 % 100 is 0, hence the folder 0.
  EXPECT_EQ(server_.requests().back().target, "/img/hall/0/100000sgif");
  Hover(channel);
  // 2500 ms outlast the server's delay of 1500 ms, so the picture has had time to come before the
  // check.
  test::PumpFor(2500ms);
  EXPECT_FALSE(IsWindowVisible(tip().window())) << "the pointer left before the picture came";

  const size_t asked = server_.requests().size();
  Hover(Nth(tree(), channel, 2));
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(tip().window()); }));
  EXPECT_FALSE(tip().has_picture());
  // No further request went out: neither the details nor a picture had to be fetched for this row.
  EXPECT_EQ(server_.requests().size(), asked);
}

TEST(MovieTipTest, OpensLeftOrAboveWhereTheScreenEnds) {
  const SIZE screen{1280, 800};
  EXPECT_EQ(MovieTipPosition({100, 100}, screen).x, 103);
  EXPECT_EQ(MovieTipPosition({100, 100}, screen).y, 104);
  // 1057 + 3 + 220 = 1280 and 666 + 4 + 130 = 800, and touching the edge still counts as fitting.
  // One pixel further, the tip goes 223 to the left of the cursor and 134 above it.
  EXPECT_EQ(MovieTipPosition({1057, 666}, screen).x, 1060) << "exactly fits";
  EXPECT_EQ(MovieTipPosition({1058, 667}, screen).x, 1058 - 223);
  EXPECT_EQ(MovieTipPosition({1058, 667}, screen).y, 667 - 134);
}

TEST(ChannelRequestQueueTest, ASearchReplacesOnlyAWaitingSearchAndAnExitReplacesAll) {
  ChannelRequestQueue queue;
  // Traced: search a waits and a reload joins it, search b removes a and goes to the back, and the
  // second reload finds one already waiting. That leaves the reload first and then b.
  queue.Post({ChannelRequestCode::kSearch, {L"a", 1}});
  queue.Post({ChannelRequestCode::kReload, {}});
  queue.Post({ChannelRequestCode::kSearch, {L"b", 2}});
  queue.Post({ChannelRequestCode::kReload, {}});
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue.Get().code, ChannelRequestCode::kReload);
  const ChannelRequest search = queue.Get();
  EXPECT_EQ(search.query.keyword, L"b");
  EXPECT_EQ(search.query.generation, 2);
  queue.Post({ChannelRequestCode::kSearch, {L"c", 3}});
  // The exit drops the waiting search c, so it is the next and last request to be read.
  queue.Post({ChannelRequestCode::kExit, {}});
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.Get().code, ChannelRequestCode::kExit);
}

}  // namespace
}  // namespace ovix::marlet
