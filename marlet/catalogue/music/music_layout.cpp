/*
 * Computes paging, rectangles and hit targets for a music panel from plain numbers, without
 * touching a window. A pager state feeds LayOutBar, whose rectangles HitPanel then searches, so a
 * link's position in that vector must match its offset from the first shown link. Paging functions
 * change the state in place and answer true when the caller has to load another page.
 */
#include "marlet/catalogue/music/music_layout.h"

#include <algorithm>

#include "common/ui/geometry.h"
#include "marlet/catalogue/music/top_music.h"

namespace ovix::marlet {
namespace {

constexpr int kBandHeight = 25;
constexpr int kCellGap = 5;
constexpr int kIconCell = 20;
constexpr int kTabWidth = 45;
constexpr int kTabHeight = 20;
constexpr int kTabStep = 55;
constexpr int kTabLeft = 6;
constexpr int kLinkSize = 14;
constexpr int kAddPageWidth = 70;
constexpr int kAddPageHeight = 19;
constexpr int kTipOffsetX = 3;
constexpr int kTipOffsetY = 4;
constexpr int kTipMinWidth = 100;
constexpr int kTipMaxWidth = 400;

bool Inside(const RECT& rect, POINT point) {
  return ui::Contains(rect, point);
}

}  // namespace

int ChartOfSubTab(int sub_tab) {
  switch (sub_tab) {
    case 0:
      return kChartNewSongs;
    case 1:
      return kChartPopular;
    default:
      return kChartMtv;
  }
}

PagerState CountPages(int rows) {
  PagerState pager;
  // Rounds up, so 101 rows give (101 + 19) / 20 = 6 pages with links 0 to 4. No rows give 0 pages
  // and a last link of -1, which leaves the bar without links.
  pager.pages = (std::max(rows, 0) + kMusicPageRows - 1) / kMusicPageRows;
  pager.last_link = std::min(pager.pages, kMaxPageLinks) - 1;
  return pager;
}

bool SelectPageLink(PagerState& pager, int link) {
  const int page = pager.first_link + link;
  // `link` counts from the first shown link, not from page 0. The current page is refused too, so
  // clicking it loads nothing.
  if (page == pager.page || link < 0 || page > pager.last_link) return false;
  pager.page = page;
  return true;
}

bool NextLinks(PagerState& pager) {
  if (pager.last_link >= pager.pages - 1) return false;
  ++pager.first_link;
  ++pager.last_link;
  // A current page that scrolled out becomes the new first link; otherwise it moves on by one.
  // With links 0-4 of 6 pages, page 0 becomes 1 and page 3 becomes 4, so the page stays within the
  // shown links.
  pager.page = pager.page < pager.first_link ? pager.first_link : pager.page + 1;
  return true;
}

bool PrevLinks(PagerState& pager) {
  if (pager.first_link <= 0) return false;
  --pager.first_link;
  --pager.last_link;
  // Mirror of NextLinks: going from links 1-5 to 0-4, page 5 becomes 4 and page 3 becomes 2.
  pager.page = pager.page > pager.last_link ? pager.last_link : pager.page - 1;
  return true;
}

int LargestRank(int rows, int page) {
  return rows + page * kMusicPageRows;
}

RowCells LayOutRow(int client_width, int rank_text_width, int row_top, int row_bottom) {
  const int rank_width = rank_text_width + 10;
  // Five gaps and the two icon cells: the add icon stays inside the row.
  const int shared = std::max(client_width - rank_width - 5 * kCellGap - 2 * kIconCell, 0);
  // With a client width of 400 and rank text of 14, the rank cell is 24 and 311 is shared: title
  // 217, singer 94. The add cell then ends exactly at 400.
  const int title_width = shared * 7 / 10;
  const int singer_width = shared - title_width;
  RowCells cells{};
  int left = 0;
  const auto next = [&](int width) {
    const RECT cell{left + kCellGap, row_top, left + kCellGap + width, row_bottom};
    left = cell.right;
    return cell;
  };
  cells.rank = next(rank_width);
  cells.title = next(title_width);
  cells.singer = next(singer_width);
  cells.play = next(kIconCell);
  cells.add = next(kIconCell);
  return cells;
}

MusicPanelAreas LayOutPanel(int width, int height) {
  // The maxima keep a low window from giving inverted rectangles: the list shrinks to an empty
  // band at 50 instead.
  return {.top = {0, 0, width, kBandHeight},
          .strip = {0, kBandHeight, width, 2 * kBandHeight},
          .list = {0, 2 * kBandHeight, width, std::max(height - kBandHeight, 2 * kBandHeight)},
          .radio = {0, 2 * kBandHeight, width, std::max(height, 2 * kBandHeight)},
          .bar = {0, std::max(height - kBandHeight, 0), width, height}};
}

RECT SubTabRect(const RECT& strip, int index) {
  const int top = strip.top + (ui::Height(strip) - kTabHeight) / 2;
  return ui::RectAt(strip.left + kTabLeft + index * kTabStep, top, kTabWidth, kTabHeight);
}

BarLayout LayOutBar(const RECT& bar, const PagerState& pager) {
  BarLayout layout;
  const int dy = (ui::Height(bar) - kLinkSize) / 2 + 1;
  const int top = bar.top + dy;
  layout.next = {bar.right - 16, top, bar.right - 2, top + kLinkSize};
  int right = layout.next.left - 1;
  // Runs from the last page to the first because the bar fills from the right; inserting at the
  // front keeps links[0] the first shown page.
  for (int page = pager.last_link; page >= pager.first_link; --page) {
    layout.links.insert(layout.links.begin(), RECT{right - kLinkSize, top, right, top + kLinkSize});
    right -= kLinkSize + 1;
  }
  layout.prev = {right - kLinkSize, top, right, top + kLinkSize};
  const int y = bar.top + (ui::Height(bar) - kAddPageHeight) / 2 + 1;
  layout.add_page = {5, y, 5 + kAddPageWidth, y + kAddPageHeight};
  return layout;
}

HitTarget HitPanel(POINT point, bool chart_mode, const std::array<RECT, kMusicSubTabs>& tabs,
                   const RECT& back_link, const BarLayout& bar) {
  // The strip holds either the tabs or the back link, so the mode decides which rectangles count,
  // whatever the other ones still contain.
  if (chart_mode) {
    for (int i = 0; i < kMusicSubTabs; ++i) {
      if (Inside(tabs[i], point)) return {HitKind::kSubTab, i, -1};
    }
  } else if (Inside(back_link, point)) {
    return {HitKind::kBackToCharts, -1, -1};
  }
  if (Inside(bar.add_page, point)) return {HitKind::kAddPage, -1, -1};
  if (Inside(bar.prev, point)) return {HitKind::kPrevLinks, -1, -1};
  if (Inside(bar.next, point)) return {HitKind::kNextLinks, -1, -1};
  for (size_t i = 0; i < bar.links.size(); ++i) {
    if (Inside(bar.links[i], point)) return {HitKind::kPageLink, static_cast<int>(i), -1};
  }
  return {};
}

POINT MusicTipPosition(POINT at, SIZE size, SIZE screen) {
  POINT place{at.x + kTipOffsetX, at.y + kTipOffsetY};
  // Flips to the other side of the point: at x 950 on a screen 1000 wide, a tip of 100 would end
  // at 1053, so it starts at 847.
  if (at.x + size.cx + kTipOffsetX > screen.cx) place.x = at.x - size.cx - kTipOffsetX;
  if (at.y + size.cy + kTipOffsetY > screen.cy) place.y = at.y - size.cy - kTipOffsetY;
  return place;
}

int MusicTipWidth(int widest_value, int label_width) {
  return std::clamp(widest_value + label_width + 10, kTipMinWidth, kTipMaxWidth);
}

}  // namespace ovix::marlet
