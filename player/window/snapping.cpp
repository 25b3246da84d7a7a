#include "player/window/snapping.h"

#include <algorithm>
#include <cstdlib>

namespace ovix::player {
namespace {

bool Near(LONG a, LONG b, int distance) {
  const LONG gap = std::labs(a - b);
  return gap > 0 && gap < distance;
}

// The spans meet or overlap: the distance from the lowest start to the highest end is at most the
// two lengths together.
bool SpansMeet(LONG a_start, LONG a_end, LONG b_start, LONG b_end) {
  return std::max(a_end, b_end) - std::min(a_start, b_start) <=
         (a_end - a_start) + (b_end - b_start);
}

// Snaps the left and right edges (or, through `vertical`, the top and bottom) to the edges of
// `target`.
void SnapAxis(LONG& start, LONG& end, LONG target_start, LONG target_end, bool moving, LONG size,
              int distance, bool facing) {
  if (Near(start, target_start, distance)) {
    start = target_start;
    if (moving) end = start + size;
  }
  if (Near(end, target_end, distance)) {
    end = target_end;
    if (moving) start = end - size;
  }
  if (!facing) return;
  if (Near(start, target_end, distance)) {
    start = target_end;
    if (moving) end = start + size;
  }
  if (Near(end, target_start, distance)) {
    end = target_start;
    if (moving) start = end - size;
  }
}

}  // namespace

bool AreWindowsAdjacent(const RECT& a, const RECT& b) {
  if (SpansMeet(a.top, a.bottom, b.top, b.bottom) &&
      (a.left == b.left || a.right == b.right || a.left == b.right || a.right == b.left))
    return true;
  return SpansMeet(a.left, a.right, b.left, b.right) &&
         (a.top == b.top || a.bottom == b.bottom || a.top == b.bottom || a.bottom == b.top);
}

RECT SnapRect(RECT rect, bool moving, std::span<const RECT> others,
              const std::optional<RECT>& work_area, int distance) {
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  for (const RECT& other : others) {
    if (SpansMeet(rect.top, rect.bottom, other.top, other.bottom))
      SnapAxis(rect.left, rect.right, other.left, other.right, moving, width, distance, true);
    if (SpansMeet(rect.left, rect.right, other.left, other.right))
      SnapAxis(rect.top, rect.bottom, other.top, other.bottom, moving, height, distance, true);
  }
  if (work_area) {
    SnapAxis(rect.left, rect.right, work_area->left, work_area->right, moving, width, distance,
             false);
    SnapAxis(rect.top, rect.bottom, work_area->top, work_area->bottom, moving, height, distance,
             false);
  }
  return rect;
}

std::vector<size_t> DockedGroup(size_t start, std::span<const RECT> rects,
                                const std::vector<bool>& eligible) {
  std::vector<size_t> group{start};
  // Breadth first: each member brings in whatever touches it.
  for (size_t next = 0; next < group.size(); ++next) {
    for (size_t i = 0; i < rects.size(); ++i) {
      if (i >= eligible.size() || !eligible[i]) continue;
      if (std::find(group.begin(), group.end(), i) != group.end()) continue;
      if (AreWindowsAdjacent(rects[group[next]], rects[i])) group.push_back(i);
    }
  }
  return group;
}

}  // namespace ovix::player
