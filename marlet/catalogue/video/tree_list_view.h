#pragma once

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/ui/gdi.h"
#include "common/ui/window.h"
#include "marlet/catalogue/video/movie_tip.h"
#include "marlet/catalogue/video/tree_items.h"
#include "marlet/core/search_music.h"

namespace ovix::marlet {

// Requests of a tree list to its owner window, sent; lParam is an NMTREEVIEWW whose itemNew names
// the row (hItem) and the sending CTreeListView (lParam).
inline constexpr UINT WM_PLAY_TREE_ITEM = 32878;
inline constexpr UINT WM_EXPAND_TREE_ITEM = 32879;
// Posted by a tree list to its own tree view, with the row in lParam.
inline constexpr UINT WM_SHOW_MOVIE_TIP = 32880;

// The codes of the WM_COMMAND that a tree list sends its owner: the control id in the low word,
// the code in the high word, the tree-list window in lParam. 0 when the menu was dismissed.
enum TreeCommand : WORD {
  kPlayCommand = 2025,
  kPlayAllCommand = 2026,
  kAddCommand = 2027,
  kPlayFromCommand = 2030,
};

// Whether the context menu offers `command` on a row of `kind`.
bool CommandEnabled(TreeItemKind kind, WORD command);

// The part of a movie or sub-item row under the pointer.
enum class RowPart { kNone = 0, kPlay = 1, kAdd = 2 };

// The buttons in the second column: a 14-pixel square centred in the first 20 pixels of the cell,
// then the same 20 pixels further right, both clipped to the cell.
RECT PlayButtonRect(const RECT& cell);
RECT AddButtonRect(const RECT& cell);
RowPart HitTestButtons(const RECT& cell, POINT point);
// The image of `button`: hovered 1, pressed 2 (only on the selected row), else 0.
int ButtonImage(RowPart button, RowPart hover_part, bool row_hovered, bool row_selected,
                bool button_down);
// The command that a release over a button sends, 0 for none.
WORD ButtonCommand(TreeItemKind kind, RowPart part);

// One cell of a row, and the request record of GetItemEx and SetItemEx.
struct TreeListItem {
  static constexpr UINT kText = 0x01, kImage = 0x02, kData = 0x04, kStyle = 0x08, kFormat = 0x10,
                        kColours = 0x20;
  static constexpr UINT kBold = 0x1, kItalic = 0x2, kUnderline = 0x4, kStrikeOut = 0x8;
  UINT mask = 0;
  int column = 0;
  UINT state = 0;
  UINT state_mask = 0;
  UINT format = 0;
  // Read requests point into the caller's buffer of `text_capacity` characters.
  wchar_t* text = nullptr;
  int text_capacity = 0;
  int image = 0;
  COLORREF text_colour = CLR_NONE;
  COLORREF back_colour = CLR_NONE;
  TreeItemData* data = nullptr;
};

// What a row keeps for one column; the mask tells which fields were written.
struct TreeListCell {
  UINT mask = 0;
  UINT state = 0;
  UINT format = 0;
  std::wstring text;
  int image = 0;
  COLORREF text_colour = CLR_NONE;
  COLORREF back_colour = CLR_NONE;
  TreeItemData* data = nullptr;
};

// A tree view whose rows are split into the columns of a header, painted by the list itself with
// its row bitmaps, glyphs and the play and add buttons of movie and sub-item rows. Clicks, the
// context menu and keys become requests to the owner window, which fills the rows. The list owns
// each row's cells and its TreeItemData and frees them when the row is deleted.
class CTreeListView : public ui::Window {
 public:
  static constexpr int kItemHeight = 23;
  static constexpr int kButtonColumnWidth = 50;
  // Pixels of one step of the horizontal scroll bar's arrows.
  static constexpr int kScrollLine = 10;
  static constexpr COLORREF kCellText = RGB(48, 131, 199);
  static constexpr COLORREF kSelectedText = RGB(27, 130, 198);
  static constexpr COLORREF kHoveredText = RGB(15, 78, 129);

  CTreeListView();
  ~CTreeListView() override;

  // The tree view takes `style` and `id` as well.
  bool Create(HWND parent, UINT id, DWORD style);
  HWND tree() const { return tree_.window(); }
  // The column model; hidden unless shown, then the tree begins below it.
  HWND header() const { return header_; }
  void SetOwnerWindow(HWND owner) { owner_ = owner; }
  void SetIndent(int pixels) { indent_ = pixels; }
  // Columns change through the header (HDM_INSERTITEMW, HDM_DELETEITEM), which these send; the
  // rows' cells follow. Column 0, which holds the rows' records, cannot be deleted.
  int InsertColumn(int index, const wchar_t* text);
  bool DeleteColumn(int index);
  int column_count() const;
  void SetColumnText(int column, const std::wstring& text);
  std::wstring ColumnText(int column) const;

