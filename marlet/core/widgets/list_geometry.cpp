/*
 * Does the list's arithmetic without a window: which rows a scroll position shows, what lies under
 * a point, how far the bar scrolls and where a key takes the focus. Positions are in pixels, but
 * drawing starts at a whole row, so ListMetrics divides by row_height throughout, which must not
 * be 0.
 */
#include "marlet/core/widgets/list_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace ovix::marlet {

int ListMetrics::visible_rows() const {
  return std::max(1, client_height / row_height);
}

// With a height of 105 and rows of 20 this gives 6, and visible_rows gives 5.
int ListMetrics::visible_rows_with_partial() const {
  return std::max(1, client_height / row_height + (client_height % row_height ? 1 : 0));
}

bool ListMetrics::IsFullyVisible(int row) const {
  return row >= first_visible() && row < row_count && row < first_visible() + visible_rows();
}

HitResult HitTest(const ListMetrics& metrics, const std::vector<int>& column_widths, int x, int y) {
  HitResult result;
  result.row = y / metrics.row_height + metrics.first_visible();
  // Past the last row the column stays -1.
  if (result.row < 0 || result.row >= metrics.row_count) return result;
  int left = 0;
  for (size_t column = 0; column < column_widths.size(); ++column) {
    const int right = left + column_widths[column];
    if (x > left && x < right) {
      result.hit = true;
      result.column = static_cast<int>(column);
      return result;
    }
    left = right;
  }
  result.column = static_cast<int>(column_widths.size());
  return result;
}

std::optional<int> FirstRowShowing(const ListMetrics& metrics, int row) {
  if (row < 0 || metrics.IsFullyVisible(row)) return std::nullopt;
  const int top = (row - metrics.first_visible()) * metrics.row_height;
  const int bottom = top + metrics.row_height;
  if (top < 0) return row;
  if (bottom > metrics.client_height) {
    // Puts the row last among the whole ones: row 12 with 5 visible gives 8. If not even one row
    // fits, the row itself goes on top.
    return metrics.client_height >= metrics.row_height ? row - metrics.visible_rows() + 1 : row;
  }
  return std::nullopt;
}

ScrollRange VerticalScrollRange(const ListMetrics& metrics) {
  ScrollRange range{
      metrics.row_count * metrics.row_height + metrics.client_height % metrics.row_height,
      metrics.client_height};
  if (range.maximum <= metrics.client_height) range.maximum = 0;
  return range;
}

int FocusAfterKey(ListKey key, int focus, const ListMetrics& metrics) {
  const int last = metrics.row_count - 1;
  const int page = metrics.visible_rows();
  switch (key) {
    case ListKey::kHome:
      return 0;
    case ListKey::kEnd:
      return last;
    case ListKey::kUp:
      return std::max(focus - 1, 0);
    case ListKey::kDown:
      return std::min(focus + 1, last);
    case ListKey::kPageUp:
      // A page keeps one row of overlap: with 5 visible rows, focus 12 goes to 8, and page down
      // takes it to 16.
      return focus - page <= -1 ? 0 : focus - page + 1;
    case ListKey::kPageDown:
      return std::min(focus + page - 1, last);
  }
  return focus;
}

std::vector<int> SmoothScrollOffsets(int rows, int row_height) {
  const int distance = std::abs(rows) * row_height;
  const int steps = std::clamp(std::abs(rows), 4, 8);
  const int step = (distance - steps) / steps;
  std::vector<int> offsets;
  int offset = distance;
  // Large steps first, then single pixels. Three rows of 20 give distance 60, steps 4 and step 14,
  // so the offsets are 46, 32, 18, 4, 3, 2, 1, 0.
  while (true) {
    if (offset > steps) {
      offset -= step;
      if (offset < step) offset = steps;
    } else {
      --offset;
    }
    if (offset < 0) break;
    offsets.push_back(offset);
  }
  return offsets;
}

}  // namespace ovix::marlet
