/*
 * Checks the list's geometry with plain numbers and no window: hits, scroll ranges, key moves and
 * smooth scrolling.
 */
#include "marlet/core/widgets/list_geometry.h"

#include <gtest/gtest.h>

namespace ovix::marlet {
namespace {

TEST(ListGeometryTest, HitsScrollsAndRanges) {
  const ListMetrics list{.row_height = 20, .client_height = 210, .position = 40, .row_count = 100};
  const std::vector<int> widths{30, 170};
  // y 25 plus position 40 is 65, in row 3 of 20 pixels; x 31 lies just past the edge at 30.
  const HitResult inside = HitTest(list, widths, 31, 25);
  EXPECT_TRUE(inside.hit);
  EXPECT_EQ(inside.row, 3);
  EXPECT_EQ(inside.column, 1);
  for (const int edge : {0, 30}) EXPECT_FALSE(HitTest(list, widths, edge, 25).hit);
  EXPECT_EQ(HitTest(list, widths, 250, 25).column, 2);
  const HitResult below =
      HitTest({.row_height = 20, .client_height = 210, .row_count = 3}, widths, 5, 100);
  EXPECT_FALSE(below.hit);
  EXPECT_EQ(below.row, 5);

  EXPECT_EQ(VerticalScrollRange(list).maximum, 2010);
  EXPECT_EQ(VerticalScrollRange(list).page, 210);
  EXPECT_EQ(VerticalScrollRange({.row_height = 20, .client_height = 210, .row_count = 5}).maximum,
            0);

  EXPECT_EQ(FirstRowShowing(list, 5), std::nullopt);
  EXPECT_EQ(FirstRowShowing(list, 0), 0);
  // Row 20 ends at 420, less 210 of client height leaves 210, rounded up to row 11.
  EXPECT_EQ(FirstRowShowing(list, 20), 11);
}

TEST(ListGeometryTest, KeysMoveTheFocusByPages) {
  const ListMetrics list{.row_height = 20, .client_height = 100, .row_count = 12};
  // Five rows fit, and a page moves the focus by four, as from 8 to 4; moves past either end stop
  // there.
  const struct {
    ListKey key;
    int focus, expected;
  } cases[] = {
      {ListKey::kHome, 6, 0},   {ListKey::kEnd, 0, 11},     {ListKey::kUp, 0, 0},
      {ListKey::kDown, 11, 11}, {ListKey::kDown, -1, 0},    {ListKey::kPageUp, 3, 0},
      {ListKey::kPageUp, 8, 4}, {ListKey::kPageDown, 2, 6}, {ListKey::kPageDown, 10, 11},
  };
  for (const auto& c : cases) EXPECT_EQ(FocusAfterKey(c.key, c.focus, list), c.expected);
}

TEST(ListGeometryTest, SmoothScrollingSlowsDownAtTheEnd) {
  // Three rows are 60 pixels, covered in steps of 14 down to 4, then of 1.
  EXPECT_EQ(SmoothScrollOffsets(3, 20), (std::vector<int>{46, 32, 18, 4, 3, 2, 1, 0}));
  EXPECT_EQ(SmoothScrollOffsets(-3, 20), SmoothScrollOffsets(3, 20));
  EXPECT_EQ(SmoothScrollOffsets(20, 20).size(), 16u);
}

}  // namespace
}  // namespace ovix::marlet