  // Inserts a row last under `parent` (TVM_INSERTITEMW to the tree view), with `row.second` in
  // the second column. The list owns the row's data from here on.
  HTREEITEM InsertRow(HTREEITEM parent, TreeRow row);
  const TreeListCell* GetCell(HTREEITEM item, int column) const;
  bool GetItemEx(HTREEITEM item, TreeListItem& request) const;
  bool SetItemEx(HTREEITEM item, const TreeListItem& request);
  bool SetCellText(HTREEITEM item, int column, const std::wstring& text);
  TreeItemData* GetItemData(HTREEITEM item) const;
  // Asks the owner for the row's children, collapses the expanded sibling, toggles the row and
  // selects it.
  void ExpandItem(HTREEITEM item);
  void DeleteAllItems();

  CVrnMovieTip& movie_tip() { return tip_; }
  // The rows that hold cells, for a check that deleting frees them.
  size_t row_count() const { return cells_.size(); }

 protected:
  // A rest of the pointer on a movie row: the details it lacks from the movie service, then its
  // picture from the picture host, then the tip, if the pointer is still there.
  void OnItemHover(HTREEITEM item);
  void ShowMovieTip(HTREEITEM item);

 private:
  // Names a row and the movie it showed when a request went out.
  struct MovieRequest {
    HTREEITEM item;
    int movie_id;
  };
  void GetMoviePicStream(HTREEITEM item);
  void OnHttpResult(WPARAM wparam, LPARAM lparam);
  // The movie of `item` while the row still shows movie `movie_id`, else null.
  MovieInfo* MovieOf(HTREEITEM item, int movie_id) const;
  bool StartRequester();

  // A child control whose messages the list answers: the tree view's and the header's own.
  class Part : public ui::Window {
   public:
    using Handler = LRESULT (CTreeListView::*)(UINT, WPARAM, LPARAM);
    Part(CTreeListView& list, Handler handler) : list_(list), handler_(handler) {}
    using ui::Window::DefaultProc;

   private:
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
      return (list_.*handler_)(message, wparam, lparam);
    }
    CTreeListView& list_;
    Handler handler_;
  };

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnTreeMessage(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnHeaderMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void PaintHeader(HDC dc);
  void RefreshHeaderFont();
  int HeaderItemAt(POINT point) const;
  bool OnCreate(DWORD style, UINT id);
  void Layout();
  // The columns' places from the header, and the horizontal scroll bar that they ask for.
  void UpdateColumns();
  // The header follows the scrolled rows.
  void MoveHeader();
  void OnHorizontalScroll(int request);
  void OnDeleteItem(HTREEITEM item);
  // The tree view's insert, and the new row's cells from the insert record.
  HTREEITEM InsertItem(const TVINSERTSTRUCTW& insert);
  LRESULT OnColumnInserted(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnColumnDeleting(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint(HDC dc, const RECT& dirty);
  void PaintRows(HDC dc, const RECT& area);
  void PaintRow(HDC dc, HTREEITEM item, const RECT& row, int state);
  RECT ColumnRect(int column) const;
  RECT RowRect(HTREEITEM item) const;
  RowPart PartAt(HTREEITEM item, POINT point) const;
  HTREEITEM ItemAt(POINT point) const;
  HTREEITEM SelectedRow() const;
  TreeItemKind KindOf(HTREEITEM item) const;
  bool IsMovieOrSubItem(HTREEITEM item) const;
  void RepaintRow(HTREEITEM item) const;
  void Track(DWORD flags);
  void SendRequest(UINT message, HTREEITEM item);
  void SendCommand(WORD code);
  void OnMouseMove(WPARAM keys, POINT point);
  void OnLeftDown(POINT point);
  void OnLeftUp(POINT point);
  void OnDoubleClick(POINT point);
  void OnRightDown(POINT point);
  bool OnWheel(WPARAM wparam, LPARAM lparam);
  void MoveAtCursor();
  HFONT FontFor(UINT state, bool selected);

  Part tree_;
  Part header_view_;
  HWND header_ = nullptr;
  // The header's item count, kept by its insert and delete.
  int column_count_ = 0;
  bool header_tracking_ = false;
  int header_hot_ = -1;
  int header_pressed_ = -1;
  ui::UniqueBitmap header_band_;
  HWND owner_ = nullptr;
  std::unordered_map<HTREEITEM, std::vector<TreeListCell>> cells_;
  std::vector<RECT> columns_;
  int total_width_ = 0;
  // Minus the horizontal scroll position: where the rows' x 0 lies in the tree view.
  int offset_ = 0;
  int scroll_position_ = 0;
  int indent_ = 0;
  HTREEITEM hover_ = nullptr;
  RowPart hover_part_ = RowPart::kNone;
  bool button_down_ = false;
  bool double_clicked_ = false;
  ui::UniqueFont font_;
  std::map<int, ui::UniqueFont> styled_fonts_;
  ui::UniqueFont header_font_;
  ui::UniqueBitmap row_bitmaps_[3];
  ui::UniqueBitmap sub_row_bitmaps_[3];
  ui::UniqueImageList collapsed_;
  ui::UniqueImageList expanded_;
  ui::UniqueImageList play_buttons_;
  ui::UniqueImageList add_buttons_;
  CVrnMovieTip tip_;
  CSearchMusic requester_;
  bool requester_started_ = false;
  IStream* picture_stream_ = nullptr;
};

}  // namespace ovix::marlet
