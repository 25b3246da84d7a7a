/*
 * Checks how a list's selection answers clicks with and without keys, and how it moves with
 * inserted and removed rows.
 */
#include "marlet/core/widgets/list_rows.h"

#include <gtest/gtest.h>

namespace ovix::marlet {
namespace {

ListRows RowsOf(int count) {
  ListRows rows;
  for (int i = 0; i < count; ++i) rows.Append({.item = {.id = i + 1}});
  return rows;
}

TEST(ListRowsTest, ClicksSelectByTheirKeys) {
  ListRows rows = RowsOf(6);
  EXPECT_TRUE(rows.Select(2, 1, 0).added);
  EXPECT_FALSE(rows.Select(2, 1, 0).added);
  // Shift selects from the anchor, row 2, to row 4.
  EXPECT_TRUE(rows.Select(4, 1, kShiftKey).added);
  EXPECT_EQ(rows.SelectedRows(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(rows.focus_column(), -1);
  EXPECT_FALSE(rows.Select(3, 1, kControlKey).added);
  EXPECT_EQ(rows.SelectedRows(), (std::vector<int>{2, 4}));
  // This control click moves the anchor too, so the shift click that follows selects from row 0
  // and drops 2 and 4.
  EXPECT_TRUE(rows.Select(0, 1, kControlKey).added);
  EXPECT_EQ(rows.anchor(), 0);
  EXPECT_TRUE(rows.Select(1, 1, kShiftKey).added);
  EXPECT_EQ(rows.SelectedRows(), (std::vector<int>{0, 1}));
  EXPECT_FALSE(rows.Select(6, 1, 0).valid);
  rows.ClearSelection();
  EXPECT_EQ(rows.CurrentFocus(), -1);
}

TEST(ListRowsTest, TheSelectionFollowsItsRowsThroughInsertsAndRemovals) {
  ListRows rows = RowsOf(5);
  rows.Select(1, 1, 0);
  rows.Select(3, 1, kControlKey);
  rows.Insert(0, {.item = {.id = 9}});
  EXPECT_EQ(rows.SelectedRows(), (std::vector<int>{2, 4}));
  // Row 2 holds id 2, which is not selected; the selected row 4 with id 4 moves up to 3.
  rows.Remove(2);
  EXPECT_EQ(rows.SelectedRows(), (std::vector<int>{3}));
  EXPECT_EQ(rows.ItemIdAt(3), 4);
  EXPECT_EQ(rows.CurrentFocus(), 3);
  EXPECT_EQ(rows.FindItem(9), 0);
  EXPECT_EQ(rows.FindItem(2), -1);
  EXPECT_FALSE(rows.Remove(5));
}

}  // namespace
}  // namespace ovix::marlet
