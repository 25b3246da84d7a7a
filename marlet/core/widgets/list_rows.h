#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The rows of the playlist's list control and its selection, without a window: the control draws
// them and turns input into the calls below, the playlist model edits them.
namespace ovix::marlet {

struct PlaylistItemData {
  int32_t id = -1;
  bool failed = false;
  std::wstring failure_reason;
  // Empty for a catalogue item until its play URL has arrived.
  std::wstring url;
  std::wstring singer;
  std::wstring song;
  std::wstring prop;
};

struct ListRow {
  // Column 1; column 0 shows the row number.
  std::wstring text;
  PlaylistItemData item;
};

// The key bits of a mouse message that choose how a click selects.
inline constexpr int kShiftKey = 4;
inline constexpr int kControlKey = 8;

class ListRows {
 public:
  int count() const { return static_cast<int>(rows_.size()); }
  bool valid(int row) const { return row >= 0 && row < count(); }
  const ListRow& at(int row) const { return rows_.at(row); }
  ListRow& at(int row) { return rows_.at(row); }

  // -1 when no row holds it; the first from the top otherwise.
  int FindItem(int32_t id) const;
  int32_t ItemIdAt(int row) const { return valid(row) ? rows_[row].item.id : -1; }

  // An index at or past the end appends. Selected rows keep their selection as they move.
  int Insert(int index, ListRow row);
  int Append(ListRow row) { return Insert(count(), std::move(row)); }
  bool Remove(int row);
  void RemoveAll();
  // Selection stays with the row positions, as the user sees them.
  void Swap(int a, int b);

  // Selection. `Select` answers whether rows were added, which the control reports.
  struct SelectResult {
    bool valid = false;
    bool added = false;
  };
  SelectResult Select(int row, int column, int keys);
  void ClearSelection();
  void SelectAll();
  bool IsSelected(int row) const { return selected_.contains(row); }
  std::vector<int> SelectedRows() const { return {selected_.begin(), selected_.end()}; }
  int selected_count() const { return static_cast<int>(selected_.size()); }
  // The focus row when it is selected, else the lowest selected row, else -1.
  int CurrentFocus() const;
  int focus_row() const { return focus_row_; }
  int focus_column() const { return focus_column_; }
  void set_focus_row(int row) { focus_row_ = row; }
  int anchor() const { return anchor_; }
  void set_anchor(int row) { anchor_ = row; }

  int32_t playing_id() const { return playing_id_; }
  void set_playing_id(int32_t id) { playing_id_ = id; }

 private:
  // The column of a selection step: kept only while fewer than two rows are selected.
  int FocusColumnFor(int column) const { return selected_.size() < 2 ? column : -1; }

  std::vector<ListRow> rows_;
  std::set<int> selected_;
  int anchor_ = -1;
  int focus_row_ = -1;
  int focus_column_ = -1;
  int32_t playing_id_ = -1;
};

}  // namespace ovix::marlet
