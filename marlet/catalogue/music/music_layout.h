#pragma once

#include <windows.h>

#include <array>
#include <string_view>
#include <vector>

// The music panel's rules without a window: paging, the hit targets, where rows, tabs, pager and
// tip go.
namespace ovix::marlet {

inline constexpr int kMusicPageRows = 20;
inline constexpr int kMaxPageLinks = 5;
inline constexpr int kMusicSubTabs = 4;
inline constexpr int kRadioSubTab = 3;
inline constexpr int kMtvSubTab = 2;

// The chart that a sub-tab shows; the radio tab counts the MTV chart, as it has none of its own.
int ChartOfSubTab(int sub_tab);

// The current page and the window of page links shown, all 0-based.
struct PagerState {
  int page = 0;
  int pages = 0;
  int first_link = 0;
  int last_link = 0;

  bool operator==(const PagerState&) const = default;
};

// Page 0 of `rows` rows, with the first links shown.
PagerState CountPages(int rows);
// Each answers whether the current page changed, so the page must be reloaded.
bool SelectPageLink(PagerState& pager, int link);
bool NextLinks(PagerState& pager);
bool PrevLinks(PagerState& pager);

// What the pointer is over. Every member is -1 for nothing.
enum class HitKind : int {
  kNone = -1,
  kRow = 0,
  kSubTab = 1,
  kAddPage = 2,
  kPageLink = 3,
  kPrevLinks = 4,
  kNextLinks = 5,
  kBackToCharts = 6,
};
struct HitTarget {
  HitKind kind = HitKind::kNone;
  int index = -1;
  int part = -1;

  bool operator==(const HitTarget&) const = default;
};

// The parts of a row, the indexes of its hit rectangles.
enum MusicRowPart : int {
  kPartRank,
  kPartTitle,
  kPartSinger,
  kPartAdd,
  kPartMtv,
  kPartPlay,
  kRowParts,
};
inline constexpr RECT kNoPart{-1, -1, 0, 0};
inline bool IsIconPart(int part) {
  return part == kPartAdd || part == kPartMtv || part == kPartPlay;
}

// The cells of a row, relative to its left edge and each 5 pixels after the one before.
struct RowCells {
  RECT rank, title, singer, play, add;
};
// The rank cell is as wide as the page's largest rank written "%02d" (`rank_text_width`) plus 10;
// the title takes 7/10 of what the texts share.
RowCells LayOutRow(int client_width, int rank_text_width, int row_top, int row_bottom);
// The page's largest rank as the rank column is sized for: "%02d" of rows + page × 20.
int LargestRank(int rows, int page);

// The panel's bands for a client area.
struct MusicPanelAreas {
  RECT top, strip, list, radio, bar;
};
MusicPanelAreas LayOutPanel(int width, int height);
RECT SubTabRect(const RECT& strip, int index);

// Where the pager's pieces go in the bar, right to left.
struct BarLayout {
  RECT next;
  // The shown links from the first to the last.
  std::vector<RECT> links;
  RECT prev;
  RECT add_page;
};
BarLayout LayOutBar(const RECT& bar, const PagerState& pager);

// The first target under `point` of the strip and the bar.
HitTarget HitPanel(POINT point, bool chart_mode, const std::array<RECT, kMusicSubTabs>& tabs,
                   const RECT& back_link, const BarLayout& bar);

// The music tip's place for the point `at` on a screen of `screen`: below and right of it, or
// above and left where the screen ends.
POINT MusicTipPosition(POINT at, SIZE size, SIZE screen);
// A five-line tip: wide enough for the widest value after a label, between 100 and 400.
int MusicTipWidth(int widest_value, int label_width);

}  // namespace ovix::marlet
