/*
 * Keeps the playlist's rows together with the selection, anchor and focus, which are stored as row
 * indexes. Insert and Remove therefore renumber all three after changing rows_, so that they stay
 * on the same items. Select applies the click rules and tells the caller whether there is a new
 * selection to announce.
 */
#include "marlet/core/widgets/list_rows.h"

#include <algorithm>

namespace ovix::marlet {
namespace {

// Moves every index at or after `from` by `delta`; an index equal to `removed` goes.
std::set<int> Shifted(const std::set<int>& indexes, int from, int delta, int removed = -1) {
  std::set<int> result;
  for (const int index : indexes) {
    if (index == removed) continue;
    result.insert(index >= from ? index + delta : index);
  }
  return result;
}

int ShiftedIndex(int index, int from, int delta, int removed = -1) {
  // -1 means no row and must not be shifted into one.
  if (index < 0) return index;
  if (index == removed) return -1;
  return index >= from ? index + delta : index;
}

}  // namespace

int ListRows::FindItem(int32_t id) const {
  const auto found = std::find_if(rows_.begin(), rows_.end(),
                                  [id](const ListRow& row) { return row.item.id == id; });
  return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

int ListRows::Insert(int index, ListRow row) {
  // Clamped before use, and returned so that the caller learns the real position.
  index = std::clamp(index, 0, count());
  rows_.insert(rows_.begin() + index, std::move(row));
  selected_ = Shifted(selected_, index, 1);
  anchor_ = ShiftedIndex(anchor_, index, 1);
  focus_row_ = ShiftedIndex(focus_row_, index, 1);
  return index;
}

bool ListRows::Remove(int row) {
  if (!valid(row)) return false;
  rows_.erase(rows_.begin() + row);
  selected_ = Shifted(selected_, row + 1, -1, row);
  anchor_ = ShiftedIndex(anchor_, row + 1, -1, row);
  focus_row_ = ShiftedIndex(focus_row_, row + 1, -1, row);
  return true;
}

void ListRows::RemoveAll() {
  rows_.clear();
  selected_.clear();
  anchor_ = focus_row_ = focus_column_ = -1;
}

void ListRows::Swap(int a, int b) {
  if (valid(a) && valid(b)) std::swap(rows_[a], rows_[b]);
}

ListRows::SelectResult ListRows::Select(int row, int column, int keys) {
  if (!valid(row)) return {};
  // Control alone toggles one row; with Shift held as well, Shift wins and a range is selected.
  if (!(keys & kShiftKey) && (keys & kControlKey)) {
    if (selected_.erase(row)) {
      // The row just deselected still becomes anchor and focus, so a later Shift click extends
      // from it.
      anchor_ = focus_row_ = row;
      focus_column_ = FocusColumnFor(column);
      return {.valid = true};
    }
    anchor_ = row;
    selected_.insert(row);
    focus_row_ = row;
    focus_column_ = FocusColumnFor(column);
    return {.valid = true, .added = true};
  }
  // A click on the sole selected row changes nothing to announce, so `added` stays false.
  if (selected_.size() == 1 && selected_.contains(row)) {
    anchor_ = focus_row_ = row;
    focus_column_ = column;
    return {.valid = true};
  }
  selected_.clear();
  if (keys & kShiftKey) {
    if (anchor_ < 0 || anchor_ >= count()) anchor_ = row;
    // The anchor stays put between Shift clicks: from anchor 2, row 5 selects 2 to 5, and row 1
    // then selects 1 and 2.
    for (int i = std::min(anchor_, row); i <= std::max(anchor_, row); ++i) selected_.insert(i);
  } else {
    anchor_ = row;
    selected_.insert(row);
  }
  focus_row_ = row;
  // Asked after selected_ is filled, since the answer depends on the new count.
  focus_column_ = FocusColumnFor(column);
  return {.valid = true, .added = true};
}

void ListRows::ClearSelection() {
  selected_.clear();
  anchor_ = focus_row_ = focus_column_ = -1;
}

void ListRows::SelectAll() {
  for (int row = 0; row < count(); ++row) selected_.insert(row);
}

int ListRows::CurrentFocus() const {
  if (selected_.contains(focus_row_)) return focus_row_;
  // The set is ordered, so its first element is the lowest row.
  return selected_.empty() ? -1 : *selected_.begin();
}

}  // namespace ovix::marlet
