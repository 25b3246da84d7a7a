/*
 * Runs a music panel that shows chart pages, radio stations or search results and paints its own
 * strip, bar and song rows. ShowRows fills a shared array of twenty records from a chart or a
 * search; PaintRow stores where each part landed, and HitList reads that back, so parts can be hit
 * only once painted. Searches and play addresses are answered later through WM_HTTPGET_RESULT,
 * matched by generation or cookie so that outdated answers are dropped. Songs to add or play are
 * posted to the grandparent window. SetOwner must follow Create, because OnCreate clears the tab
 * view.
 */
#include "marlet/catalogue/music/music_list.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>

#include "common/base/format.h"
#include "common/base/services.h"
#include "common/base/text.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "common/ui/paint.h"
#include "marlet/catalogue/data/video_channel.h"
#include "marlet/catalogue/music/image_cell.h"
#include "marlet/catalogue/music/top_music.h"
#include "marlet/catalogue/page_tab_ctrl.h"
#include "marlet/catalogue/res/resource_ids.h"
#include "marlet/core/conversion.h"
#include "marlet/core/log.h"
#include "marlet/core/net_session.h"
#include "marlet/core/res/resource_ids.h"
#include "marlet/core/widgets/owner_paint.h"
#include "marlet/core/widgets/skin_menu.h"

namespace ovix::marlet {
namespace {

constexpr wchar_t kModule[] = L"music";
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kTabText = RGB(72, 103, 144);
constexpr COLORREF kKeywordText = RGB(84, 137, 183);
constexpr COLORREF kTotalText = RGB(84, 169, 24);
constexpr COLORREF kBarText = RGB(46, 97, 142);
constexpr COLORREF kLine = RGB(208, 231, 242);
constexpr COLORREF kRowText = RGB(76, 97, 142);
constexpr COLORREF kEvenRow = RGB(242, 247, 253);
constexpr COLORREF kSelected = RGB(127, 206, 255);
constexpr COLORREF kSelectedUnfocused = RGB(147, 226, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kRowHeight = 20;
constexpr int kIconSize = 14;
// Taken off the title cell when a row has an MTV icon; the 14-pixel icon centred in it keeps 3
// pixels on either side.
constexpr int kMtvIconRoom = 20;
constexpr int kTabImageWidth = 45;
constexpr int kAddPageImageWidth = 70;
constexpr int kCaptionHeight = 20;
constexpr UINT kHoverTime = 500;
// DT_NOPREFIX matters for song data: without it an ampersand in a title would vanish and underline
// the next letter.
constexpr UINT kTextFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

bool Started(CSearchMusic& getter) {
  // Any result but 1 makes the callers drop their request.
  return getter.Start() == 1;
}

// The panel's font with its weight raised by 700, as far as a weight goes.
ui::UniqueFont BoldOf(LOGFONTW font) {
  // A normal weight of 400 would become 1100, beyond the end of the scale, and is held at 1000.
  font.lfWeight = std::min<LONG>(font.lfWeight + 700, 1000);
  return ui::MakeFont(font);
}

// A text piece drawn at `left` in `strip`; answers its right edge.
int DrawPiece(HDC dc, std::wstring_view text, int left, int right, const RECT& band,
              COLORREF colour, UINT extra = 0) {
  // The piece is cut to the room left, so a chain of pieces cannot pass `right`; with no room the
  // width is 0 and the next piece starts at the same place.
  const int width = std::min<int>(ui::MeasureText(dc, text).cx, std::max(right - left, 0));
  ui::DrawPlainText(dc, text, {left, band.top, left + width, band.bottom}, colour,
                    DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | extra);
  return left + width;
}

// Part rectangles are kept relative to the row's top, so they stay right when the list scrolls;
// HitList adds the current top again.
RECT Relative(const RECT& rect, int top) {
  return {rect.left, rect.top - top, rect.right, rect.bottom - top};
}

}  // namespace

// One array for the whole process. List items and posted WM_MUSIC_ITEM messages hold pointers into
// it, which stay valid because it is static and never resized, but the next page overwrites what
// they point to.
std::array<MusicRow, kMusicPageRows>& MusicRows() {
  static std::array<MusicRow, kMusicPageRows> rows;
  return rows;
}

CMusicList::CMusicList() {
  // The cookie is the key under which OnListHover stored the request. Once it is erased, an answer
  // that carries it is ignored by OnDownloadNotify.
  urls_.SetDroppedHandler([this](int, LPARAM cookie) { url_requests_.erase(cookie); });
}

CMusicList::~CMusicList() {
  // The window has to go while this object is still whole: WM_DESTROY stops the getters and frees
  // the image lists, and a base destructor could no longer reach this class's HandleMessage.
  Destroy();
}

bool CMusicList::Create(HWND parent) {
  return ui::Window::Create(
      {.name = L"WTL_CMusicList"},
      {.parent = parent, .style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN});
}

void CMusicList::SetOwner(HWND channel_list, CPageTabCtrl* tab_view) {
  // Call this after Create, since OnCreate resets the tab view to null and gives the edit box the
  // grandparent as its owner.
  tab_view_ = tab_view;
  edit_.SetOwnerWindow(channel_list);
}

bool CMusicList::OnCreate() {
  // Created without WS_VISIBLE and with no size: ShowListFor decides which of the two lists
  // appears, and OnSize places them.
  const HWND list =
      CreateWindowExW(0, WC_LISTVIEWW, L"",
                      WS_CHILD | WS_CLIPSIBLINGS | LVS_REPORT | LVS_OWNERDRAWFIXED |
                          LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                      0, 0, 0, 0, window(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kListId)),
                      nullptr, nullptr);
  if (!list || !list_.Subclass(list)) return false;
  // A report view needs a column to show items. One pixel is enough, because RowRect widens each
  // row to the client area.
  LVCOLUMNW column{.mask = LVCF_WIDTH, .cx = 1};
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  if (!tip_.Create(window())) return false;

