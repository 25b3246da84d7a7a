/*
 * Drives the music panel inside a real channel list window, with synthetic mouse and key input and
 * a local HTTP server in place of the music and suggestion services. The fixture writes the
 * catalogue files into a temporary folder, opens the list on a saved tab and records what the
 * playback callback receives. Answers arrive while messages are pumped, so the tests wait for a
 * visible change, and let a fixed time pass where nothing should change. The tests at the end need
 * no server: they check the freeing of row values, the making of playlist items, the paging
 * arithmetic, the layout and the tip's size and place.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <psapi.h>

#include <atomic>
#include <thread>

#include "common/base/file.h"
#include "common/base/ini_file.h"
#include "common/base/settings_store.h"
#include "common/base/text.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "marlet/catalogue/channel_list_ctrl.h"
#include "marlet/catalogue/data/catalogue_update.h"
#include "marlet/catalogue/data/video_channel.h"
#include "marlet/catalogue/music/music_list.h"
#include "marlet/catalogue/music/top_music.h"
#include "tests/support/catalogue.h"
#include "tests/support/child_windows.h"
#include "tests/support/files.h"
#include "tests/support/host_frame.h"
#include "tests/support/input.h"
#include "tests/support/music_service.h"
#include "tests/support/pixels.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::chrono_literals;

// Converts with the system's ANSI code page, which therefore must be the one that the played items
// are encoded in.
std::string Gbk(const std::wstring& text) {
  return base::ToNarrow(text, CP_ACP);
}

class Frame : public ovix::test::HostFrame {
 public:
  // The frame starts at 100, 100, so the point 5, 5, where the tests park the mouse, lies outside
  // it.
  Frame() : HostFrame(L"TestMusicFrame", ui::RectAt(100, 100, 360, 560)) {}
};

// One callback's item in strings of its own, so that a test can compare it long after the callback
// returned.
struct Played {
  std::string name, url, prop, play, singer, song;
};

class MusicPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    // Both services point at the local server before a window exists, so requests of the panel end
    // up in server_.requests().
    test::SetService(base::Service::kMusic, server_.host());
    test::SetService(base::Service::kSuggestion, server_.host());
    test::WriteCatalogue(folder_.path(), {.channels = 1, .movies_per_channel = 1, .types = 0});
    // At 20 rows a page, 45 songs make three pages with 5 rows on the last, 101 make six with a
    // single row on the last, and 3 fit on one.
    test::WriteTopMusic(folder_.path(),
                        {{kChartNewSongs, 45}, {kChartPopular, 101}, {kChartMtv, 3}});
    // Twelve stations, of which numbers 1 and 5 get no url; the radio list is expected to leave
    // those two out.
    test::WriteRadioList(folder_.path(), 12, {1, 5});
  }
  // Parks the mouse away from the window, so the next test does not begin with a row hovered.
  void TearDown() override { test::MoveMouse({5, 5}); }

  // Opens the channel list on the music tab and `sub_tab`, as a saved state would.
  void Open(int sub_tab = 0, int tab = kMusicTab) {
    base::SettingsStore settings;
    settings.SetString(kPlaylistSection, L"TabPosition1", std::to_wstring(tab));
    settings.SetString(kPlaylistSection, L"TabPosition2", std::to_wstring(sub_tab));
    settings.SetString(kPlaylistSection, L"BeShowBalloonTip", L"0");
    // The file must be written before Reopen, which hands its path to Create.
    ASSERT_TRUE(settings.Save(folder_ / L"playlist.cfg"));
    Reopen();
  }
  // With the settings that the last run saved.
  void Reopen() {
    channels_ = std::make_unique<CChannelListCtrl>();
    channels_->SetVideoCatalogue(&catalogue_);
    channels_->SetMusicCharts(
        &charts_, [this](const std::wstring& keyword) { reported_.push_back(keyword); });
    ASSERT_TRUE(channels_->Create(frame_.window(), folder_ / L"playlist.cfg"));
    // A lambda without captures can serve as the plain callback, so the fixture travels through
    // the user pointer.
    channels_->SetCallback(
        [](const ::ChannelItem* item, void* user) {
          static_cast<MusicPanelTest*>(user)->played_.push_back(
              {item->name, item->url, item->parameters, item->play, item->singer, item->song});
        },
        this);
    SetWindowPos(channels_->window(), nullptr, 0, 0, 360, 560, SWP_NOZORDER);
    Settle();
  }
  CMusicList& music() { return channels_->music_panel(); }
  HWND list() { return music().list(); }
  // Paints at once and then pumps messages for a moment. The positions of a row's parts are known
  // only after the row was drawn, so whatever clicks on them settles first.
  void Settle() {
    RedrawWindow(channels_->window(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    test::PumpFor(100ms);
  }
  // The screen position of the middle of a row's part. A part's rectangle is relative to its row
  // vertically: with the row's top at 40 and a part from 2 to 16, the point lies at 49 in the
  // list.
  POINT PartPoint(int row, int part) {
    Settle();
    const RECT rect = music().RowRect(row);
    const RECT hit = MusicRows()[row].parts[part];
    // A negative left edge marks a part that the row did not draw.
    EXPECT_GE(hit.left, 0) << "row " << row << " part " << part << " is not drawn";
    return ui::ToScreen(list(),
                        {(hit.left + hit.right) / 2, rect.top + (hit.top + hit.bottom) / 2});
  }
  POINT PanelPoint(const RECT& rect) {
    return ui::ToScreen(music().window(),
                        {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  }
  void ClickTab(int tab) {
    RECT rect{};
    SendMessageW(channels_->tab_view().window(), TCM_GETITEMRECT, tab,
                 reinterpret_cast<LPARAM>(&rect));
    test::Click(
        ui::ToScreen(channels_->tab_view().window(), {(rect.left + rect.right) / 2, rect.top + 8}));
  }
  // `link` counts the links on show, not the pages: when the links start at page 1, link 4 leads
  // to page 5. Settling first brings the layout up to date after a page turn.
  void ClickLink(int link) {
    Settle();
    test::Click(PanelPoint(music().bar_layout().links.at(link)));
  }
  // Waits for at least `count` items. A test that must rule out extra ones compares the size of
  // played_ afterwards.
  size_t WaitPlayed(size_t count) {
    EXPECT_TRUE(test::WaitUntil([&] { return played_.size() >= count; }));
    return played_.size();
  }
  // The text goes in without asking for suggestions, so a search made this way adds no request of
  // that kind to the server's list.
  void SearchFor(const std::wstring& keyword) {
    music().search_edit().SetTextQuietly(keyword);
    music().search_edit().Submit();
  }
  // Until the first result of `keyword`'s page `page` shows.
  bool WaitForResults(const std::wstring& keyword, int page = 0) {
    return test::WaitUntil([&] {
      // The row count is checked first, since row 0 may not exist while the list is empty. Page 1
      // is recognised by result 20, the first one behind a full page.
      return music().row_count() > 0 &&
             MusicRows()[0].title == test::SearchTitle(keyword, page * kMusicPageRows);
    });
  }
  // Full targets, with their query, of the requests for `path`, in the order in which the server
  // lists them. Matching goes by the path alone.
  std::vector<std::string> Targets(const std::string& path) {
    std::vector<std::string> targets;
    for (const test::HttpRequest& request : server_.requests()) {
      if (request.path() == path) targets.push_back(request.target);
    }
    return targets;
  }

  // Declared first and so destroyed last, after the members that were given paths inside it.
  const test::TemporaryFolder folder_;
  test::HttpServer server_;
  test::MusicService service_{server_};
  const CatalogueFolders folders_{folder_.path(), folder_ / L"updates\\"};
  CVideoChannel catalogue_{VideoChannelOptions{
      .vod_folder = folders_.vod, .code_page = base::kCodePageGbk, .apply_package = [this] {
        ApplyWaitingPackage(folders_, nullptr, base::kCodePageGbk);
      }}};
  CTopMusic charts_{{.vod_folder = folder_.path(), .code_page = base::kCodePageGbk}};
  Frame frame_;
  // Declared after the catalogue, the charts and the frame that it is given, so it goes before
  // them.
  std::unique_ptr<CChannelListCtrl> channels_;
  std::vector<Played> played_;
  std::vector<std::wstring> reported_;
};

TEST_F(MusicPanelTest, ChartsPageByTheirLinksAndTheLastPageIsShort) {
  Open();
  ASSERT_EQ(music().row_count(), 20);
  EXPECT_EQ(MusicRows()[0].title, test::ChineseTitle(9000));
  // last_link is inclusive: links 0 to 2 stand for the three pages.
  EXPECT_EQ(music().pager(), (PagerState{.page = 0, .pages = 3, .first_link = 0, .last_link = 2}));
  ASSERT_EQ(music().bar_layout().links.size(), 3u);
  test::SaveScreenshot(L"music_charts");

  ClickLink(2);
  ASSERT_TRUE(test::WaitUntil([&] { return music().row_count() == 5; }));
  // Ranks count from 0 through the whole chart, so the third page starts at 2 * 20 = 40.
  EXPECT_EQ(MusicRows()[0].rank, 40);
  EXPECT_EQ(MusicRows()[4].title, test::ChineseTitle(9044));
  Settle();
  test::SaveScreenshot(L"music_charts_last_page");

  // The popular chart has six pages: the links move with the arrows, five at a time.
  test::Click(PanelPoint(music().SubTabRectAt(1)));
  ASSERT_TRUE(test::WaitUntil([&] { return music().GetSubTab() == 1; }));
  EXPECT_EQ(MusicRows()[0].title, test::ChineseTitle(10000));
  // Six pages but at most five links, 0 to 4.
  EXPECT_EQ(music().pager().last_link, 4);
  Settle();
  test::Click(PanelPoint(music().bar_layout().next));
  // The links moved from 0..4 to 1..5. Page 0 fell out of them, so the current page became 1.
  ASSERT_TRUE(test::WaitUntil([&] { return music().pager().page == 1; }));
  EXPECT_EQ(music().pager().first_link, 1);
  EXPECT_EQ(MusicRows()[0].rank, 20);
  Settle();
  test::Click(PanelPoint(music().bar_layout().next));
  // No change is expected here, hence a fixed time instead of a wait for a condition.
  test::PumpFor(200ms);
  EXPECT_EQ(music().pager().page, 1) << "the links touch the last page";
  // The fifth link of 1..5 is page 5, which holds song 100 alone.
  ClickLink(4);
  ASSERT_TRUE(test::WaitUntil([&] { return music().row_count() == 1; }));
  EXPECT_EQ(MusicRows()[0].rank, 100);
  Settle();
  test::SaveScreenshot(L"music_popular_last_page");

  // Each chart keeps its page.
  test::Click(PanelPoint(music().SubTabRectAt(0)));
  ASSERT_TRUE(test::WaitUntil([&] { return music().GetSubTab() == 0; }));
  // The first chart was left on its last page, the one with 5 rows, and comes back there.
  EXPECT_EQ(music().row_count(), 5);
}

TEST_F(MusicPanelTest, AChartSongPlaysWithItsUrlAndTheMtvChartAddsMtvs) {
  Open();
  // Resting on a title asks for the song's urls and then shows its tip.
  test::MoveMouse(PartPoint(1, kPartTitle));
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(music().tip().window()); }));
  const std::wstring cid = test::ChartContentId(kChartNewSongs, 1);
  // Comparing the whole list also proves that one rest of the mouse sends one request.
  EXPECT_EQ(Targets("/vrn6_mp3_url"), std::vector<std::string>{"/vrn6_mp3_url?cid=" + Gbk(cid)});
  EXPECT_EQ(music().tip().info().source, test::CdnUrl(cid));
  EXPECT_EQ(music().tip().info().album, L"专辑1");
  test::PumpFor(200ms);
  test::SaveScreenshot(L"music_song_tip");

  test::Click(PartPoint(1, kPartPlay));
  WaitPlayed(1);
  const std::string singer = Gbk(test::ChineseName(9001));
  const std::string title = Gbk(test::ChineseTitle(9001));
  EXPECT_EQ(played_[0].name, singer + " - " + title);
  EXPECT_EQ(played_[0].url, Gbk(test::CdnUrl(cid)));
  // The property is the content id, a 0 and a number for the kind of url: 2 for a CDN url, 3 for
  // an MTV, 6 for a radio station and 7 for a speed url.
  EXPECT_EQ(played_[0].prop, Gbk(cid) + "-0-2");
  EXPECT_EQ(played_[0].play, "true");
  EXPECT_EQ(played_[0].singer, singer);
  EXPECT_EQ(played_[0].song, title);
  // A second rest on the row shows the tip without asking again.
  test::MoveMouse({5, 5});
  // The tip must be gone first, or the next wait would be met by the tip that is still showing.
  ASSERT_TRUE(test::WaitUntil([&] { return !IsWindowVisible(music().tip().window()); }));
  test::MoveMouse(PartPoint(1, kPartSinger));
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(music().tip().window()); }));
  // Still the one request from before: the row kept the url that it was given.
  EXPECT_EQ(Targets("/vrn6_mp3_url").size(), 1u);

  // Every row of the MTV chart leaves as an MTV, without a url when it has none yet.
  test::Click(PanelPoint(music().SubTabRectAt(kMtvSubTab)));
  ASSERT_TRUE(test::WaitUntil([&] { return music().row_count() == 3; }));
  // An icon's tip tells what it does.
  test::MoveMouse(PartPoint(2, kPartAdd));
  // The tip may still be up from a row of the former chart, so its mode is checked along with its
  // visibility.
  ASSERT_TRUE(test::WaitUntil([&] {
    return IsWindowVisible(music().tip().window()) &&
           music().tip().info().mode == MusicTipInfo::kHint;
  }));
  EXPECT_EQ(music().tip().info().title, L"添加到播放列表");
  test::PumpFor(200ms);
  test::SaveScreenshot(L"music_mtv_chart_icon_tip");
  test::Click(PartPoint(2, kPartAdd));
  WaitPlayed(2);
  const std::wstring mtv = test::ChartContentId(kChartMtv, 2);
  EXPECT_EQ(played_[1].name,
            Gbk(test::ChineseName(55002)) + " - " + Gbk(test::ChineseTitle(55002)) + "(MTV)");
  EXPECT_EQ(played_[1].prop, Gbk(mtv) + "-0-3");
  // Resting on an icon brought a hint and no url for the row, so the item leaves without one.
  EXPECT_EQ(played_[1].url, "");
  EXPECT_EQ(played_[1].play, "false");
  // An MTV carries neither singer nor song; they appear in its name only.
  EXPECT_EQ(played_[1].singer, "");
  EXPECT_EQ(played_[1].song, "");
}

TEST_F(MusicPanelTest, TheRadioTabListsStationsWithUrlsAndPlaysThem) {
  Open(kRadioSubTab);
  CCustomListCtrl& radio = music().radio_list();
  EXPECT_TRUE(IsWindowVisible(radio.window()));
  EXPECT_FALSE(IsWindowVisible(list()));
  ASSERT_EQ(radio.row_count(), 10);
  // The key message goes straight to the list, so it needs no focus.
  SendMessageW(radio.window(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(radio.selected(), 0) << "Down without a selection takes the first row";
  EXPECT_EQ(radio.RowText(0), L"电台0");
  // Station 1 has no url, so station 2 follows station 0 directly.
  EXPECT_EQ(radio.RowText(1), L"电台2");
  test::SaveScreenshot(L"music_radio");

  // With station 1 left out, rows 0 to 3 are stations 0, 2, 3 and 4.
  const RECT row = radio.RowRect(3);
  const RECT button = PlayButtonSquare(row);
  test::Click(ui::ToScreen(radio.window(), {button.left + 7, button.top + 7}));
  WaitPlayed(1);
  EXPECT_EQ(played_[0].name, Gbk(L"电台4"));
  EXPECT_EQ(played_[0].url, "mms://127.0.0.1/radio4");
  // A station has no content id, so the property begins with the dash.
  EXPECT_EQ(played_[0].prop, "-0-6");
  EXPECT_EQ(played_[0].play, "true");

  // A press on a button and a release elsewhere plays nothing; a double-click plays the row.
  test::MoveMouse(ui::ToScreen(radio.window(), {button.left + 7, button.top + 7}));
  test::PressButton();
  test::MoveMouse(ui::ToScreen(radio.window(), {20, row.top + 5}));
  test::ReleaseButton();
  test::PumpFor(300ms);
  EXPECT_EQ(played_.size(), 1u);
  test::DoubleClick(ui::ToScreen(radio.window(), {40, radio.RowRect(0).top + 8}));
  WaitPlayed(2);
  EXPECT_EQ(played_[1].url, "mms://127.0.0.1/radio0");
  // Counted once more after the wait, which would also have been met by a third item.
  EXPECT_EQ(played_.size(), 2u) << "the release after a double-click plays nothing";

  // The keys move the selection within the rows.
  SendMessageW(radio.window(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(radio.selected(), 0);
  for (int i = 0; i < 12; ++i) SendMessageW(radio.window(), WM_KEYDOWN, VK_DOWN, 0);
  // Twelve presses are more than the ten rows need; the selection stops at the last one.
  EXPECT_EQ(radio.selected(), 9);

  // Zebra rows, counted from 0.
  SendMessageW(radio.window(), WM_KEYDOWN, VK_UP, 0);
  // The mouse leaves the list before the capture, so that no hover colour falls on the two sampled
  // rows.
  test::MoveMouse({5, 5});
  Settle();
  const test::Pixels pixels = test::Capture(radio.window());
  const RECT even = radio.RowRect(2);
  const RECT odd = radio.RowRect(3);
  EXPECT_EQ(pixels.At(even.right - 50, even.top + 2), CCustomListCtrl::kEvenRow);
  EXPECT_EQ(pixels.At(odd.right - 50, odd.top + 2), RGB(255, 255, 255));
}

TEST_F(MusicPanelTest, AChineseSearchAsksForItsCountAndPagesAndShowsTwentyRows) {
  service_.set_total(45);
  // The service is set to more rows a page than the panel asks for; the panel must still show 20.
  service_.set_page_size(25);
  Open();
  SearchFor(L"晴天");
  ASSERT_TRUE(WaitForResults(L"晴天"));
  EXPECT_EQ(music().row_count(), 20);
  EXPECT_EQ(music().total(), 45);
  EXPECT_EQ(music().mode(), CMusicList::kSearchResults);
  EXPECT_EQ(reported_, std::vector<std::wstring>{L"晴天"});
  // The first request asks for the total alone, the second for the first page. The keyword goes
  // out as percent-encoded GBK bytes, two for each of its characters.
  EXPECT_EQ(Targets("/vrn6_music_plugin"),
            (std::vector<std::string>{"/vrn6_music_plugin?search=%C7%E7%CC%EC",
                                      "/vrn6_music_plugin?search=%C7%E7%CC%EC&begin=0&num=20"}));
  EXPECT_EQ(MusicRows()[0].title, test::SearchTitle(L"晴天", 0));
  EXPECT_EQ(MusicRows()[19].title, test::SearchTitle(L"晴天", 19));
  // The search animation must have ended with the arrival of the rows.
  EXPECT_FALSE(music().animation()->playing());
  Settle();
  test::SaveScreenshot(L"music_search");

  ClickLink(1);
  ASSERT_TRUE(WaitForResults(L"晴天", 1));
  // The second page begins behind the 20 rows of the first.
  EXPECT_EQ(Targets("/vrn6_music_plugin").back(),
            "/vrn6_music_plugin?search=%C7%E7%CC%EC&begin=20&num=20");

  // A searched song has only a speed url; its MTV leaves without the song's audio.
  test::MoveMouse(PartPoint(0, kPartTitle));
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(music().tip().window()); }));
  // With no CDN url to show, the tip falls back on the speed url. Row 0 of the second page is
  // result 20.
  EXPECT_EQ(music().tip().info().source, test::SpeedUrl(test::SearchContentId(20)));
  test::Click(PartPoint(0, kPartMtv));
  WaitPlayed(1);
  // The MTV goes by its own id, m20, and the song added below by s20, although both come from the
  // same row.
  EXPECT_EQ(played_[0].prop, "m20-0-3");
  EXPECT_EQ(played_[0].url, "");
  test::Click(PartPoint(0, kPartAdd));
  WaitPlayed(2);
  EXPECT_EQ(played_[1].url, Gbk(test::SpeedUrl(test::SearchContentId(20))));
  EXPECT_EQ(played_[1].prop, "s20-0-7");
  EXPECT_EQ(played_[1].play, "false");

  // "返回榜单" empties the edit and brings the charts back.
  Settle();
  test::Click(PanelPoint(music().back_link()));
  ASSERT_TRUE(test::WaitUntil([&] { return music().mode() == CMusicList::kCharts; }));
  // The link has to clear the keyword too, not just swap the rows.
  EXPECT_EQ(music().search_edit().text(), L"");
  EXPECT_EQ(MusicRows()[0].title, test::ChineseTitle(9000));
}

TEST_F(MusicPanelTest, DoubleClickingASingerSearchesForThem) {
  Open();
  // Read before the double-click, because the search replaces the rows that it comes from.
  const std::wstring singer = MusicRows()[3].singer;
  test::DoubleClick(PartPoint(3, kPartSinger));
  ASSERT_TRUE(test::WaitUntil([&] { return music().mode() == CMusicList::kSearchResults; }));
  EXPECT_EQ(music().search_edit().text(), singer);
  ASSERT_TRUE(WaitForResults(singer));
  // Checked after the results are in, which gives a wrongly sent suggestion request time to
  // arrive.
  EXPECT_TRUE(Targets("/ovix_complete").empty()) << "the text put in asks for no suggestions";

  // A double-click on a title plays it.
  test::DoubleClick(PartPoint(2, kPartTitle));
  WaitPlayed(1);
  EXPECT_EQ(played_[0].play, "true");
  // The third result, played from its speed url.
  EXPECT_EQ(played_[0].prop, "s2-0-7");
}

TEST_F(MusicPanelTest, LateAnswersOfAnOldPageOrSearchAreDropped) {
  service_.set_total(45);
  Open();
  SearchFor(L"雨");
  ASSERT_TRUE(WaitForResults(L"雨"));

  // The first page's answer arrives after the second page was asked for.
  service_.set_delay(1500ms);
  ClickLink(1);
  test::PumpFor(200ms);
  ClickLink(2);
  ASSERT_TRUE(test::WaitUntil([&] { return music().row_count() == 5; }));
  // Outlasts the delay, so that a late answer with 20 rows would have replaced the 5 by now.
  test::PumpFor(2000ms);
  EXPECT_EQ(music().row_count(), 5);
  EXPECT_EQ(MusicRows()[0].rank, 40);

  // A play url that arrives after the page turned is not another song's.
  service_.set_delay(0ms);
  // Shared with the service, which holds its url answers until the event is set.
  auto gate = std::make_shared<base::Event>();
  service_.HoldUrlAnswers(gate);
  test::MoveMouse(PartPoint(0, kPartTitle));
  // The request must have reached the server before the page turns; otherwise there would be no
  // answer to come late.
  ASSERT_TRUE(test::WaitUntil([&] { return Targets("/vrn6_mp3_url").size() == 1; }));
  test::MoveMouse({5, 5});
  ClickLink(0);
  ASSERT_TRUE(WaitForResults(L"雨"));
  gate->Set();
  test::PumpFor(500ms);
  // The held answer was for a song of the last page, whose place at row 0 another song has taken
  // by now.
  EXPECT_EQ(MusicRows()[0].speed_url, L"");
  EXPECT_EQ(MusicRows()[0].cdn_url, L"");

  // A search left before its answer leaves the charts alone; neither a tooltip nor a suggestion
  // cancels a search.
  service_.set_delay(1000ms);
  SearchFor(L"风");
  test::PumpFor(100ms);
  EXPECT_TRUE(music().animation()->playing());
  test::SaveScreenshot(L"music_searching");
  // Clearing the edit abandons the search about 100 ms after its start, while the answer takes
  // 1000 ms.
  music().search_edit().Clear();
  ASSERT_TRUE(test::WaitUntil([&] { return music().mode() == CMusicList::kCharts; }));
  // Waits beyond the delay, so the abandoned answer has come and gone when the charts are checked.
  test::PumpFor(1500ms);
  EXPECT_EQ(music().mode(), CMusicList::kCharts);
  EXPECT_EQ(MusicRows()[0].title, test::ChineseTitle(9000));
  EXPECT_FALSE(music().animation()->playing());

  // A suggestion or a tip asked for while a search runs leaves it running.
  SearchFor(L"花");
  test::PumpFor(100ms);
  // Counted here because the steps above have already asked for urls; the check at the end is for
  // exactly one more.
  const size_t urls = Targets("/vrn6_mp3_url").size();
  // Sent directly, as if the edit had reported typed text, which leaves the running search's
  // keyword in place.
  SendMessageW(channels_->window(), WM_SEARCH_SUGGEST,
               reinterpret_cast<WPARAM>(&music().search_edit()), reinterpret_cast<LPARAM>(L"花香"));
  const RECT title = MusicRows()[4].parts[kPartTitle];
  const int top = music().RowRect(4).top;
  // A hover message made by hand, in the list's client coordinates, saves moving the mouse and
  // waiting for the real one.
  SendMessageW(music().list(), WM_MOUSEHOVER, 0,
               MAKELPARAM((title.left + title.right) / 2, top + (title.top + title.bottom) / 2));
  // The results still arrive although a suggestion and a url were asked for in between.
  ASSERT_TRUE(WaitForResults(L"花"));
  EXPECT_EQ(Targets("/ovix_complete").size(), 1u);
  EXPECT_EQ(Targets("/vrn6_mp3_url").size(), urls + 1);
}

TEST_F(MusicPanelTest, ADownOrConfusedServerLeavesThePanelUsable) {
  Open();
  service_.set_failing(true);
  // A failed look-up still shows the song, without a source.
  test::MoveMouse(PartPoint(2, kPartTitle));
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(music().tip().window()); }));
  EXPECT_EQ(music().tip().info().title, test::ChineseTitle(9002));
  EXPECT_EQ(music().tip().info().source, L"");
  test::MoveMouse({5, 5});

  SearchFor(L"晴天");
  // Waits for the request before looking at the rows, so that the empty list belongs to this
  // search.
  ASSERT_TRUE(test::WaitUntil([&] { return !Targets("/vrn6_music_plugin").empty(); }));
  ASSERT_TRUE(test::WaitUntil([&] { return music().row_count() == 0; }));
  EXPECT_EQ(music().total(), 0);
  EXPECT_FALSE(music().animation()->playing());
  EXPECT_TRUE(IsWindowVisible(music().window())) << "the panel is back in its tab";
  Settle();
  test::SaveScreenshot(L"music_search_failed");

  service_.set_failing(false);
  service_.set_garbage(true);
  SearchFor(L"晴");
  // One request came from the failed search and one from this one. An answer that cannot be read
  // yields no total, so no request for a page follows it.
  ASSERT_TRUE(test::WaitUntil([&] { return Targets("/vrn6_music_plugin").size() == 2; }));
  test::PumpFor(500ms);
  EXPECT_EQ(music().total(), 0);
  EXPECT_FALSE(music().animation()->playing());

  // A server that is gone refuses the connection.
  std::wstring gone;
  {
    // The server lives just long enough to give its address; behind the brace nobody listens
    // there.
    const test::HttpServer closed;
    gone = closed.host();
  }
  test::SetService(base::Service::kMusic, gone);
  // Brings the chart rows back first. With the list already empty from the last search, the wait
  // for 0 rows would end before this search did anything.
  music().RestoreCharts();
  SearchFor(L"雪");
  ASSERT_TRUE(test::WaitUntil([&] { return music().row_count() == 0; }));
  EXPECT_FALSE(music().animation()->playing());
  EXPECT_EQ(music().keyword(), L"雪");

  // With no server at all a search asks nobody.
  test::SetService(base::Service::kMusic, L"");
  music().RestoreCharts();
  EXPECT_EQ(music().row_count(), 20);
  SearchFor(L"晴天");
  test::PumpFor(500ms);
  // The count stays at the two requests of the failed and the unreadable search.
  EXPECT_EQ(Targets("/vrn6_music_plugin").size(), 2u);
  EXPECT_EQ(music().total(), 0);
  EXPECT_FALSE(music().animation()->playing());
}

TEST_F(MusicPanelTest, TypedTextAsksForSuggestionsOnceForEachText) {
  Open();
  const HWND edit = music().search_edit().edit();
  SetFocus(edit);
  // Setting the text makes the edit report a change as typing does, which is what starts the
  // request.
  SetWindowTextW(edit, L"周");
  ASSERT_TRUE(test::WaitUntil([&] { return music().search_edit().CachedSuggestions(L"周"); }));
  EXPECT_EQ(Targets("/ovix_complete"),
            std::vector<std::string>{"/ovix_complete?ac=%D6%DC&from=ovix"});
  EXPECT_EQ(*music().search_edit().CachedSuggestions(L"周"),
            (std::vector<std::wstring>{L"周一", L"周二", L"周三"}));
  SetWindowTextW(edit, L"周杰");
  ASSERT_TRUE(test::WaitUntil([&] { return music().search_edit().CachedSuggestions(L"周杰"); }));
  SetWindowTextW(edit, L"周");
  test::PumpFor(300ms);
  // Two requests for three changes of the text: the return to the first one adds none.
  EXPECT_EQ(Targets("/ovix_complete").size(), 2u) << "the cache answers a text seen before";
}

TEST_F(MusicPanelTest, PlayAllPlaysTheFirstRowAndAddsTheRest) {
  Open();
  // Row 5 is where the menu would have opened. Playing everything disregards it and starts at row
  // 0 of the page shown.
  music().RunMenuCommand(5, CMusicList::kPlayAllCommand);
  WaitPlayed(20);
  EXPECT_EQ(played_[0].play, "true");
  // No row was hovered, so no CDN url was looked up and the items go by the speed url's number, 7.
  EXPECT_EQ(played_[0].prop, Gbk(test::ChartContentId(kChartNewSongs, 0)) + "-0-7");
  for (size_t i = 1; i < played_.size(); ++i) EXPECT_EQ(played_[i].play, "false");
  // Adding, unlike playing all, does use the given row.
  music().RunMenuCommand(5, CMusicList::kAddCommand);
  WaitPlayed(21);
  EXPECT_EQ(played_[20].prop, Gbk(test::ChartContentId(kChartNewSongs, 5)) + "-0-7");
  EXPECT_EQ(played_[20].play, "false");
}

TEST_F(MusicPanelTest, TheChosenSubTabSurvivesARestart) {
  Open();
  test::Click(PanelPoint(music().SubTabRectAt(kMtvSubTab)));
  ASSERT_TRUE(test::WaitUntil([&] { return music().GetSubTab() == kMtvSubTab; }));
  // The list is saved and destroyed before the file is read back, so the positions come from the
  // file and not from a living window.
  ASSERT_TRUE(channels_->playlist_panel().Save());
  channels_.reset();
  base::SettingsStore saved;
  saved.Load(folder_ / L"playlist.cfg");
  // Tab 1 is the music tab, and sub tab 2 is the MTV chart that was clicked.
  EXPECT_EQ(saved.GetString(kPlaylistSection, L"TabPosition1"), L"1");
  EXPECT_EQ(saved.GetString(kPlaylistSection, L"TabPosition2"), L"2");

  Reopen();
  EXPECT_EQ(music().GetSubTab(), kMtvSubTab);
  // The 3 rows show that the MTV chart was really loaded, not just its tab marked.
  EXPECT_EQ(music().row_count(), 3);
  channels_.reset();
  // The second position belongs to the page shown first. The charts are counted when the music
  // tab first shows.
  Open(kMtvSubTab, kVideoTab);
  // The saved 2 belonged to the video tab, so the music panel starts on its first chart.
  EXPECT_EQ(music().GetSubTab(), 0);
  EXPECT_FALSE(music().charts_counted());
  ClickTab(kMusicTab);
  ASSERT_TRUE(test::WaitUntil([&] { return music().charts_counted(); }));
  EXPECT_EQ(music().row_count(), 20);
  EXPECT_TRUE(IsWindowVisible(music().window()));
}

TEST_F(MusicPanelTest, ChartsThatArriveDuringASearchWaitForItsEnd) {
  // A fresh install has no charts until its first catalogue package.
  ASSERT_TRUE(DeleteFileW((folder_ / L"topmusic.dat").c_str()));
  service_.set_total(45);
  Open();
  EXPECT_FALSE(music().charts_counted());
  EXPECT_EQ(music().row_count(), 0);
  SearchFor(L"晴天");
  ASSERT_TRUE(WaitForResults(L"晴天"));
  // A second page of results makes a pager that a fresh count of the charts would visibly reset.
  ClickLink(1);
  ASSERT_TRUE(WaitForResults(L"晴天", 1));

  // Leaving the tab and returning after the file is written makes the panel look for the charts
  // again.
  ClickTab(kVideoTab);
  ASSERT_TRUE(test::WaitUntil([&] { return !IsWindowVisible(music().window()); }));
  test::WriteTopMusic(folder_.path(), {{kChartNewSongs, 45}});
  ClickTab(kMusicTab);
  ASSERT_TRUE(test::WaitUntil([&] { return music().charts_counted(); }));
  EXPECT_EQ(MusicRows()[0].title, test::SearchTitle(L"晴天", 20)) << "the results stay";
  // This is still the search's pager, on page 1. The new chart also has 45 songs, so only the page
  // tells the two apart.
  EXPECT_EQ(music().pager(), (PagerState{.page = 1, .pages = 3, .first_link = 0, .last_link = 2}));
  SendMessageW(channels_->window(), CChannelListCtrl::kWmTopMusicRefresh, 0, 0);
  EXPECT_EQ(MusicRows()[0].title, test::SearchTitle(L"晴天", 20)) << "a refresh counts only";
  Settle();
  test::SaveScreenshot(L"music_search_over_new_charts");

  music().search_edit().Clear();
  ASSERT_TRUE(test::WaitUntil([&] { return music().mode() == CMusicList::kCharts; }));
  // The charts counted during the search show as soon as it ends, from their first page.
  EXPECT_EQ(MusicRows()[0].title, test::ChineseTitle(9000));
  EXPECT_EQ(music().pager().pages, 3);
}

TEST_F(MusicPanelTest, TheArrowKeysMoveTheChosenRowWithinThePage) {
  Open();
  // The last page has 5 rows, so a few key presses reach both of its ends.
  ClickLink(2);
  ASSERT_TRUE(test::WaitUntil([&] { return music().row_count() == 5; }));
  // A hovered row could be drawn in a colour of its own and disturb the samples.
  test::MoveMouse({5, 5});
  SetFocus(list());
  // The rows drawn as chosen, and in which colour.
  const auto chosen = [&] {
    Settle();
    const test::Pixels pixels = test::Capture(list());
    std::vector<std::pair<int, COLORREF>> rows;
    for (int row = 0; row < music().row_count(); ++row) {
      const RECT rect = music().RowRect(row);
      // One pixel near the row's top left corner tells its background. The first colour is that of
      // a chosen row while the list has the focus, the second while it has not.
      const COLORREF colour = pixels.At(rect.left + 2, rect.top + 3);
      if (colour == RGB(127, 206, 255) || colour == RGB(147, 226, 255)) {
        rows.emplace_back(row, colour);
      }
    }
    return rows;
  };
  using Chosen = std::vector<std::pair<int, COLORREF>>;
  constexpr COLORREF kFocused = RGB(127, 206, 255);
  EXPECT_EQ(chosen(), Chosen{});
  test::PressKeys({VK_UP});
  EXPECT_EQ(chosen(), Chosen{}) << "nothing above no row";
  test::PressKeys({VK_DOWN});
  EXPECT_EQ(chosen(), (Chosen{{0, kFocused}}));
  // Six presses from row 0 would run two rows past row 4, the last.
  for (int i = 0; i < 6; ++i) test::PressKeys({VK_DOWN});
  EXPECT_EQ(chosen(), (Chosen{{4, kFocused}})) << "no wrap past the last row";
  test::PressKeys({VK_UP});
  test::PressKeys({VK_END});
  test::PressKeys({VK_HOME});
  // Up moved from 4 to 3. Had End or Home been obeyed, the choice would be on row 4 or 0.
  EXPECT_EQ(chosen(), (Chosen{{3, kFocused}})) << "other keys are swallowed";
  SetFocus(music().search_edit().edit());
  // Losing the focus changes the colour but not the chosen row.
  EXPECT_EQ(chosen(), (Chosen{{3, RGB(147, 226, 255)}}));
  SetFocus(list());
  for (int i = 0; i < 5; ++i) test::PressKeys({VK_UP});
  EXPECT_EQ(chosen(), (Chosen{{0, kFocused}}));
  test::PressKeys({VK_RETURN});
  test::PumpFor(300ms);
  // Return on a chosen row plays nothing.
  EXPECT_TRUE(played_.empty());
}

// Opens the menu of a right click at `point` and, once it shows, chooses its `item`th entry by
// the keys. Answers whether a menu showed.
bool ChooseFromMenu(POINT point, int item, const std::wstring& screenshot) {
  std::atomic<bool> shown = false;
  std::atomic<bool> done = false;
  // An open menu runs its own message loop on the thread that opened it, so the keys have to come
  // from a second thread.
  std::thread chooser([&] {
    // Looks for the menu every 100 ms, for three seconds at most, and then gives up so that a
    // click without a menu can be tested as well.
    for (int wait = 0; wait < 30 && !shown; ++wait) {
      Sleep(100);
      // This is the class name that Windows gives to its popup menus.
      shown = test::ShownWindows(L"#32768") > 0;
    }
    if (shown) {
      Sleep(300);
      test::SaveScreenshot(screenshot);
      Sleep(700);
      EXPECT_FALSE(IsWindowVisible(FindWindowW(L"WTL_VrnMusicTip", nullptr)))
          << "the tip stays out of the menu's way";
      // A menu opened by the mouse has no entry highlighted, so the first Down reaches entry 0 and
      // entry 2 takes three.
      for (int i = 0; i <= item; ++i) test::PressKeys({VK_DOWN});
      test::PressKeys({VK_RETURN});
    }
    // Set with or without a menu, so the wait below ends in both cases.
    done = true;
  });
  test::Click(point, test::Button::kRight);
  // The wait also pumps this thread's messages, which lets the right click be handled and the menu
  // open.
  EXPECT_TRUE(test::WaitUntil([&] { return done.load(); }));
  // The thread uses this function's locals by reference, so it must end before they do.
  chooser.join();
  test::PumpFor(200ms);
  return shown;
}

TEST_F(MusicPanelTest, TheContextMenusPlayOrAddTheirRow) {
  Open();
  // "播放", "播放全部", "添加到播放列表". The tip that brought the row's urls gives way to the
  // menu.
  test::MoveMouse(PartPoint(4, kPartTitle));
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(music().tip().window()); }));
  ASSERT_TRUE(ChooseFromMenu(PartPoint(4, kPartTitle), 2, L"music_row_menu"));
  WaitPlayed(1);
  // The number 2 shows that the item carries the CDN url which the hover fetched.
  EXPECT_EQ(played_[0].prop, Gbk(test::ChartContentId(kChartNewSongs, 4)) + "-0-2");
  EXPECT_EQ(played_[0].play, "false");
  test::MoveMouse({5, 5});
  // Without this, the tip of row 4 could satisfy the wait that is meant for row 6.
  ASSERT_TRUE(test::WaitUntil([&] { return !IsWindowVisible(music().tip().window()); }));
  test::MoveMouse(PartPoint(6, kPartSinger));
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(music().tip().window()); }));
  ASSERT_TRUE(ChooseFromMenu(PartPoint(6, kPartSinger), 0, L"music_row_menu_play"));
  WaitPlayed(2);
  EXPECT_EQ(played_[1].prop, Gbk(test::ChartContentId(kChartNewSongs, 6)) + "-0-2");
  EXPECT_EQ(played_[1].play, "true");

  test::Click(PanelPoint(music().SubTabRectAt(kRadioSubTab)));
  CCustomListCtrl& radio = music().radio_list();
  ASSERT_TRUE(test::WaitUntil([&] { return IsWindowVisible(radio.window()); }));
  Settle();
  const RECT row = radio.RowRect(2);
  ASSERT_TRUE(
      ChooseFromMenu(ui::ToScreen(radio.window(), {40, row.top + 8}), 0, L"music_radio_menu"));
  WaitPlayed(3);
  // Row 2 is station 3, because station 1 is left out of the list.
  EXPECT_EQ(played_[2].name, Gbk(L"电台3"));
  EXPECT_EQ(played_[2].url, "mms://127.0.0.1/radio3");
  EXPECT_EQ(played_[2].play, "true");
  // The right click also selects the row that its menu is for.
  EXPECT_EQ(radio.selected(), 2);
  const RECT last = radio.RowRect(radio.row_count() - 1);
  // No menu means that the chooser waits out its full three seconds before this returns false.
  EXPECT_FALSE(ChooseFromMenu(ui::ToScreen(radio.window(), {40, last.bottom + 30}), 0, L""))
      << "no menu below the rows";
  EXPECT_EQ(played_.size(), 3u);
}

TEST_F(MusicPanelTest, ANewCatalogueBringsNewChartsAndStations) {
  Open();
  SearchFor(L"晴天");
  ASSERT_TRUE(WaitForResults(L"晴天"));
  const test::TemporaryFolder next;
  test::WriteTopMusic(next.path(), {{kChartNewSongs, 2}});
  test::WriteRadioList(next.path(), 3, {});
  // The package holds the new chart and station files under the names that they have in the
  // catalogue folder.
  test::WriteWholeFile(
      folders_.updates + L"datalite_z.dat",
      test::CataloguePackage({{"topmusic.dat", test::ReadWholeFile(next / L"topmusic.dat")},
                              {"radioinfo.dat", test::ReadWholeFile(next / L"radioinfo.dat")}}));
  // The entry is written after the package is complete and before the window hears of it.
  base::IniFile(folders_.vod + L"updates.ini").SetString(L"datalite", L"id", L"2026");
  PostMessageW(channels_->window(), CChannelListCtrl::kWmCatalogueDownloaded, 0, 0);
  // The ini file disappears when the package has been applied, which makes it the sign to wait
  // for.
  ASSERT_TRUE(test::WaitUntil([&] { return !base::FileExists(folders_.vod + L"updates.ini"); }));
  test::PumpFor(500ms);
  EXPECT_EQ(music().row_count(), 20) << "the search results stay";

  music().search_edit().Clear();
  // Two rows can only come from the new chart, since the old one fills its first page with 20.
  ASSERT_TRUE(test::WaitUntil([&] { return music().row_count() == 2; }));
  EXPECT_EQ(music().pager().pages, 1);
  test::Click(PanelPoint(music().SubTabRectAt(kRadioSubTab)));
  // The radio list has taken the new stations as well, though its tab was not open when they came.
  ASSERT_TRUE(test::WaitUntil([&] { return music().radio_list().row_count() == 3; }));
}

TEST_F(MusicPanelTest, ARefreshCountsTheChartsAgain) {
  Open();
  ASSERT_EQ(music().pager().pages, 3);
  // The title's left edge while the ranks have at most two digits, for comparison at the end.
  const int two_digits = MusicRows()[0].parts[kPartTitle].left;
  // The charts let go of the old file before it is deleted and written anew.
  charts_.UnInit();
  ASSERT_TRUE(DeleteFileW((folder_ / L"topmusic.dat").c_str()));
  test::WriteTopMusic(folder_.path(), {{kChartNewSongs, 130}});
  SendMessageW(channels_->window(), CChannelListCtrl::kWmTopMusicRefresh, 0, 0);
  // 130 songs make six full pages and one of 10; the links show the first five.
  EXPECT_EQ(music().pager(), (PagerState{.page = 0, .pages = 7, .first_link = 0, .last_link = 4}));
  EXPECT_EQ(music().row_count(), 20);
  // Ranks past 99 widen the rank column.
  test::Click(PanelPoint(music().bar_layout().next));
  ASSERT_TRUE(test::WaitUntil([&] { return music().pager().page == 1; }));
  // Next moved the links to 1..5, so the fifth one opens page 5, whose first song has rank 100.
  ClickLink(4);
  ASSERT_TRUE(test::WaitUntil([&] { return MusicRows()[0].rank == 100; }));
  Settle();
  EXPECT_GT(MusicRows()[0].parts[kPartTitle].left, two_digits);
  test::SaveScreenshot(L"music_three_digit_ranks");
}

// The pages that the process holds in memory: the values' leave it when they are freed.
size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{.cb = sizeof(counters)};
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters.WorkingSetSize;
}

TEST(CustomListTest, ARowsValueIsFreedWithItsRow) {
  Frame owner;
  // 2 Mi characters of two bytes each are 4 MiB, so the 16 rows hold 64 MiB together.
  constexpr size_t kValueChars = size_t{2} << 20;
  constexpr int kRows = 16;
  const auto fill = [&](CCustomListCtrl& list) {
    for (int row = 0; row < kRows; ++row) {
      list.AddRow(L"电台", std::wstring(kValueChars, static_cast<wchar_t>(L'a' + row)));
    }
    ASSERT_EQ(list.row_count(), kRows);
    // Row 5 was filled with 'a' + 5, so an 'f' proves that the row returns its own value.
    EXPECT_EQ(list.RowValue(5)->back(), L'f');
  };
  const size_t before = WorkingSet();
  // 64 MiB of values a fill: row by row, all at once and with the window.
  for (int round = 0; round < 3; ++round) {
    // Made anew in each round, so the third fill is freed by destroying the list and its window.
    CCustomListCtrl list{1};
    ASSERT_TRUE(list.Create(owner.window(), 1, WS_CHILD));
    fill(list);
    list.DeleteAllRows();
    EXPECT_EQ(list.RowValue(0), nullptr);
    fill(list);
    // The message bypasses DeleteAllRows, so the values must also go when the control removes its
    // rows by itself.
    SendMessageW(list.window(), LVM_DELETEALLITEMS, 0, 0);
    fill(list);
  }
  // The limit of 48 MiB is below the 64 MiB of one fill, so even a single fill left behind would
  // show.
  EXPECT_LT(WorkingSet(), before + (size_t{48} << 20)) << "of 576 MiB of values";
}

TEST(MusicItemTest, RowsBecomeSongsOrMtvsWithTheirOwnUrlsOnly) {
  MusicRow song;
  song.title = L"晴天";
  song.singer = L"周杰伦";
  song.content_id = L"c1";
  song.mtv_id = L"m1";
  song.speed_url = L"http://speed";
  const struct {
    std::wstring cdn;
    WPARAM flags;
    std::wstring name, url, content_id, singer;
    int media_from;
    bool play;
  } cases[] = {
      {L"http://cdn", kMusicItemPlay, L"周杰伦 - 晴天", L"http://cdn", L"c1", L"周杰伦", 2, true},
      {L"", 0, L"周杰伦 - 晴天", L"http://speed", L"c1", L"周杰伦", 7, false},
      // A searched song's urls are its audio: the MTV goes without, for the playlist to ask.
      {L"http://cdn", kMusicItemMtv, L"周杰伦 - 晴天(MTV)", L"", L"m1", L"", 3, false},
  };
  for (const auto& c : cases) {
    song.cdn_url = c.cdn;
    const CatalogueItem item = MusicItem(song, c.flags);
    EXPECT_EQ(item.name, c.name);
    EXPECT_EQ(item.url, c.url);
    EXPECT_EQ(item.content_id, c.content_id);
    EXPECT_EQ(item.singer, c.singer);
    // The song's title is filled in only together with a singer, so the MTV case has neither.
    EXPECT_EQ(item.song, c.singer.empty() ? L"" : song.title);
    EXPECT_EQ(item.media_from, c.media_from);
    EXPECT_EQ(item.play, c.play);
  }
  // A chart MTV is its own song, so its urls are its own; without a singer the title names it.
  MusicRow mtv{
      .title = L"晴天", .cdn_url = L"http://cdn/mtv", .content_id = L"m2", .mtv_id = L"m2"};
  const CatalogueItem item = MusicItem(mtv, kMusicItemMtv | kMusicItemPlay);
  EXPECT_EQ(item.name, L"晴天(MTV)");
  EXPECT_EQ(item.url, L"http://cdn/mtv");
  EXPECT_EQ(item.media_from, 3);
}

TEST(MusicPagerTest, LinksMoveWithThePageAndStopAtTheEnds) {
  // The four numbers are the current page, the page count and the first and last link.
  EXPECT_EQ(CountPages(45), (PagerState{0, 3, 0, 2}));
  // Nothing to show gives a last link of -1, which makes an empty range and not a link to page 0.
  EXPECT_EQ(CountPages(0), (PagerState{0, 0, 0, -1}));
  // A full page of exactly 20 must not bring an empty second one.
  EXPECT_EQ(CountPages(20), (PagerState{0, 1, 0, 0}));
  PagerState pager = CountPages(101);
  EXPECT_EQ(pager, (PagerState{0, 6, 0, 4}));
  EXPECT_FALSE(PrevLinks(pager));
  EXPECT_FALSE(SelectPageLink(pager, 0)) << "already current";
  EXPECT_FALSE(SelectPageLink(pager, 5)) << "not shown";
  EXPECT_TRUE(NextLinks(pager));
  // The links went from 0..4 to 1..5, and page 0, no longer among them, gave way to page 1.
  EXPECT_EQ(pager, (PagerState{1, 6, 1, 5}));
  EXPECT_FALSE(NextLinks(pager));
  EXPECT_TRUE(SelectPageLink(pager, 4));
  // Link 4 of a range that starts at 1 is page 1 + 4 = 5.
  EXPECT_EQ(pager.page, 5);
  EXPECT_TRUE(PrevLinks(pager));
  // Back at links 0..4, page 5 is out of range and becomes the nearest one, 4.
  EXPECT_EQ(pager, (PagerState{4, 6, 0, 4}));
  EXPECT_TRUE(SelectPageLink(pager, 1));
  EXPECT_TRUE(NextLinks(pager));
  // Page 1 would still be among links 1..5, yet Next advances it.
  EXPECT_EQ(pager.page, 2) << "a page inside the window moves on by one";
}

TEST(MusicPagerTest, RowCellsFitTheRowAndTheRankColumnFitsThePage) {
  // Page 5 ends with rank 5 * 20 + 20 = 120, counted from 1.
  EXPECT_EQ(LargestRank(20, 5), 120);
  EXPECT_EQ(LargestRank(5, 0), 5);
  const RowCells cells = LayOutRow(300, 14, 0, 20);
  EXPECT_EQ(cells.rank.left, 5);
  EXPECT_EQ(cells.rank.right, 29);
  EXPECT_EQ(cells.title.left, 34);
  // The title takes seven tenths of the width left over: 211 * 7 / 10 is 147 in whole pixels, so
  // it ends at 181.
  EXPECT_EQ(ui::Width(cells.title), (300 - 24 - 65) * 7 / 10);
  EXPECT_EQ(cells.play.left, cells.singer.right + 5);
  EXPECT_EQ(cells.add.right, 300) << "the add icon stays inside the row";
  const BarLayout bar = LayOutBar({0, 400, 300, 425}, CountPages(45));
  EXPECT_EQ(bar.next.right, 298);
  ASSERT_EQ(bar.links.size(), 3u);
  // The bar is laid out from its right edge: next, the links from last to first, then prev, with
  // one pixel between neighbours.
  EXPECT_EQ(bar.links[2].right, bar.next.left - 1);
  EXPECT_EQ(bar.links[1].right, bar.links[2].left - 1);
  EXPECT_EQ(bar.prev.right, bar.links[0].left - 1);
  EXPECT_EQ(bar.add_page.left, 5);
  EXPECT_EQ(bar.add_page.top, 404);
  EXPECT_EQ(ui::Width(bar.add_page), 70);
  EXPECT_EQ(ChartOfSubTab(0), 9);
  EXPECT_EQ(ChartOfSubTab(1), 10);
  EXPECT_EQ(ChartOfSubTab(2), 55);
  // Sub tab 3 gives the same chart number as sub tab 2.
  EXPECT_EQ(ChartOfSubTab(3), 55);
}

TEST(MusicTipTest, SizesToItsTextAndOpensAwayFromTheScreenEdges) {
  Frame owner;
  CVrnMusicTip tip;
  ASSERT_TRUE(tip.Create(owner.window()));
  const auto size = [&] { return ui::WindowRect(tip.window()); };

  tip.Show({.title = L"晴天", .singer = L"周", .album = L"叶", .size = L"4M", .source = L"u"},
           {200, 200});
  // Short texts still get a width of 100.
  EXPECT_EQ(ui::Width(size()), 100);
  EXPECT_EQ(ui::Height(size()), CVrnMusicTip::kSongHeight);
  // The tip opens 3 pixels to the right of the point and 4 below it.
  EXPECT_EQ(size().left, 203);
  EXPECT_EQ(size().top, 204);

  // More than fits in one line, with an ending that differs from the filler, so the screenshot
  // shows whether the tail survived the cut.
  const std::wstring source = L"http://127.0.0.1/" + std::wstring(120, L'a') + L"/end.mp3";
  tip.Show({.title = L"晴天", .singer = L"周杰伦", .source = source}, {200, 200});
  // However long the source, the width stops at 400.
  EXPECT_EQ(ui::Width(size()), 400);
  test::PumpFor(200ms);
  test::SaveScreenshot(L"music_tip_long_source");

  tip.Show({.mode = MusicTipInfo::kHint, .title = L""}, {200, 200});
  TEXTMETRICW metrics{};
  {
    // Measures with the same light message font that the tip makes for itself; another font would
    // give another height.
    const ui::ClientDc dc(tip.window());
    LOGFONTW font = ui::MessageFont();
    font.lfWeight = FW_LIGHT;
    const ui::UniqueFont light = ui::MakeFont(font);
    const ui::ScopedSelect selected(dc, light);
    GetTextMetricsW(dc, &metrics);
  }
  // An empty hint has no text width, so just the 10 pixels of margin remain.
  EXPECT_EQ(ui::Width(size()), 10);
  EXPECT_EQ(ui::Height(size()), metrics.tmHeight + 5);

  const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  tip.Show({.mode = MusicTipInfo::kHint, .title = L"点击播放"}, {screen.cx - 5, screen.cy - 5});
  // Near the bottom right corner the tip opens to the other side, with the same gaps of 3 and 4
  // pixels.
  EXPECT_EQ(size().right, screen.cx - 5 - 3);
  EXPECT_EQ(size().bottom, screen.cy - 5 - 4);
  test::PumpFor(200ms);
  test::SaveScreenshot(L"music_tip_corner");
  EXPECT_EQ(MusicTipPosition({100, 100}, {50, 20}, {1000, 800}).x, 103);
  // 790 + 4 + 20 would pass the screen's 800, so the tip goes above the point: its height of 20
  // and the gap of 4 make 24.
  EXPECT_EQ(MusicTipPosition({960, 790}, {50, 20}, {1000, 800}).y, 790 - 24);
}

}  // namespace
}  // namespace ovix::marlet
