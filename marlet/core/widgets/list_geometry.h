#pragma once

#include <optional>
#include <vector>

// Where the playlist's list control puts its rows, and how its keys and scrolling move them. The
// list has no header, no horizontal scrolling and rows of one height.
namespace ovix::marlet {

struct ListMetrics {
  int row_height = 1;
  int client_height = 0;
  // Vertical scroll position in pixels; rows are drawn from the first visible one down.
  int position = 0;
  int row_count = 0;

  int first_visible() const { return position / row_height; }
  // At least 1 either way.
  int visible_rows() const;
  int visible_rows_with_partial() const;
  bool IsFullyVisible(int row) const;
};

struct HitResult {
  bool hit = false;
  // Written even on a miss: the row from y, which may lie past the last row.
  int row = -1;
  // The column count when x lies in no column.
  int column = -1;
};

// A point on a column's left edge belongs to no column.
HitResult HitTest(const ListMetrics& metrics, const std::vector<int>& column_widths, int x, int y);

// The first visible row that brings `row` fully into view, or nothing when it is already.
std::optional<int> FirstRowShowing(const ListMetrics& metrics, int row);

struct ScrollRange {
  int maximum = 0;
  int page = 0;
};
// A maximum of 0 hides the bar.
ScrollRange VerticalScrollRange(const ListMetrics& metrics);

enum class ListKey { kHome, kEnd, kUp, kDown, kPageUp, kPageDown };
// The focus row after a navigation key, from the current focus row (-1 for none).
int FocusAfterKey(ListKey key, int focus, const ListMetrics& metrics);

// The offsets of a smooth scroll over `rows` rows, from the first copy to the last.
std::vector<int> SmoothScrollOffsets(int rows, int row_height);

// The width of column 0, which shows the row numbers, from the width of the widest number.
constexpr int kNumberColumnPadding = 25;

}  // namespace ovix::marlet