  const LOGFONTW font = ui::MessageFont();
  font_ = ui::MakeFont(font);
  bold_font_ = BoldOf(font);
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  add_icons_ = ui::LoadImageStrip(IDB_ROW_ADD, kIconSize, kKey);
  mtv_icons_ = ui::LoadImageStrip(IDB_ROW_MTV, kIconSize, kKey);
  play_icons_ = ui::LoadImageStrip(IDB_ROW_PLAY, kIconSize, kKey);
  tab_images_ = ui::LoadImageStrip(IDB_CHART_TAB, kTabImageWidth, CLR_NONE);
  link_images_ = ui::LoadImageStrip(IDB_PAGE_LINK, kIconSize, kKey);
  add_page_images_ = ui::LoadImageStrip(IDB_ADD_PAGE_BUTTON, kAddPageImageWidth, CLR_NONE);
  strip_background_ = ui::LoadBitmapResource(IDB_BAND);
  top_background_ = ui::LoadBitmapResource(IDB_SEARCH_BAND);

  if (!edit_.Create(window())) return false;
  edit_.SetOwnerWindow(GetParent(GetParent(window())));
  if (!radio_list_.Create(window(), kRadioListId, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) {
    return false;
  }
  radio_list_.SetNotifyWindow(GetParent(GetParent(window())));
  radio_loaded_ = false;
  // Needs both lists to exist, so it comes after the radio list's creation.
  ShowListFor(sub_tab_);

  // Everything that describes the old window's contents starts over, so the same object can be
  // created again after its window was destroyed. The sub-tab is kept.
  hover_ = pressed_ = tip_target_ = {};
  tab_view_ = nullptr;
  mode_ = kCharts;
  keyword_.clear();
  total_ = 0;
  charts_counted_ = false;
  animation_loaded_ = false;
  // Both getters report to this window; OnDownloadNotify tells them apart by the kind in the
  // message.
  for (CSearchMusic* getter : {&search_, &urls_}) getter->SetOwnerWindow(window());
  return true;
}

void CMusicList::OnSize(int width, int height) {
  // Kept as a member because painting, invalidation and the pager's hit test all read these bands.
  areas_ = LayOutPanel(width, height);
  const RECT& list = areas_.list;
  SetWindowPos(list_.window(), nullptr, list.left, list.top, ui::Width(list), ui::Height(list),
               SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT& radio = areas_.radio;
  SetWindowPos(radio_list_.window(), nullptr, radio.left, radio.top, ui::Width(radio),
               ui::Height(radio), SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(edit_.window(), nullptr, 5, 3, std::max(width - 10, 0), 19,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The panel is painted at once and not merely marked: the tab and back-link rectangles used for
  // hit tests are refreshed only while the strip is painted.
  for (const HWND redrawn : {list_.window(), edit_.window(), window()}) {
    RedrawWindow(redrawn, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
}

const PagerState& CMusicList::pager() const {
  // Each sub-tab has a pager of its own, so switching tabs keeps the page of each, and a search
  // leaves the chart pagers alone.
  return mode_ == kSearchResults ? search_pager_ : chart_pagers_[sub_tab_];
}

PagerState& CMusicList::pager_in_use() {
  return mode_ == kSearchResults ? search_pager_ : chart_pagers_[sub_tab_];
}

int CMusicList::row_count() const {
  return static_cast<int>(SendMessageW(list_.window(), LVM_GETITEMCOUNT, 0, 0));
}

void CMusicList::ShowListFor(int sub_tab) {
  // Works from the argument and not from `sub_tab_`: Search passes 0 to bring up the song list
  // while the radio tab stays remembered for RestoreCharts.
  const bool radio = sub_tab == kRadioSubTab;
  ShowWindow(radio ? list_.window() : radio_list_.window(), SW_HIDE);
  const HWND shown = radio ? radio_list_.window() : list_.window();
  ShowWindow(shown, SW_SHOW);
  // A hidden panel must not pull the keyboard focus away from the window in use.
  if (IsWindowVisible(window())) SetFocus(shown);
}

// Charts.

void CMusicList::CountChartPages() {
  for (int tab = 0; tab < kMusicSubTabs; ++tab) {
    // The radio tab gets the MTV chart's page count through ChartOfSubTab. CountPages also puts
    // every tab back on its first page.
    chart_pagers_[tab] = CountPages(top_music_->GetCount(ChartOfSubTab(tab)));
  }
}

// A search shown meanwhile keeps its rows and its pager: the charts show when it is left.
void CMusicList::CountCharts() {
  // The flag is set only at the end, so when Init fails, SelectSubTab or RestoreCharts can try
  // again later.
  if (charts_counted_ || !top_music_ || !top_music_->Init()) return;
  CountChartPages();
  if (mode_ == kCharts) {
    ShowChartPage();
    search_pager_.first_link = search_pager_.last_link = 0;
  }
  charts_counted_ = true;
}

void CMusicList::RecountCharts() {
  // Unlike CountCharts this runs even when the charts were counted before. During a search the
  // result rows stay and only the chart pagers change.
  if (!top_music_) return;
  top_music_->Init();
  CountChartPages();
  if (mode_ == kCharts) ShowChartPage();
  InvalidateRect(window(), &areas_.bar, FALSE);
}

void CMusicList::ClearRows() {
  SendMessageW(list_.window(), LVM_DELETEALLITEMS, 0, 0);
  // A row index kept from the old page would mark a row of the new one as hovered or selected.
  // Targets on the strip and the bar remain valid.
  if (hover_.kind == HitKind::kRow) hover_ = {};
  if (pressed_.kind == HitKind::kRow) pressed_ = {};
}

void CMusicList::InsertRow(int index) {
  MusicRow& row = MusicRows()[index];
  // The record still holds the addresses of the song that had this slot before; left in place,
  // they would appear in the new song's tip. The parts stay empty until PaintRow measures them.
  row.cdn_url.clear();
  row.speed_url.clear();
  row.parts.fill(kNoPart);
  LVITEMW item{.mask = LVIF_PARAM, .iItem = index, .lParam = reinterpret_cast<LPARAM>(&row)};
  SendMessageW(list_.window(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void CMusicList::ShowRows(int page, int count, const std::function<void(int, MusicRow&)>& fill) {
  // Drawing is off while rows go and come, so the list does not repaint for every insertion; the
  // single invalidation at the end shows the finished page.
  SendMessageW(list_.window(), WM_SETREDRAW, FALSE, 0);
  ClearRows();
  // Records beyond the twenty slots of the shared array are ignored.
  for (int i = 0; i < std::min(count, kMusicPageRows); ++i) {
    MusicRow& row = MusicRows()[i];
    // Ranks are 0-based across all pages: row 3 of page 2 gets 43 and is painted as 44.
    row.rank = i + page * kMusicPageRows;
    fill(i, row);
    InsertRow(i);
  }
  SendMessageW(list_.window(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_.window(), nullptr, FALSE);
}

void CMusicList::ShowChartPage() {
  const int page = chart_pagers_[sub_tab_].page;
  std::vector<TopMusicRecord> records;
  if (top_music_) {
    // Without a source the records stay empty, and ShowRows then just clears the list. Page 2 asks
    // for twenty records from index 40.
    top_music_->GetPage(ChartOfSubTab(sub_tab_), page * kMusicPageRows, kMusicPageRows, &records);
  }
  const bool mtv = sub_tab_ == kMtvSubTab;
  ShowRows(page, static_cast<int>(records.size()), [&](int i, MusicRow& row) {
    const TopMusicRecord& record = records[i];
    row.title = record.title;
    row.singer = record.singer;
    row.album = record.album;
    row.size = record.size;
    row.content_id = record.content_id;
    // On the MTV chart the song's own id is the MTV id as well; the other charts leave it empty.
    row.mtv_id = mtv ? record.content_id : L"";
  });
}

void CMusicList::SelectSubTab(int sub_tab) {
  // During a search the tabs are not on the strip, and selecting the current tab again would
  // reload the page for nothing.
  if (mode_ == kSearchResults || sub_tab == sub_tab_ || sub_tab < 0 || sub_tab >= kMusicSubTabs) {
    return;
  }
  ShowListFor(sub_tab);
  // Must be set before the page is shown, because ShowChartPage and pager() read it.
  sub_tab_ = sub_tab;
  if (sub_tab == kRadioSubTab) {
    if (!radio_loaded_) LoadRadioList();
  } else if (charts_counted_) {
    ShowChartPage();
  } else {
    // First visit, or an earlier Init that failed: CountCharts shows the page itself once it
    // succeeds.
    CountCharts();
  }
  RepaintStripAndBar();
}

void CMusicList::LoadRadioList() {
  if (radio_loaded_) return;
  radio_list_.DeleteAllRows();
  std::vector<RadioInfo> stations;
  if (radio_source_) radio_source_->GetRadioList(&stations);
  for (const RadioInfo& station : stations) {
    // A station without an address could not be played, so it gets no row. The address becomes the
    // row's value.
    if (!station.url().empty()) radio_list_.AddRow(station.name(), station.url());
  }
  radio_list_.Invalidate();
  radio_loaded_ = true;
}

// Search.

void CMusicList::Search(const std::wstring& keyword) {
  mode_ = kSearchResults;
  // Results need the song list. `sub_tab_` still says radio, which is how RestoreCharts knows to
  // bring the stations back.
  if (sub_tab_ == kRadioSubTab) ShowListFor(0);
  Invalidate();
  if (!Started(search_)) return;
  keyword_ = keyword;
  // The new generation makes answers to earlier requests outdated. The count comes first; its
  // answer then asks for the first page.
  search_.SearchMusicCount(keyword_, ++generation_);
  ShowAnimation();
}

void CMusicList::RequestSearchPage() {
  if (!Started(search_)) return;
  // Every page request takes a new generation too, so after quick page turns only the last page
  // asked for is shown.
  search_.SearchMusicPage(keyword_, search_pager_.page * kMusicPageRows, kMusicPageRows,
                          ++generation_);
}

void CMusicList::OnSearchCount() {
  total_ = search_.SearchCountCallback();
  // With nothing found no page is requested, so the animation has to be put away here; otherwise
  // it runs on until the page arrives.
  if (total_ <= 0) {
    HideAnimation();
    search_pager_ = {};
    ClearRows();
  } else {
    search_pager_ = CountPages(total_);
    RequestSearchPage();
  }
  RepaintStripAndBar();
}

void CMusicList::ShowSearchPage() {
  HideAnimation();
  std::vector<MusicSearchItem> items;
  search_.MusicListCallback(&items);
  ShowRows(search_pager_.page, static_cast<int>(items.size()), [&](int i, MusicRow& row) {
    const MusicSearchItem& item = items[i];
    row.title = item.title;
    row.singer = item.singer;
    row.album = item.album;
    row.size = item.size;
    row.content_id = item.cid;
    // This id decides whether PaintRow gives the row an MTV icon.
    row.mtv_id = item.mtvpreview;
  });
  RepaintStripAndBar();
}

void CMusicList::OnSearchFailed() {
  HideAnimation();
  ClearRows();
  // The caption then reports 0 items, and the bar turns plain white because no rows are left.
  total_ = 0;
  RepaintStripAndBar();
}

void CMusicList::RestoreCharts() {
  HideAnimation();
  // The search in progress gives up, and what it still sends is of an old generation.
  search_.Abort();
  ++generation_;
  if (sub_tab_ == kRadioSubTab) ShowListFor(kRadioSubTab);
  // Has to precede the refill below, since CountCharts shows its page only in chart mode.
  mode_ = kCharts;
  keyword_.clear();
  total_ = 0;
  // After a catalogue reload the charts are counted afresh.
  if (charts_counted_) {
    ShowChartPage();
  } else {
    CountCharts();
  }
  Invalidate();
}

void CMusicList::ShowAnimation() {
  // The animation takes this panel's place as a page of the tab control, so without one there is
  // nowhere to show it.
  if (!tab_view_) return;
  if (!animation_) {
    auto animation = std::make_unique<CAnimatedGifWnd>();
    // The member is assigned only after the window exists, so a failed creation is tried again at
    // the next search.
    if (!animation->Create(tab_view_->window(), WS_CHILD | WS_CLIPSIBLINGS)) return;
    animation_ = std::move(animation);
  }
  if (tab_view_->page(kTabPage) != animation_->window()) {
    tab_view_->SetPageWindow(kTabPage, animation_->window());
  }
  if (!animation_loaded_) {
    // Loaded once and then replayed; after a failure the next search tries again.
    animation_loaded_ = animation_->LoadFromResource(MAKEINTRESOURCEW(IDR_SEARCHING_GIF), L"GIF");
  }
  if (!animation_loaded_) return;
  animation_->Play();
}

void CMusicList::HideAnimation() {
  if (!animation_) return;
  animation_->StopAnimation();
  // Gives the tab page back to the panel, unless it already has it.
  if (tab_view_ && tab_view_->page(kTabPage) != window()) {
    tab_view_->SetPageWindow(kTabPage, window());
  }
}

void CMusicList::OnDownloadNotify(WPARAM wparam, LPARAM lparam) {
  // The low word of `wparam` is the kind and the high word the outcome. `lparam` is the generation
  // for searches and the cookie for play addresses.
  const int kind = LOWORD(wparam);
  const bool succeeded = HIWORD(wparam) == kDownloadSucceeded;
  switch (kind) {
    case kKindMusicCount:
    case kKindMusicPage:
      // ReceiveResult stands first so that the getter takes in outdated answers as well. If the
      // count was generation 5 and its page is 6, a late 5 stops here.
      if (!search_.ReceiveResult(wparam, lparam) || lparam != generation_) return;
      if (!succeeded) {
        OnSearchFailed();
      } else if (kind == kKindMusicCount) {
        OnSearchCount();
      } else {
        ShowSearchPage();
      }
      return;
    case kKindMusicUrl: {
      const auto found = url_requests_.find(lparam);
      if (found == url_requests_.end() || !urls_.ReceiveResult(wparam, lparam)) return;
      // Copied because erasing the entry invalidates `found`.
      const UrlRequest request = found->second;
      url_requests_.erase(found);
      MusicRow& row = MusicRows()[request.row];
      // A page turned meanwhile: the answer is another song's.
      if (succeeded && request.row < row_count() && row.content_id == request.content_id) {
        MusicUrlInfo info;
        urls_.MusicPlayURLCallback(info);
        std::string decoded;
        // The speed address arrives as Base64 text and is decoded through the ANSI code page; the
        // CDN address is used as it comes.
        Base64Decode(base::ToNarrow(info.speedurl, CP_ACP), decoded);
        row.speed_url = base::ToWide(decoded, CP_ACP);
        row.cdn_url = info.cdnurl;
      }
      // Posted after a failure too, so the song's tip still appears, with an empty source. The
      // list shows it only if the pointer still rests on that row.
      PostMessageW(list_.window(), WM_MUSIC_SHOW_TIP, static_cast<WPARAM>(request.row), 0);
      return;
    }
    default:
      LogInfo(kModule, L"OnDownloadNotify unknown message.");
      return;
  }
}

// Items.

void CMusicList::PostMusicItem(int row, WPARAM flags) {
  // The bound is that of the shared array, not of the rows shown; callers pass indexes of existing
  // rows.
  if (row < 0 || row >= kMusicPageRows) return;
  // On the MTV chart every song counts as an MTV, whether it came from an icon, the menu, a
  // double-click or the add-page button.
  if (mode_ == kCharts && sub_tab_ == kMtvSubTab) flags |= kMusicItemMtv;
  // Posted, so the receiver runs later and reads the row as it is at that time.
  PostMessageW(GetParent(GetParent(window())), WM_MUSIC_ITEM, flags,
               reinterpret_cast<LPARAM>(&MusicRows()[row]));
}

void CMusicList::AddPage() {
  // One message for each row shown, in list order, so the songs arrive in the order of the page.
  for (int row = 0, rows = row_count(); row < rows; ++row) PostMusicItem(row, 0);
}

void CMusicList::RunMenuCommand(int row, WORD command) {
  switch (command) {
    case kPlayCommand:
      PostMusicItem(row, kMusicItemPlay);
      break;
    case kPlayAllCommand:
      // The first row plays and the others follow it in the playlist.
      for (int each = 0, rows = row_count(); each < rows; ++each) {
        PostMusicItem(each, each == 0 ? kMusicItemPlay : 0);
      }
      break;
    case kAddCommand:
      PostMusicItem(row, 0);
      break;
    default:
      break;
  }
}

// Paging.

void CMusicList::ReloadPage() {
  if (mode_ == kSearchResults) {
    // Search rows stay on screen until the answer comes, while a chart page is replaced at once.
    // The bar shows the new page number right away in both cases.
    RequestSearchPage();
  } else {
    ShowChartPage();
  }
  InvalidateRect(window(), &areas_.bar, FALSE);
}

void CMusicList::PageLink(int link) {
  if (SelectPageLink(pager_in_use(), link)) ReloadPage();
}

void CMusicList::NextLinks() {
  // The namespace is needed: the member of the same name would otherwise hide the free function.
  if (marlet::NextLinks(pager_in_use())) ReloadPage();
}

void CMusicList::PrevLinks() {
  if (marlet::PrevLinks(pager_in_use())) ReloadPage();
}

// The strip and the bar.

BarLayout CMusicList::bar_layout() const {
  // Computed afresh from the current bands and pager, so painting and hit tests cannot disagree
  // about where the links are.
  return LayOutBar(areas_.bar, pager());
}

HitTarget CMusicList::HitPanel(POINT point) const {
  // The tab and back-link rectangles are those stored by the last PaintStrip.
  return marlet::HitPanel(point, mode_ == kCharts, tab_rects_, back_link_, bar_layout());
}

void CMusicList::RepaintStripAndBar() const {
  InvalidateRect(window(), &areas_.strip, FALSE);
  InvalidateRect(window(), &areas_.bar, FALSE);
}

void CMusicList::RepaintTarget(const HitTarget& target) const {
  switch (target.kind) {
    // Rows belong to the list window; the remaining targets lie on the panel's strip or bar, and
    // `default` covers the four kinds on the bar.
    case HitKind::kRow:
      RepaintRow(target.index);
      break;
    case HitKind::kNone:
      break;
    case HitKind::kSubTab:
    case HitKind::kBackToCharts:
      InvalidateRect(window(), &areas_.strip, FALSE);
      break;
    default:
      InvalidateRect(window(), &areas_.bar, FALSE);
      break;
  }
}

void CMusicList::OnPanelMouseMove(POINT point) {
  // While the button is held the hover stays on the pressed target, which keeps its pressed look
  // until release.
  if (button_down_) return;
  const HitTarget hit = HitPanel(point);
  // A leave request is used up by the WM_MOUSELEAVE it produces, so the flag asks for a new one
  // only after that message.
  if (!panel_tracking_) {
    TRACKMOUSEEVENT track{.cbSize = sizeof(track), .dwFlags = TME_LEAVE, .hwndTrack = window()};
    panel_tracking_ = TrackMouseEvent(&track) != FALSE;
  }
  if (hit != hover_) {
    // Both calls only mark areas for painting, so they may come before `hover_` changes; the later
    // paint sees the new value.
    RepaintTarget(hover_);
    RepaintTarget(hit);
    hover_ = hit;
  }
}

void CMusicList::OnPanelMouseLeave() {
  panel_tracking_ = false;
  // Over the list the hover is a row's, which the list keeps itself.
  if (hover_.kind == HitKind::kNone || hover_.kind == HitKind::kRow) return;
  RepaintTarget(hover_);
  hover_ = {};
}

void CMusicList::Press(HWND capturing, const HitTarget& hit) {
  // With the capture the button-up arrives even when the pointer has left the window; otherwise
  // `button_down_` could stay set and freeze the hover.
  SetCapture(capturing);
  button_down_ = true;
  // The old target needs repainting as well, because a pressed row stays highlighted after
  // release.
  RepaintTarget(pressed_);
  RepaintTarget(hit);
  pressed_ = hit;
}

void CMusicList::OnPanelButtonUp(POINT point) {
  button_down_ = false;
  ReleaseCapture();
  RepaintTarget(pressed_);
  const HitTarget pressed = pressed_;
  // Cleared before the click is handled, so repaints caused by the action no longer see a pressed
  // target. Releasing over another target cancels the click.
  pressed_ = {};
  if (pressed.kind != HitKind::kNone && HitPanel(point) == pressed) OnClick(pressed);
}

void CMusicList::OnClick(const HitTarget& target) {
  switch (target.kind) {
    case HitKind::kSubTab:
      SelectSubTab(target.index);
      break;
    case HitKind::kAddPage:
      AddPage();
      break;
    case HitKind::kPageLink:
      PageLink(target.index);
      break;
    case HitKind::kPrevLinks:
      PrevLinks();
      break;
    case HitKind::kNextLinks:
      NextLinks();
      break;
    case HitKind::kBackToCharts:
      // Only the edit box is cleared at this point; `mode_` is not touched by this method.
      edit_.Clear();
      break;
    default:
      break;
  }
}

int CMusicList::ImageFor(const HitTarget& target) const {
  // -1 means that no image is drawn, so idle tabs and links show just their text. 1 and 2 are the
  // hovered and pressed images of the strip.
  if (hover_ != target) return -1;
  return button_down_ && pressed_ == target ? 2 : 1;
}

void CMusicList::PaintStrip(HDC dc, const RECT& strip) {
  ui::StretchBitmap(dc, strip_background_.get(), strip);
  if (mode_ == kSearchResults) {
    PaintSearchCaption(dc, strip);
    return;
  }
  // Drops the rectangle left from a search caption, which is not on the strip now.
  back_link_ = kNoPart;
  const ui::ScopedSelect font(dc, font_);
  for (int tab = 0; tab < kMusicSubTabs; ++tab) {
    const RECT rect = SubTabRect(strip, tab);
    tab_rects_[tab] = rect;
    // The current tab keeps image 0 even under the pointer; the others get an image only when
    // hovered or pressed.
    const int image = tab == sub_tab_ ? 0 : ImageFor({HitKind::kSubTab, tab, -1});
    if (image >= 0) ImageList_Draw(tab_images_.get(), image, dc, rect.left, rect.top, ILD_NORMAL);
    ui::DrawPlainText(dc, kSubTabLabels[tab], rect, kTabText, kTextFormat | DT_CENTER);
  }
}

void CMusicList::PaintSearchCaption(HDC dc, const RECT& strip) {
  tab_rects_.fill(kNoPart);
  const ui::ScopedSelect font(dc, font_);
  const int top = strip.top + (ui::Height(strip) - kCaptionHeight) / 2;
  const RECT band{strip.left, top, strip.right, top + kCaptionHeight};
  const int link_width = ui::MeasureText(dc, kBackToCharts).cx;
  // The link is placed first, at the right edge; the caption has to fit in what remains.
  back_link_ = {band.right - 5 - link_width, band.top, band.right - 5, band.bottom};
  ui::DrawPlainText(dc, kBackToCharts, back_link_, kTabText, kTextFormat | DT_CENTER);

  const int left = band.left + 4;
  const int right = back_link_.left - 4;
  const std::wstring before = L"搜索 \"";
  const std::wstring between = L"\", 共";
  const std::wstring total = base::Format(L" %d ", total_);
  const std::wstring after = L"项.";
  // Measured in the normal font and the keyword in bold, each as it is drawn; mixing them up would
  // misjudge the room.
  const int fixed = ui::MeasureText(dc, before + between + total + after).cx;
  int keyword_width = 0;
  {
    const ui::ScopedSelect bold(dc, bold_font_);
    keyword_width = ui::MeasureText(dc, keyword_).cx;
  }
  // What does not fit comes off the keyword.
  const int keyword_room = std::min(keyword_width, std::max(right - left - fixed, 0));
  int x = DrawPiece(dc, before, left, right, band, kTabText);
  {
    const ui::ScopedSelect bold(dc, bold_font_);
    const RECT keyword{x, band.top, x + keyword_room, band.bottom};
    ui::DrawPlainText(dc, keyword_, keyword, kKeywordText, kTextFormat | DT_LEFT);
    x = keyword.right;
  }
  x = DrawPiece(dc, between, x, right, band, kTabText);
  x = DrawPiece(dc, total, x, right, band, kTotalText);
  DrawPiece(dc, after, x, right, band, kTabText);
}

void CMusicList::PaintBar(HDC dc, const RECT& bar) {
  // An empty result has nothing to page through or add, so neither links nor button are drawn.
  if (mode_ == kSearchResults && row_count() == 0) {
    ui::FillSolid(dc, bar, kWhite);
    return;
  }
  ui::StretchBitmap(dc, strip_background_.get(), bar);
  ui::DrawLine(dc, {bar.left, bar.top}, {bar.right, bar.top}, kLine);
  const ui::ScopedSelect bold(dc, bold_font_);
  const BarLayout layout = bar_layout();
  const PagerState& state = pager();
  const auto draw_link = [&](const RECT& rect, int image, std::wstring_view text) {
    if (image >= 0) ImageList_Draw(link_images_.get(), image, dc, rect.left, rect.top, ILD_NORMAL);
    ui::DrawPlainText(dc, text, rect, kBarText, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  };
  draw_link(layout.next, ImageFor({HitKind::kNextLinks, -1, -1}), L">>");
  for (size_t i = 0; i < layout.links.size(); ++i) {
    // Links are positions, not pages: with first link 2, position 1 is page 3 and is labelled 4.
    const int page = state.first_link + static_cast<int>(i);
    const HitTarget link{HitKind::kPageLink, static_cast<int>(i), -1};
    const int image = page == state.page ? 0 : ImageFor(link);
    draw_link(layout.links[i], image, base::Format(L"%d", page + 1));
  }
  draw_link(layout.prev, ImageFor({HitKind::kPrevLinks, -1, -1}), L"<<");

  const HitTarget add{HitKind::kAddPage, -1, -1};
  const bool pressed = button_down_ && pressed_ == add && hover_ == add;
  const int image = pressed ? 2 : hover_ == add ? 1 : 0;
  ImageList_Draw(add_page_images_.get(), image, dc, layout.add_page.left, layout.add_page.top,
                 ILD_NORMAL);
  RECT text = layout.add_page;
  // Moving the label one pixel down and right makes the button look pushed in.
  if (pressed) OffsetRect(&text, 1, 1);
  ui::DrawPlainText(dc, kAddPage, text, kBarText, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void CMusicList::PaintPanel(HDC dc, const RECT&) {
  // The bands between strip and bar are left out: the child lists cover them and paint themselves.
  ui::StretchBitmap(dc, top_background_.get(), areas_.top);
  PaintStrip(dc, areas_.strip);
  PaintBar(dc, areas_.bar);
}

// The list.

RECT CMusicList::RowRect(int row) const {
  // The message reads `left` on entry as the kind of rectangle wanted, so it must be set before
  // the call. A row that does not exist gives an empty rectangle.
  RECT rect{.left = LVIR_BOUNDS};
  if (!SendMessageW(list_.window(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect))) {
    return {};
  }
  const RECT client = ui::ClientRect(list_.window());
  rect.left = client.left;
  rect.right = client.right;
  return rect;
}

HitTarget CMusicList::HitList(POINT point) const {
  for (int row = 0, rows = row_count(); row < rows; ++row) {
    const RECT rect = RowRect(row);
    if (!ui::Contains(rect, point)) continue;
    const MusicRow& music = MusicRows()[row];
    for (int part = 0; part < kRowParts; ++part) {
      RECT hit = music.parts[part];
      // Back to list coordinates: an icon stored at 3 to 17 in a row whose top is 40 is tested at
      // 43 to 57.
      OffsetRect(&hit, 0, rect.top);
      if (music.parts[part].left >= 0 && ui::Contains(hit, point)) {
        return {HitKind::kRow, row, part};
      }
    }
    // On the row but beside its parts: the row can still be hovered and selected, yet no part is
    // clicked.
    return {HitKind::kRow, row, -1};
  }
  return {};
}

void CMusicList::RepaintRow(int row) const {
  // -1 stands for no row, so callers can pass a stored index without a check.
  if (row < 0) return;
  const RECT rect = RowRect(row);
  InvalidateRect(list_.window(), &rect, FALSE);
}

void CMusicList::PaintRow(HDC dc, int row, const RECT& rect, const RowCells& cells) {
  MusicRow& music = MusicRows()[row];
  // Emptied on every paint, because the MTV part exists only when its icon is drawn.
  music.parts.fill(kNoPart);
  // A left click is not passed on to the list view, so its own selection state would miss it;
  // `pressed_`, which is kept after release, marks the clicked row.
  const bool selected =
      (pressed_.kind == HitKind::kRow && pressed_.index == row) ||
      SendMessageW(list_.window(), LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED;
  COLORREF text = kRowText;
  if (selected) {
    const bool focused = GetFocus() == list_.window();
    ui::FillSolid(dc, {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1},
                  focused ? kSelected : kSelectedUnfocused);
    text = kWhite;
  } else if (row % 2 == 0) {
    ui::FillSolid(dc, rect, kEvenRow);
  }
  const auto draw_text = [&](std::wstring_view value, const RECT& cell, int part) {
    ui::DrawPlainText(dc, value, cell, text, kTextFormat | DT_LEFT);
    // Only the text itself can be hit, not the empty rest of its cell. The right edge returned is
    // where an MTV icon follows the title.
    const int width = std::min<int>(ui::MeasureText(dc, value).cx, ui::Width(cell));
    music.parts[part] = Relative({cell.left, cell.top, cell.left + width, cell.bottom}, rect.top);
    return cell.left + width;
  };
  const auto draw_icon = [&](HIMAGELIST icons, const RECT& cell, int part) {
    int image = 0;
    if (hover_.kind == HitKind::kRow && hover_.index == row && hover_.part == part) {
      image = button_down_ ? 2 : 1;
    }
    DrawCentred(dc, icons, image, cell);
    // The same centring as in DrawCentred, so the stored rectangle covers the icon as drawn: in a
    // cell of 20 it starts 3 pixels in.
    const int x = cell.left + (ui::Width(cell) - kIconSize) / 2;
    const int y = cell.top + (ui::Height(cell) - kIconSize) / 2;
    music.parts[part] = Relative(ui::RectAt(x, y, kIconSize, kIconSize), rect.top);
  };

  draw_text(base::Format(L"%d", music.rank + 1), cells.rank, kPartRank);
  const bool mtv_icon = mode_ == kSearchResults && !music.mtv_id.empty();
  RECT title = cells.title;
  // Long titles give up 20 pixels for the icon. A cell from 34 to 251 lets text run to 231, while
  // a title ending at 120 has its icon cell at 120 to 140.
  if (mtv_icon) title.right = std::max(title.left, title.right - kMtvIconRoom);
  const int title_end = draw_text(music.title, title, kPartTitle);
  if (mtv_icon) {
    draw_icon(mtv_icons_.get(), {title_end, rect.top, title_end + kMtvIconRoom, rect.bottom},
              kPartMtv);
  }
  draw_text(music.singer, cells.singer, kPartSinger);
  for (const RECT* cell : {&cells.rank, &cells.title, &cells.singer}) {
    ui::DrawLine(dc, {cell->right, rect.top}, {cell->right, rect.bottom}, kLine);
  }
  draw_icon(play_icons_.get(), cells.play, kPartPlay);
  draw_icon(add_icons_.get(), cells.add, kPartAdd);
}

void CMusicList::PaintList(HDC dc, const RECT& clip) {
  // WM_ERASEBKGND leaves the background alone, so it is filled here, including the area below the
  // last row.
  ui::FillSolid(dc, clip, kWhite);
  SetBkMode(dc, TRANSPARENT);
  const ui::ScopedSelect font(dc, font_);
  const int rows = row_count();
  // Measured once for the page, so the columns line up in all rows: twenty rows on page 2 are
  // sized for "60".
  const int rank_width =
      ui::MeasureText(dc, base::Format(L"%02d", LargestRank(rows, pager().page))).cx;
  const int width = ui::Width(ui::ClientRect(list_.window()));
  for (int row = 0; row < rows; ++row) {
    const RECT rect = RowRect(row);
    RECT overlap{};
    // Rows outside the dirty area keep the part rectangles of their last painting.
    if (!IntersectRect(&overlap, &rect, &clip)) continue;
    PaintRow(dc, row, rect, LayOutRow(width, rank_width, rect.top, rect.bottom));
  }
}

void CMusicList::HideTip() {
  if (tip_.window()) ShowWindow(tip_.window(), SW_HIDE);
  // With the target forgotten, the next hover over the same row shows a tip again.
  tip_target_ = {};
}

void CMusicList::OnListMouseMove(POINT point) {
  if (button_down_) return;
  TRACKMOUSEEVENT track{.cbSize = sizeof(track),
                        .dwFlags = TME_HOVER | TME_LEAVE,
                        .hwndTrack = list_.window(),
                        .dwHoverTime = kHoverTime};
  // Asked for on every move, because a hover request is used up once it fires.
  TrackMouseEvent(&track);
  const HitTarget hit = HitList(point);
  // Moving between the texts of a row keeps its tip. Another row, or a change between text and
  // icon, hides it; from icon to icon the next hover replaces it.
  if (hit.index != tip_target_.index || IsIconPart(hit.part) != IsIconPart(tip_target_.part)) {
    HideTip();
  }
  if (hit != hover_) {
    RepaintTarget(hover_);
    RepaintTarget(hit);
    hover_ = hit;
  }
}

void CMusicList::OnListLeave() {
  RepaintRow(tip_target_.index);
  HideTip();
  // The pointer may already be over the strip or bar, and that hover must not be wiped out.
  if (hover_.kind == HitKind::kRow) {
    RepaintRow(hover_.index);
    hover_ = {};
  }
}

void CMusicList::ShowMusicTip(int row) {
  const MusicRow& music = MusicRows()[row];
  tip_.Show({.mode = MusicTipInfo::kSong,
             .title = music.title,
             .singer = music.singer,
             .album = music.album,
             .size = music.size,
             .source = music.cdn_url.empty() ? music.speed_url : music.cdn_url},
            ui::CursorPosition());
}

void CMusicList::OnListHover(POINT point) {
  const HitTarget hit = HitList(point);
  if (hit.index < 0) {
    HideTip();
    return;
  }
  if (hit.index == tip_target_.index) {
    // The tip for this row is already up or its address is on the way; texts of one row share a
    // tip, while each icon has its own hint.
    if (hit.part == tip_target_.part || (!IsIconPart(hit.part) && !IsIconPart(tip_target_.part))) {
      return;
    }
    HideTip();
  }
  // Stored before any request, since WM_MUSIC_SHOW_TIP compares the answered row with it.
  tip_target_ = hit;
  const POINT cursor = ui::CursorPosition();
  static constexpr const wchar_t* kIconHints[] = {L"添加到播放列表", L"添加MTV到播放列表",
                                                  L"点击播放"};
  if (IsIconPart(hit.part)) {
    // The tip itself keeps its distance from the point.
    tip_.Show({.mode = MusicTipInfo::kHint, .title = kIconHints[hit.part - kPartAdd]}, cursor);
    return;
  }
  if (hit.part < 0) return;
  const MusicRow& music = MusicRows()[hit.index];
  // Addresses stay in the record until the page is refilled, so hovering again asks for nothing.
  if (!music.cdn_url.empty() || !music.speed_url.empty()) {
    ShowMusicTip(hit.index);
    return;
  }
  if (!Started(urls_)) return;
  const LPARAM cookie = ++last_cookie_;
  // The row index alone would not do: after a page turn it names another song, which the content
  // id reveals. The entry is stored before the request starts, so its answer can find it.
  url_requests_[cookie] = {hit.index, music.content_id};
  urls_.GetMusicPlayURL(music.content_id, cookie);
}

void CMusicList::OnListButtonUp(POINT point) {
  // The second release of a double-click ends here, so it does not count as another click on the
  // part.
  if (double_clicked_) {
    double_clicked_ = false;
    return;
  }
  ReleaseCapture();
  button_down_ = false;
  RepaintTarget(pressed_);
  const HitTarget hit = HitList(point);
  if (hit == pressed_ && hit.index >= 0 && hit.part >= 0) {
    // `pressed_` is not cleared, as it keeps the row highlighted and is where the arrow keys
    // start.
    SendMessageW(window(), WM_MUSIC_PART_CLICK, static_cast<WPARAM>(hit.index), hit.part);
  }
}

void CMusicList::OnListDoubleClick(UINT message, WPARAM wparam, LPARAM lparam) {
  double_clicked_ = true;
  list_.Default(message, wparam, lparam);
  // Acts on the hovered part, not on the message's point. Icons and empty space do nothing here.
  if (hover_.kind != HitKind::kRow || hover_.index < 0) return;
  const int row = hover_.index;
  if (hover_.part == kPartRank || hover_.part == kPartTitle) {
    PostMusicItem(row, kMusicItemPlay);
  } else if (hover_.part == kPartSinger) {
    // A copy, because the shared record is overwritten when the next page is shown.
    const std::wstring singer = MusicRows()[row].singer;
    edit_.SetTextQuietly(singer);
    Search(singer);
  }
}

void CMusicList::OnListKey(WPARAM key) {
  if (key != VK_UP && key != VK_DOWN) return;
  const int rows = row_count();
  const int current = pressed_.kind == HitKind::kRow ? pressed_.index : -1;
  // With no row selected `current` is -1: Down goes to row 0, while Up gives -2 and is refused.
  const int next = key == VK_UP ? current - 1 : current + 1;
  if (next < 0 || next >= rows) return;
  RepaintRow(current);
  pressed_ = {HitKind::kRow, next, -1};
  RepaintRow(next);
  SendMessageW(list_.window(), LVM_ENSUREVISIBLE, next, FALSE);
  const POINT point = ui::ToClient(list_.window(), ui::CursorPosition());
  // Scrolling may have put another row under a resting pointer, so a move at the present position
  // brings the hover up to date.
  SendMessageW(list_.window(), WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
}

void CMusicList::OnListContextMenu(UINT message, WPARAM wparam, LPARAM lparam) {
  list_.Default(message, wparam, lparam);
  const POINT point = ui::PointOf(lparam);
  const HitTarget hit = HitList(point);
  RepaintTarget(pressed_);
  // The row is highlighted before the menu opens, so it is plain which song the commands concern.
  pressed_ = hit;
  RepaintTarget(hit);
  if (hit.index < 0) return;
  // The tip stands over everything and would hide the menu: it goes, and so does the hover that
  // would bring it back while the menu shows.
  TRACKMOUSEEVENT cancel{
      .cbSize = sizeof(cancel), .dwFlags = TME_CANCEL | TME_HOVER, .hwndTrack = list_.window()};
  TrackMouseEvent(&cancel);
  HideTip();
  CSkinMenu menu;
  if (!menu.CreatePopupMenu()) return;
  AppendMenuW(menu.menu(), MF_STRING, kPlayCommand, L"播放(&P)");
  AppendMenuW(menu.menu(), MF_STRING, kPlayAllCommand, L"播放全部(&A)");
  AppendMenuW(menu.menu(), MF_STRING, kAddCommand, L"添加到播放列表(&S)");
  const POINT screen = ui::ToScreen(list_.window(), point);
  const auto command =
      static_cast<WORD>(menu.TrackPopupMenu(TPM_RETURNCMD, screen.x, screen.y, window()));
  RunMenuCommand(hit.index, command);
}

LRESULT CMusicList::OnListMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // Of use only for mouse messages, and for WM_NCHITTEST and WM_MOUSEWHEEL it holds screen
  // coordinates.
  const POINT point = ui::PointOf(lparam);
  switch (message) {
    case WM_PAINT: {
      const ui::BufferedPaint canvas(list_.window());
      PaintList(canvas, canvas.dirty());
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased, which avoids a flash before the buffered painting.
      return 1;
    case WM_KILLFOCUS:
      // The selected row has another colour without the focus and must be painted again.
      list_.Invalidate();
      break;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return TRUE;
    case WM_NCHITTEST:
      if (const auto hit = ScrollBarHitTest(list_.window(), point)) return *hit;
      break;
    case WM_NCLBUTTONDOWN:
      SetFocus(list_.window());
      break;
    case WM_KEYDOWN:
      OnListKey(wparam);
      return 0;
    case WM_MOUSEMOVE:
      OnListMouseMove(point);
      return 0;
    case WM_MOUSEHOVER:
      OnListHover(point);
      return 0;
    case WM_MOUSELEAVE:
      OnListLeave();
      return 0;
    case WM_MOUSEWHEEL: {
      // The list scrolls first; then the hover is worked out from the cursor in client
      // coordinates, as other rows lie beneath it now.
      const LRESULT result = list_.Default(message, wparam, lparam);
      OnListMouseMove(ui::ToClient(list_.window(), ui::CursorPosition()));
      return result;
    }
    case WM_LBUTTONDOWN:
      SetFocus(list_.window());
      Press(list_.window(), HitList(point));
      return 0;
    case WM_LBUTTONUP:
      OnListButtonUp(point);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnListDoubleClick(message, wparam, lparam);
      return 0;
    case WM_RBUTTONDOWN:
      OnListContextMenu(message, wparam, lparam);
      return 0;
    case WM_MUSIC_SHOW_TIP:
      // The answer may come after the pointer went elsewhere or onto an icon; then no song tip may
      // replace what is shown.
      if (static_cast<int>(wparam) == tip_target_.index && !IsIconPart(tip_target_.part)) {
        ShowMusicTip(static_cast<int>(wparam));
      }
      return 0;
    default:
      break;
  }
  return list_.Default(message, wparam, lparam);
}

LRESULT CMusicList::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const POINT point = ui::PointOf(lparam);
  switch (message) {
    case WM_CREATE:
      // -1 makes the window's creation fail, so Create reports it when any needed child window is
      // missing.
      return OnCreate() ? 0 : -1;
    case WM_DESTROY:
      // Stops running requests before the window they report to is gone.
      for (CSearchMusic* getter : {&search_, &urls_}) getter->Stop();
      for (ui::UniqueImageList* images : {&add_icons_, &mtv_icons_, &play_icons_, &tab_images_,
                                          &link_images_, &add_page_images_}) {
        *images = {};
      }
      tab_view_ = nullptr;
      break;
    case WM_SIZE:
      OnSize(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_SETFOCUS:
      SetFocus(list_.window());
      return 0;
    case WM_MOUSEMOVE:
      OnPanelMouseMove(point);
      return 0;
    case WM_MOUSELEAVE:
      OnPanelMouseLeave();
      return 0;
    case WM_LBUTTONDOWN:
      Press(window(), HitPanel(point));
      return 0;
    case WM_LBUTTONUP:
      OnPanelButtonUp(point);
      return 0;
    case WM_HTTPGET_RESULT:
      OnDownloadNotify(wparam, lparam);
      return 0;
    case WM_MUSIC_PART_CLICK:
      // Clicks on rank, title or singer also arrive here but post nothing; just the three icons
      // act.
      if (lparam == kPartAdd) PostMusicItem(static_cast<int>(wparam), 0);
      if (lparam == kPartMtv) PostMusicItem(static_cast<int>(wparam), kMusicItemMtv);
      if (lparam == kPartPlay) PostMusicItem(static_cast<int>(wparam), kMusicItemPlay);
      return 0;
    case WM_MEASUREITEM: {
      auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      // Matched by id, because the list asks for its row height while it is being created, before
      // `list_` knows its handle.
      if (item.CtlType == ODT_LISTVIEW && item.CtlID == kListId) {
        item.itemHeight = kRowHeight;
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item.hwndItem != list_.window()) break;
      // The list paints its rows itself; this answers its own drawing requests the same way.
      PaintList(item.hDC, item.rcItem);
      return TRUE;
    }
    default:
      break;
  }
  if (const auto painted = HandlePaintMessage(
          window(), message, wparam, [this](HDC dc, const RECT& area) { PaintPanel(dc, area); })) {
    return *painted;
  }
  // Tried after the panel's own cases, so child notifications reach the reflection only when
  // nothing above has answered them.
  if (const auto result = ReflectNotification(message, wparam, lparam)) return *result;
  return DefaultProc(message, wparam, lparam);
}

}  // namespace ovix::marlet
