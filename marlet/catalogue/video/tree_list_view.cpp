#include "marlet/catalogue/video/tree_list_view.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "common/base/module.h"
#include "common/base/services.h"
#include "common/com/ptr.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "common/ui/paint.h"
#include "marlet/catalogue/res/resource_ids.h"
#include "marlet/catalogue/video/movie_picture.h"
#include "marlet/core/log.h"
#include "marlet/core/net_session.h"
#include "marlet/core/res/resource_ids.h"
#include "marlet/core/widgets/skin_menu.h"

namespace ovix::marlet {
namespace {

constexpr int kButtonSize = 14;
constexpr int kButtonSlot = 20;
constexpr int kGlyphWidth = 10;
constexpr int kGlyphTop = 7;
constexpr int kSliceWidth = 3;
constexpr DWORD kHoverTime = 500;
constexpr COLORREF kMagenta = RGB(255, 0, 255);
// A window style bit of the list that hides the expand glyphs; the program never sets it.
constexpr DWORD kNoGlyphs = 0x1;

enum RowState { kRowNormal = 0, kRowHovered = 1, kRowSelected = 2 };

RECT Intersect(const RECT& a, const RECT& b) {
  RECT result{};
  IntersectRect(&result, &a, &b);
  return result;
}

// The picture's left and right 3 columns at the row's ends, its fourth stretched between.
void DrawSlices(HDC dc, HBITMAP bitmap, const RECT& row) {
  if (!bitmap) return;
  const SIZE size = ui::BitmapSize(bitmap);
  const ui::BitmapDc source(bitmap);
  const int height = ui::Height(row);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, row.left, row.top, kSliceWidth, height, source, 0, 0, kSliceWidth, size.cy,
             SRCCOPY);
  StretchBlt(dc, row.left + kSliceWidth, row.top, std::max(0, ui::Width(row) - 2 * kSliceWidth),
             height, source, kSliceWidth, 0, 1, size.cy, SRCCOPY);
  StretchBlt(dc, row.right - kSliceWidth, row.top, kSliceWidth, height, source,
             size.cx - kSliceWidth, 0, kSliceWidth, size.cy, SRCCOPY);
}

// Draws an image of a list clipped to `clip`.
void DrawClipped(HDC dc, HIMAGELIST images, int index, POINT at, const RECT& clip) {
  if (!images || IsRectEmpty(&clip)) return;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  ImageList_Draw(images, index, dc, at.x, at.y, ILD_TRANSPARENT);
  RestoreDC(dc, saved);
}

}  // namespace

bool CommandEnabled(TreeItemKind kind, WORD command) {
  switch (command) {
    case kPlayCommand:
      return kind == TreeItemKind::kSubItem;
    case kPlayAllCommand:
      return kind == TreeItemKind::kMovie;
    case kAddCommand:
      return kind == TreeItemKind::kMovie || kind == TreeItemKind::kSubItem;
    default:
      return false;
  }
}

RECT PlayButtonRect(const RECT& cell) {
  const int left = cell.left + (kButtonSlot - kButtonSize) / 2;
  const int top = cell.top + (ui::Height(cell) - kButtonSize) / 2;
  return ui::RectAt(left, top, kButtonSize, kButtonSize);
}

RECT AddButtonRect(const RECT& cell) {
  RECT rect = PlayButtonRect(cell);
  OffsetRect(&rect, kButtonSlot, 0);
  return rect;
}

RowPart HitTestButtons(const RECT& cell, POINT point) {
  if (!ui::Contains(cell, point)) return RowPart::kNone;
  if (ui::Contains(Intersect(PlayButtonRect(cell), cell), point)) return RowPart::kPlay;
  if (ui::Contains(Intersect(AddButtonRect(cell), cell), point)) return RowPart::kAdd;
  return RowPart::kNone;
}

int ButtonImage(RowPart button, RowPart hover_part, bool row_hovered, bool row_selected,
                bool button_down) {
  if (hover_part != button) return 0;
  if (button_down && row_selected) return 2;
  return row_hovered ? 1 : 0;
}

WORD ButtonCommand(TreeItemKind kind, RowPart part) {
  if (kind != TreeItemKind::kMovie && kind != TreeItemKind::kSubItem) return 0;
  switch (part) {
    case RowPart::kAdd:
      return kAddCommand;
    case RowPart::kPlay:
      return kind == TreeItemKind::kSubItem ? kPlayFromCommand : kPlayAllCommand;
    default:
      return 0;
  }
}

CTreeListView::CTreeListView()
    : tree_(*this, &CTreeListView::OnTreeMessage),
      header_view_(*this, &CTreeListView::OnHeaderMessage) {
  // A request that a newer one replaced never comes back; its record goes here.
  requester_.SetDroppedHandler([](int kind, LPARAM cookie) {
    if (kind == kKindStream || kind == kKindMovieInfo) {
      std::unique_ptr<MovieRequest>(reinterpret_cast<MovieRequest*>(cookie));
    }
  });
}

CTreeListView::~CTreeListView() {
  Destroy();
  for (auto& [item, cells] : cells_) {
    if (!cells.empty()) delete cells[0].data;
  }
  com::Ptr<IStream>::Adopt(std::exchange(picture_stream_, nullptr));
}

bool CTreeListView::Create(HWND parent, UINT id, DWORD style) {
  return ui::Window::Create({.name = L"WTL_TreeListView", .background = COLOR_WINDOW},
                            {.parent = parent, .style = style, .id = id}) &&
         OnCreate(style, id);
}

bool CTreeListView::OnCreate(DWORD style, UINT id) {
  const HMODULE module = base::ThisModule();
  const int rows[] = {IDB_TREE_ROW, IDB_TREE_ROW_HOVER, IDB_TREE_ROW_SELECTED};
  const int sub_rows[] = {IDB_EPISODE_ROW_HOVER, IDB_EPISODE_ROW_HOVER, IDB_EPISODE_ROW_SELECTED};
  for (int state = 0; state < 3; ++state) {
    row_bitmaps_[state] = ui::LoadBitmapResource(rows[state]);
    sub_row_bitmaps_[state] = ui::LoadBitmapResource(sub_rows[state]);
  }
  collapsed_ = ui::LoadImageStrip(IDB_TREE_COLLAPSED, kGlyphWidth, CLR_DEFAULT);
  expanded_ = ui::LoadImageStrip(IDB_TREE_EXPANDED, kGlyphWidth, CLR_DEFAULT);
  play_buttons_ = ui::LoadImageStrip(IDB_ROW_PLAY, kButtonSize, kMagenta);
  add_buttons_ = ui::LoadImageStrip(IDB_ROW_ADD, kButtonSize, kMagenta);

  const DWORD tree_style =
      (style & ~(TVS_HASBUTTONS | TVS_HASLINES | WS_VISIBLE)) | WS_CHILD | TVS_NOHSCROLL;
  const HWND tree =
      CreateWindowExW(0, WC_TREEVIEWW, L"", tree_style, 0, 0, 0, 0, window(),
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), module, nullptr);
  if (!tree || !tree_.Subclass(tree)) return false;
  TreeView_SetItemHeight(tree, kItemHeight);
  font_ = ui::MakeFont(ui::MessageFont());
  SendMessageW(tree, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  header_ = CreateWindowExW(0, WC_HEADERW, L"", WS_CHILD | HDS_BUTTONS, 0, 0, 0, 0, window(),
                            nullptr, module, nullptr);
  if (!header_ || !header_view_.Subclass(header_) || !tip_.Create(window())) return false;
  header_band_ = ui::LoadBitmapResource(IDB_BAND);
  requester_.SetOwnerWindow(window());
  RefreshHeaderFont();
  Layout();
  TreeView_SetBkColor(tree, RGB(255, 255, 255));
  ShowWindow(tree, SW_SHOW);
  return true;
}

int CTreeListView::InsertColumn(int index, const wchar_t* text) {
  HDITEMW item{.mask = HDI_TEXT | HDI_WIDTH, .cxy = 0, .pszText = const_cast<wchar_t*>(text)};
  // The header's own handling keeps the rows' cells in step.
  const int inserted = static_cast<int>(
      SendMessageW(header_, HDM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item)));
  if (inserted < 0) return inserted;
  const RECT client = ui::ClientRect(window());
  SendMessageW(window(), WM_SIZE, 0, MAKELPARAM(ui::Width(client), ui::Height(client)));
  return inserted;
}

bool CTreeListView::DeleteColumn(int index) {
  const bool deleted = Header_DeleteItem(header_, index) != FALSE;
  if (deleted) InvalidateRect(tree(), nullptr, FALSE);
  return deleted;
}

LRESULT CTreeListView::OnColumnInserted(UINT message, WPARAM wparam, LPARAM lparam) {
  const LRESULT result = header_view_.DefaultProc(message, wparam, lparam);
  if (result < 0) return result;
  const auto inserted = static_cast<size_t>(result);
  for (auto& [row, cells] : cells_) {
    cells.insert(cells.begin() + std::min(inserted, cells.size()), TreeListCell{});
  }
  column_count_ = static_cast<int>(header_view_.DefaultProc(HDM_GETITEMCOUNT, 0, 0));
  UpdateColumns();
  return result;
}

LRESULT CTreeListView::OnColumnDeleting(UINT message, WPARAM wparam, LPARAM lparam) {
  const auto index = static_cast<int>(wparam);
  // Column 0 holds the rows' records, which the tree items still point to.
  if (index <= 0 || index >= column_count_) return FALSE;
  for (auto& [row, cells] : cells_) {
    if (static_cast<size_t>(index) < cells.size()) cells.erase(cells.begin() + index);
  }
  const LRESULT result = header_view_.DefaultProc(message, wparam, lparam);
  column_count_ = static_cast<int>(header_view_.DefaultProc(HDM_GETITEMCOUNT, 0, 0));
  UpdateColumns();
  return result;
}

void CTreeListView::SetColumnText(int column, const std::wstring& text) {
  std::wstring copy = text;
  HDITEMW item{.mask = HDI_TEXT, .pszText = copy.data()};
  Header_SetItem(header_, column, &item);
  InvalidateRect(header_, nullptr, FALSE);
}

std::wstring CTreeListView::ColumnText(int column) const {
  wchar_t text[260] = {};
  HDITEMW item{.mask = HDI_TEXT, .pszText = text, .cchTextMax = 260};
  Header_GetItem(header_, column, &item);
  return text;
}

int CTreeListView::column_count() const {
  return column_count_;
}

HTREEITEM CTreeListView::InsertRow(HTREEITEM parent, TreeRow row) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = row.text.data();
  insert.item.cChildren = row.data->can_expand() ? 1 : 0;
  insert.item.lParam = reinterpret_cast<LPARAM>(row.data.get());
  // Straight to the tree view: every message through a subclassed window costs, and a large
  // channel inserts thousands of rows.
  const HTREEITEM item = InsertItem(insert);
  if (!item) return nullptr;
  (void)row.data.release();
  if (!row.second.empty()) {
    std::vector<TreeListCell>& cells = cells_[item];
    if (cells.size() > 1) {
      cells[1].text = std::move(row.second);
      cells[1].mask |= TreeListItem::kText;
    }
  }
  return item;
}

HTREEITEM CTreeListView::InsertItem(const TVINSERTSTRUCTW& insert) {
  const auto item = reinterpret_cast<HTREEITEM>(
      tree_.DefaultProc(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!item) return nullptr;
  std::vector<TreeListCell> cells(std::max(1, column_count_),
                                  TreeListCell{.text_colour = kCellText});
  TreeListCell& first = cells[0];
  first.mask = TreeListItem::kStyle;
  if (insert.item.mask & TVIF_TEXT && insert.item.pszText &&
      insert.item.pszText != LPSTR_TEXTCALLBACKW) {
    first.text = insert.item.pszText;
    first.mask |= TreeListItem::kText;
  }
  if (insert.item.mask & TVIF_IMAGE) {
    first.image = insert.item.iImage;
    first.mask |= TreeListItem::kImage;
  }
  if (insert.item.mask & TVIF_PARAM) {
    first.data = reinterpret_cast<TreeItemData*>(insert.item.lParam);
    first.mask |= TreeListItem::kData;
  }
  cells_[item] = std::move(cells);
  return item;
}

const TreeListCell* CTreeListView::GetCell(HTREEITEM item, int column) const {
  if (column < 0 || column >= column_count()) return nullptr;
  const auto found = cells_.find(item);
  if (found == cells_.end() || static_cast<size_t>(column) >= found->second.size()) return nullptr;
  return &found->second[column];
}

bool CTreeListView::GetItemEx(HTREEITEM item, TreeListItem& request) const {
  const TreeListCell* cell = GetCell(item, request.column);
  if (!cell) return false;
  if (request.mask & TreeListItem::kText && request.text && request.text_capacity > 0) {
    const size_t count = std::min<size_t>(cell->text.size(), request.text_capacity - 1);
    std::copy_n(cell->text.data(), count, request.text);
    request.text[count] = L'\0';
  }
  if (request.mask & TreeListItem::kImage) request.image = cell->image;
  if (request.mask & TreeListItem::kFormat) request.format = cell->format;
  if (request.mask & TreeListItem::kStyle) {
    request.state = (request.state & ~request.state_mask) | (cell->state & request.state_mask);
  }
  if (request.mask & TreeListItem::kColours) {
    request.text_colour = cell->text_colour;
    request.back_colour = cell->back_colour;
  }
  if (request.mask & TreeListItem::kData) request.data = cell->data;
  return true;
}

bool CTreeListView::SetItemEx(HTREEITEM item, const TreeListItem& request) {
  if (!GetCell(item, request.column)) return false;
  TreeListCell& cell = cells_[item][request.column];
  if (request.mask & TreeListItem::kText) cell.text = request.text ? request.text : L"";
  if (request.mask & TreeListItem::kImage) cell.image = request.image;
  if (request.mask & TreeListItem::kData) cell.data = request.data;
  if (request.mask & TreeListItem::kFormat) cell.format = request.format;
  if (request.mask & TreeListItem::kStyle) {
    cell.state = (cell.state & ~request.state_mask) | (request.state & request.state_mask);
  }
  if (request.mask & TreeListItem::kColours) {
    cell.text_colour = request.text_colour;
    cell.back_colour = request.back_colour;
  }
  cell.mask |= request.mask;
  return true;
}

bool CTreeListView::SetCellText(HTREEITEM item, int column, const std::wstring& text) {
  std::wstring copy = text;
  return SetItemEx(item, {.mask = TreeListItem::kText, .column = column, .text = copy.data()});
}

TreeItemData* CTreeListView::GetItemData(HTREEITEM item) const {
  const TreeListCell* cell = GetCell(item, 0);
  return cell ? cell->data : nullptr;
}

TreeItemKind CTreeListView::KindOf(HTREEITEM item) const {
  const TreeItemData* data = item ? GetItemData(item) : nullptr;
  // Rows without data take no part in what movie rows do.
  return data ? data->kind : TreeItemKind::kChannel;
}

bool CTreeListView::IsMovieOrSubItem(HTREEITEM item) const {
  const TreeItemKind kind = KindOf(item);
  return kind == TreeItemKind::kMovie || kind == TreeItemKind::kSubItem;
}

void CTreeListView::SendRequest(UINT message, HTREEITEM item) {
  if (!owner_) return;
  NMTREEVIEWW request{};
  request.hdr.code = message;
  request.itemNew.hItem = item;
  request.itemNew.lParam = reinterpret_cast<LPARAM>(this);
  SendMessageW(owner_, message, 0, reinterpret_cast<LPARAM>(&request));
}

void CTreeListView::SendCommand(WORD code) {
  if (!owner_) return;
  const auto id = static_cast<WORD>(GetDlgCtrlID(window()));
  SendMessageW(owner_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(window()));
}

void CTreeListView::ExpandItem(HTREEITEM item) {
  const HWND view = tree();
  HTREEITEM expanded = nullptr;
  const HTREEITEM parent = item ? TreeView_GetParent(view, item) : nullptr;
  for (HTREEITEM sibling = parent ? TreeView_GetChild(view, parent) : TreeView_GetRoot(view);
       sibling; sibling = TreeView_GetNextSibling(view, sibling)) {
    if (TreeView_GetItemState(view, sibling, TVIS_EXPANDED) & TVIS_EXPANDED) {
      expanded = sibling;
      break;
    }
  }
  SendRequest(WM_EXPAND_TREE_ITEM, item);
  SendMessageW(view, WM_SETREDRAW, FALSE, 0);
  if (expanded && expanded != item) TreeView_Expand(view, expanded, TVE_COLLAPSE);
  if (item && TreeView_GetChild(view, item)) TreeView_Expand(view, item, TVE_TOGGLE);
  if (item && item != TreeView_GetSelection(view)) TreeView_SelectItem(view, item);
  SendMessageW(view, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(view, nullptr, FALSE);
}

void CTreeListView::DeleteAllItems() {
  hover_ = nullptr;
  TreeView_DeleteAllItems(tree());
}

void CTreeListView::OnDeleteItem(HTREEITEM item) {
  const auto found = cells_.find(item);
  if (found == cells_.end()) return;
  // Column 0's data is the row's record; kinds 3 and 4 own their copies through it.
  if (!found->second.empty()) delete found->second[0].data;
  cells_.erase(found);
  if (item == hover_) hover_ = nullptr;
}

void CTreeListView::Layout() {
  scroll_position_ =
      GetWindowLongW(window(), GWL_STYLE) & WS_HSCROLL ? GetScrollPos(window(), SB_HORZ) : 0;
  offset_ = -scroll_position_;
  const RECT client = ui::ClientRect(window());
  if (IsWindowVisible(header_)) {
    SetWindowPos(header_, nullptr, 0, 0, ui::Width(client), 25, SWP_NOACTIVATE | SWP_NOZORDER);
    SetWindowPos(tree(), nullptr, 0, 25, ui::Width(client), ui::Height(client) - 25,
                 SWP_NOACTIVATE | SWP_NOZORDER);
  } else {
    SetWindowPos(tree(), nullptr, 0, 0, ui::Width(client), ui::Height(client),
                 SWP_NOACTIVATE | SWP_NOZORDER);
  }
  UpdateColumns();
  InvalidateRect(header_, nullptr, FALSE);
  InvalidateRect(tree(), nullptr, FALSE);
}

void CTreeListView::UpdateColumns() {
  columns_.clear();
  total_width_ = 0;
  for (int column = 0; column < column_count(); ++column) {
    HDITEMW item{.mask = HDI_WIDTH};
    Header_GetItem(header_, column, &item);
    columns_.push_back({total_width_, 0, total_width_ + item.cxy, kItemHeight});
    total_width_ += item.cxy;
  }
  const HWND self = window();
  const LONG style = GetWindowLongW(self, GWL_STYLE);
  const int room =
      ui::Width(ui::ClientRect(self)) + (style & WS_VSCROLL ? GetSystemMetrics(SM_CXHTHUMB) : 0);
  // Showing or hiding the bar resizes the window, which lays it out again at once.
  if (total_width_ == 0 || total_width_ < room) {
    if (style & WS_HSCROLL) {
      SCROLLINFO start{.cbSize = sizeof(start), .fMask = SIF_POS, .nPos = 0};
      SetScrollInfo(self, SB_HORZ, &start, FALSE);
      ShowScrollBar(self, SB_HORZ, FALSE);
    }
    const bool moved = offset_ != 0;
    scroll_position_ = offset_ = 0;
    if (moved) MoveHeader();
    InvalidateRect(tree(), nullptr, FALSE);
    return;
  }
  if (!(style & WS_HSCROLL)) ShowScrollBar(self, SB_HORZ, TRUE);
  SCROLLINFO range{.cbSize = sizeof(range),
                   .fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL,
                   .nMin = 0,
                   .nMax = total_width_ - 1,
                   .nPage = static_cast<UINT>(ui::Width(ui::ClientRect(self)))};
  SetScrollInfo(self, SB_HORZ, &range, TRUE);
  scroll_position_ = GetScrollPos(self, SB_HORZ);
  offset_ = -scroll_position_;
  if (scroll_position_ != 0) MoveHeader();
}

void CTreeListView::MoveHeader() {
  const int width =
      -offset_ + GetSystemMetrics(SM_CXVSCROLL) + ui::Width(ui::WindowRect(tree())) + 1;
  SetWindowPos(header_, nullptr, offset_, 0, width, ui::Height(ui::WindowRect(header_)),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTreeListView::OnHorizontalScroll(int request) {
  const HWND self = window();
  SCROLLINFO info{.cbSize = sizeof(info), .fMask = SIF_ALL};
  if (!GetScrollInfo(self, SB_HORZ, &info)) return;
  const int page = static_cast<int>(info.nPage);
  const int last = std::max(0, info.nMax - std::max(page, 1) + 1);
  int position = info.nPos;
  switch (request) {
    case SB_LINELEFT:
      position -= kScrollLine;
      break;
    case SB_LINERIGHT:
      position += kScrollLine;
      break;
    case SB_PAGELEFT:
      position -= page;
      break;
    case SB_PAGERIGHT:
      position += page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      position = info.nTrackPos;
      break;
    case SB_LEFT:
      position = 0;
      break;
    case SB_RIGHT:
      position = last;
      break;
    default:
      return;
  }
  position = std::clamp(position, 0, last);
  SCROLLINFO moved{.cbSize = sizeof(moved), .fMask = SIF_POS, .nPos = position};
  SetScrollInfo(self, SB_HORZ, &moved, TRUE);
  if (position == scroll_position_) return;
  scroll_position_ = position;
  offset_ = -position;
  MoveHeader();
  UpdateColumns();
  InvalidateRect(header_, nullptr, FALSE);
  InvalidateRect(tree(), nullptr, FALSE);
}

RECT CTreeListView::ColumnRect(int column) const {
  return column >= 0 && static_cast<size_t>(column) < columns_.size() ? columns_[column] : RECT{};
}

RECT CTreeListView::RowRect(HTREEITEM item) const {
  RECT row{};
  if (!TreeView_GetItemRect(tree(), item, &row, FALSE)) return {};
  row.right = std::max<LONG>(row.right, total_width_);
  return row;
}

RowPart CTreeListView::PartAt(HTREEITEM item, POINT point) const {
  if (!item || !IsMovieOrSubItem(item)) return RowPart::kNone;
  const RECT row = RowRect(item);
  const RECT column = ColumnRect(1);
  return HitTestButtons({column.left + offset_, row.top, column.right + offset_, row.bottom},
                        point);
}

HTREEITEM CTreeListView::ItemAt(POINT point) const {
  TVHITTESTINFO hit{.pt = point};
  const HTREEITEM item = TreeView_HitTest(tree(), &hit);
  if (!item) return nullptr;
  // Every pixel of a row's width belongs to it.
  const RECT row = RowRect(item);
  return point.y >= row.top && point.y < row.bottom ? item : nullptr;
}

HTREEITEM CTreeListView::SelectedRow() const {
  const HWND view = tree();
  if (const HTREEITEM drop = TreeView_GetDropHilight(view)) return drop;
  if (GetFocus() == view || (GetWindowLongW(view, GWL_STYLE) & TVS_SHOWSELALWAYS)) {
    return TreeView_GetSelection(view);
  }
  return nullptr;
}

void CTreeListView::RepaintRow(HTREEITEM item) const {
  if (!item) return;
  RECT row = RowRect(item);
  row.left = 0;
  InvalidateRect(tree(), &row, FALSE);
}

void CTreeListView::Track(DWORD flags) {
  TRACKMOUSEEVENT track{
      .cbSize = sizeof(track), .dwFlags = flags, .hwndTrack = tree(), .dwHoverTime = kHoverTime};
  TrackMouseEvent(&track);
}

HFONT CTreeListView::FontFor(UINT state, bool selected) {
  const int key = static_cast<int>(state & 0xF) | (selected ? 0x10 : 0);
  if (key == 0) return font_.get();
  ui::UniqueFont& font = styled_fonts_[key];
  if (!font) {
    LOGFONTW description = ui::MessageFont();
    if (state & TreeListItem::kBold) description.lfWeight += 300;
    if (selected) description.lfWeight = FW_BOLD;
    description.lfItalic = (state & TreeListItem::kItalic) ? TRUE : FALSE;
    description.lfUnderline = (state & TreeListItem::kUnderline) ? TRUE : FALSE;
    description.lfStrikeOut = (state & TreeListItem::kStrikeOut) ? TRUE : FALSE;
    font = ui::MakeFont(description);
  }
  return font.get();
}

void CTreeListView::Paint(HDC dc, const RECT& dirty) {
  // The rows are drawn where they lie before scrolling, and the view shows them moved by the
  // offset.
  const int saved = SaveDC(dc);
  POINT origin{};
  GetViewportOrgEx(dc, &origin);
  SetViewportOrgEx(dc, origin.x + offset_, origin.y, nullptr);
  RECT area = dirty;
  InflateRect(&area, -offset_, 0);
  PaintRows(dc, area);
  RestoreDC(dc, saved);
}

void CTreeListView::PaintRows(HDC dc, const RECT& area) {
  ui::FillSolid(dc, area, RGB(255, 255, 255));
  const HWND view = tree();
  const HTREEITEM selected = SelectedRow();
  for (HTREEITEM item = TreeView_GetFirstVisible(view); item;
       item = TreeView_GetNextVisible(view, item)) {
    const RECT row = RowRect(item);
    if (row.top >= area.bottom) break;
    if (row.bottom <= area.top) continue;
    const int state = item == selected ? kRowSelected : item == hover_ ? kRowHovered : kRowNormal;
    PaintRow(dc, item, row, state);
  }
}

void CTreeListView::PaintRow(HDC dc, HTREEITEM item, const RECT& row, int state) {
  const HWND view = tree();
  const TreeItemKind kind = KindOf(item);
  const RECT inset{row.left, row.top + 1, row.right, row.bottom - 1};
  if (kind == TreeItemKind::kSubItem) {
    if (state != kRowNormal) ui::StretchBitmap(dc, sub_row_bitmaps_[state].get(), inset);
  } else {
    DrawSlices(dc, row_bitmaps_[state].get(), inset);
  }
  const auto found = cells_.find(item);
  if (found == cells_.end()) return;
  int level = 0;
  for (HTREEITEM parent = TreeView_GetParent(view, item); parent;
       parent = TreeView_GetParent(view, parent)) {
    ++level;
  }
  const bool has_children = TreeView_GetChild(view, item) != nullptr;
  const bool expanded = (TreeView_GetItemState(view, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  SetBkMode(dc, TRANSPARENT);
  const std::vector<TreeListCell>& cells = found->second;
  for (size_t column = 0; column < cells.size() && column < columns_.size(); ++column) {
    const TreeListCell& cell = cells[column];
    RECT rect{columns_[column].left, row.top, columns_[column].right, row.bottom};
    if (column == 0) rect.left = row.left + level * indent_;
    if (column == 0 && (has_children || kind != TreeItemKind::kSubItem) &&
        !(GetWindowLongW(window(), GWL_STYLE) & kNoGlyphs)) {
      rect.left += 3;
      DrawClipped(dc, expanded ? expanded_.get() : collapsed_.get(), state + 1,
                  {rect.left, row.top + kGlyphTop}, rect);
      rect.left += kGlyphWidth;
    }
    if (cell.mask & TreeListItem::kImage) {
      const HIMAGELIST images = TreeView_GetImageList(view, TVSIL_NORMAL);
      int width = 0, height = 0;
      if (images && ImageList_GetIconSize(images, &width, &height)) {
        DrawClipped(dc, images, cell.image, {rect.left, rect.top + (ui::Height(rect) - height) / 2},
                    rect);
        rect.left += width;
      }
    }
    if (column == 1 && IsMovieOrSubItem(item)) {
      const bool hovered = item == hover_;
      const bool selected = state == kRowSelected;
      const RECT play = PlayButtonRect(rect);
      const RECT add = AddButtonRect(rect);
      DrawClipped(dc, play_buttons_.get(),
                  ButtonImage(RowPart::kPlay, hovered ? hover_part_ : RowPart::kNone, hovered,
                              selected, button_down_),
                  {play.left, play.top}, Intersect(play, rect));
      DrawClipped(dc, add_buttons_.get(),
                  ButtonImage(RowPart::kAdd, hovered ? hover_part_ : RowPart::kNone, hovered,
                              selected, button_down_),
                  {add.left, add.top}, Intersect(add, rect));
      continue;
    }
    if (column == 1 || !(cell.mask & TreeListItem::kText)) continue;
    rect.left += 2;
    const COLORREF colour = state == kRowSelected          ? kSelectedText
                            : state == kRowHovered         ? kHoveredText
                            : cell.text_colour == CLR_NONE ? kCellText
                                                           : cell.text_colour;
    const UINT style = cell.mask & TreeListItem::kStyle ? cell.state : 0;
    const ui::ScopedSelect font(dc, FontFor(style, state == kRowSelected));
    ui::DrawPlainText(dc, cell.text, rect, colour,
                      DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_VCENTER |
                          (cell.mask & TreeListItem::kFormat ? cell.format : 0));
  }
}

void CTreeListView::OnMouseMove(WPARAM keys, POINT point) {
  const HTREEITEM item = ItemAt(point);
  if (item != hover_) ShowWindow(tip_.window(), SW_HIDE);
  if (item) {
    if (IsMovieOrSubItem(item)) {
      const RowPart part = PartAt(item, point);
      if (part != hover_part_) {
        hover_part_ = part;
        RepaintRow(hover_);
        RepaintRow(item);
      }
    }
    if (item != hover_) {
      RepaintRow(hover_);
      hover_ = item;
      RepaintRow(item);
      Track(TME_LEAVE | TME_HOVER);
    }
  } else if (hover_) {
    RepaintRow(hover_);
    hover_ = nullptr;
  } else {
    ShowWindow(tip_.window(), SW_HIDE);
    Track(TME_LEAVE | TME_HOVER);
  }
  (void)keys;
}

void CTreeListView::OnLeftDown(POINT point) {
  const HWND view = tree();
  SetFocus(view);
  SetCapture(view);
  button_down_ = true;
  const HTREEITEM item = ItemAt(point);
  if (item) {
    hover_part_ = PartAt(item, point);
    if (hover_part_ != RowPart::kNone && IsMovieOrSubItem(item)) {
      const HTREEITEM before = TreeView_GetSelection(view);
      if (item != before) TreeView_SelectItem(view, item);
      RepaintRow(before);
      RepaintRow(item);
      SendRequest(WM_EXPAND_TREE_ITEM, item);
      return;
    }
  }
  ExpandItem(item);
}

void CTreeListView::OnLeftUp(POINT point) {
  button_down_ = false;
  if (GetCapture() == tree()) ReleaseCapture();
  const HTREEITEM item = ItemAt(point);
  const HTREEITEM selected = TreeView_GetSelection(tree());
  if (item && item == selected && !double_clicked_) {
    const RowPart part = PartAt(item, point);
    if (part == hover_part_ && part != RowPart::kNone) {
      if (const WORD command = ButtonCommand(KindOf(item), part)) SendCommand(command);
    }
  }
  RepaintRow(selected);
  RepaintRow(item);
  double_clicked_ = false;
}

void CTreeListView::OnDoubleClick(POINT point) {
  double_clicked_ = true;
  const HTREEITEM item = ItemAt(point);
  if (item && KindOf(item) == TreeItemKind::kSubItem && hover_part_ == RowPart::kNone &&
      PartAt(item, point) == RowPart::kNone) {
    SendRequest(WM_PLAY_TREE_ITEM, item);
  }
}

void CTreeListView::OnRightDown(POINT point) {
  const HTREEITEM item = ItemAt(point);
  if (!item) return;
  const HWND view = tree();
  SendRequest(WM_EXPAND_TREE_ITEM, item);
  SetFocus(view);
  TreeView_SelectItem(view, item);
  const TreeItemKind kind = KindOf(item);
  CSkinMenu menu;
  if (!menu.CreatePopupMenu()) return;
  const auto add = [&](WORD command, const wchar_t* text) {
    AppendMenuW(menu.menu(), MF_STRING | (CommandEnabled(kind, command) ? 0 : MF_GRAYED), command,
                text);
  };
  add(kPlayCommand, L"播放(&P)");
  add(kPlayAllCommand, L"全部播放(&A)");
  AppendMenuW(menu.menu(), MF_SEPARATOR, 0, nullptr);
  add(kAddCommand, L"添加到播放列表(&S)");
  const POINT screen = ui::ToScreen(view, point);
  SendCommand(static_cast<WORD>(menu.TrackPopupMenu(TPM_RETURNCMD, screen.x, screen.y, view)));
}

bool CTreeListView::OnWheel(WPARAM wparam, LPARAM lparam) {
  const HWND view = tree();
  SCROLLINFO info{.cbSize = sizeof(info), .fMask = SIF_ALL};
  GetScrollInfo(view, SB_VERT, &info);
  const bool down = GET_WHEEL_DELTA_WPARAM(wparam) < 0;
  if (down ? info.nMax - static_cast<int>(info.nPage) < info.nPos : info.nPos == 0) return true;
  SendMessageW(view, WM_SETREDRAW, FALSE, 0);
  tree_.DefaultProc(WM_MOUSEWHEEL, wparam, lparam);
  MoveAtCursor();
  SendMessageW(view, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(view, nullptr, FALSE);
  return true;
}

void CTreeListView::MoveAtCursor() {
  OnMouseMove(0, ui::ToClient(tree(), ui::CursorPosition()));
}

bool CTreeListView::StartRequester() {
  // Without a movie server the tips have nothing to ask, and show as when no request can start.
  if (base::Services().Url(base::Service::kMovie).empty()) return false;
  if (!requester_started_) requester_started_ = requester_.Start() != 0;
  return requester_started_;
}

MovieInfo* CTreeListView::MovieOf(HTREEITEM item, int movie_id) const {
  if (!cells_.contains(item)) return nullptr;
  TreeItemData* data = GetItemData(item);
  if (!data || data->kind != TreeItemKind::kMovie || !data->movie) return nullptr;
  return data->movie->movie_id() == movie_id ? data->movie.get() : nullptr;
}

void CTreeListView::OnItemHover(HTREEITEM item) {
  const TreeItemData* data = GetItemData(item);
  if (!data || data->kind != TreeItemKind::kMovie || !data->movie) return;
  if (!data->movie->description().empty()) {
    GetMoviePicStream(item);
    return;
  }
  if (!StartRequester()) return;
  auto request = std::make_unique<MovieRequest>(MovieRequest{item, data->movie->movie_id()});
  requester_.RequestMovieInfo(std::to_wstring(request->movie_id),
                              reinterpret_cast<LPARAM>(request.get()));
  (void)request.release();
}

void CTreeListView::GetMoviePicStream(HTREEITEM item) {
  const TreeItemData* data = GetItemData(item);
  if (!data || data->kind != TreeItemKind::kMovie || !data->movie || !StartRequester()) return;
  const MovieInfo& movie = *data->movie;
  const std::wstring path = MoviePicturePath(movie.movie_id(), movie.picture_format());
  if (path.empty()) {
    // A format without a picture: the default one, at once.
    tip_.SetPicture({});
    ShowMovieTip(item);
    return;
  }
  const std::wstring url = base::Services().Url(base::Service::kPicture, path);
  LogInfo(L"channel", L"GetMoviePicStream url: %ls", url.c_str());
  auto request = std::make_unique<MovieRequest>(MovieRequest{item, movie.movie_id()});
  requester_.RequestStream(url, &picture_stream_, reinterpret_cast<LPARAM>(request.get()));
  (void)request.release();
}

void CTreeListView::OnHttpResult(WPARAM wparam, LPARAM lparam) {
  const int kind = LOWORD(wparam);
  if ((kind != kKindStream && kind != kKindMovieInfo) ||
      !requester_.ReceiveResult(wparam, lparam)) {
    return;
  }
  const std::unique_ptr<MovieRequest> request(reinterpret_cast<MovieRequest*>(lparam));
  if (kind == kKindStream) {
    const com::Ptr<IStream> stream =
        com::Ptr<IStream>::Adopt(std::exchange(picture_stream_, nullptr));
    // An answer for a row that now shows something else changes nothing.
    if (!MovieOf(request->item, request->movie_id)) return;
    ui::UniqueBitmap picture;
    if (HIWORD(wparam) == kDownloadSucceeded) picture = LoadPictureBitmap(stream.get());
    tip_.SetPicture(std::move(picture));
    PostMessageW(tree(), WM_SHOW_MOVIE_TIP, 0, reinterpret_cast<LPARAM>(request->item));
    return;
  }
  MovieInfo* movie = MovieOf(request->item, request->movie_id);
  if (!movie) return;
  MovieDescription description{.director = movie->director(),
                               .actors = movie->actors(),
                               .description = movie->description(),
                               .picture_format = movie->picture_format()};
  requester_.MovieInfoCallback(description);
  movie->texts[1] = description.director;
  movie->texts[2] = description.actors;
  movie->texts[5] = description.description;
  movie->numbers[3] = description.picture_format;
  GetMoviePicStream(request->item);
}

void CTreeListView::ShowMovieTip(HTREEITEM item) {
  if (!item || item != hover_) {
    ShowWindow(tip_.window(), SW_HIDE);
    return;
  }
  const TreeItemData* data = GetItemData(item);
  if (!data || !data->movie) return;
  const MovieInfo& movie = *data->movie;
  tip_.ShowAt({movie.name(), movie.director(), movie.actors(), movie.description()},
              ui::CursorPosition());
}

LRESULT CTreeListView::OnTreeMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND view = tree();
  const POINT point = ui::PointOf(lparam);
  switch (message) {
    case WM_PAINT: {
      ui::BufferedPaint canvas(view);
      Paint(canvas, canvas.dirty());
      return 0;
    }
    case WM_ERASEBKGND:
      return 0;
    case TVM_INSERTITEMW:
      return lparam ? reinterpret_cast<LRESULT>(
                          InsertItem(*reinterpret_cast<const TVINSERTSTRUCTW*>(lparam)))
                    : tree_.DefaultProc(message, wparam, lparam);
    case WM_MOUSEMOVE:
      // A drag with the left button is the tree's own.
      if (wparam != MK_LBUTTON)
        OnMouseMove(wparam, point);
      else
        return 0;
      break;
    case WM_MOUSELEAVE:
      RepaintRow(hover_);
      hover_ = nullptr;
      ShowWindow(tip_.window(), SW_HIDE);
      break;
    case WM_MOUSEHOVER:
      if (const HTREEITEM item = ItemAt(point)) OnItemHover(item);
      Track(TME_LEAVE);
      return 0;
    case WM_LBUTTONDOWN:
      OnLeftDown(point);
      return 0;
    case WM_LBUTTONUP:
      OnLeftUp(point);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(point);
      return 0;
    case WM_RBUTTONDOWN:
      OnRightDown(point);
      return 0;
    case WM_RBUTTONUP:
      return 0;
    case WM_MOUSEWHEEL:
      return OnWheel(wparam, lparam) ? 0 : tree_.DefaultProc(message, wparam, lparam);
    case WM_KEYDOWN: {
      if (wparam == VK_RIGHT) SendRequest(WM_EXPAND_TREE_ITEM, TreeView_GetSelection(view));
      const LRESULT result = tree_.DefaultProc(message, wparam, lparam);
      MoveAtCursor();
      return result;
    }
    case WM_SETFOCUS:
      InvalidateRect(view, nullptr, FALSE);
      return 1;
    case WM_KILLFOCUS:
      InvalidateRect(view, nullptr, FALSE);
      break;
    case WM_NCLBUTTONDOWN:
      SetFocus(view);
      break;
    case WM_NCHITTEST:
      if (GetWindowLongW(view, GWL_STYLE) & WS_VSCROLL) {
        const RECT frame = ui::WindowRect(view);
        return point.x >= frame.right - GetSystemMetrics(SM_CXHSCROLL) ? HTVSCROLL : HTCLIENT;
      }
      break;
    case WM_SHOW_MOVIE_TIP:
      ShowMovieTip(reinterpret_cast<HTREEITEM>(lparam));
      return 0;
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
      const LRESULT result = tree_.DefaultProc(message, wparam, lparam);
      RefreshHeaderFont();
      return result;
    }
    case WM_NCDESTROY:
      // Every cell goes while the window can still tell which rows it held.
      tree_.DefaultProc(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
      break;
    default:
      break;
  }
  return tree_.DefaultProc(message, wparam, lparam);
}

void CTreeListView::RefreshHeaderFont() {
  ui::UniqueFont font = ui::MakeFont(ui::MenuFont());
  SendMessageW(header_, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  header_font_ = std::move(font);
}

int CTreeListView::HeaderItemAt(POINT point) const {
  HDHITTESTINFO hit{.pt = point};
  const int item =
      static_cast<int>(SendMessageW(header_, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  return hit.flags & HHT_ONHEADER ? item : -1;
}

void CTreeListView::PaintHeader(HDC dc) {
  const RECT client = ui::ClientRect(header_);
  ui::StretchBitmap(dc, header_band_.get(), client);
  SetBkMode(dc, TRANSPARENT);
  const ui::ScopedSelect font(dc, header_font_);
  for (int column = 0; column < column_count(); ++column) {
    RECT item{};
    Header_GetItemRect(header_, column, &item);
    ui::StretchBitmap(dc, header_band_.get(), item);
    ui::DrawLine(dc, {item.right - 1, item.top + 2}, {item.right - 1, item.bottom - 2},
                 RGB(199, 235, 233));
    const std::wstring text = ColumnText(column);
    if (text.empty()) continue;
    RECT area{item.left + 1 + (column > 0 ? 5 : 0), item.top, item.right - 1, item.bottom};
    ui::DrawPlainText(dc, text, area, RGB(32, 71, 102),
                      DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
  }
}

// The header is the column model and stays hidden in the program; shown, the mouse neither
// resizes nor clicks its columns.
LRESULT CTreeListView::OnHeaderMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const POINT point = ui::PointOf(lparam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      ui::BufferedPaint canvas(header_);
      PaintHeader(canvas);
      return 0;
    }
    case WM_MOUSEMOVE: {
      const int hit = HeaderItemAt(point);
      if (!header_tracking_ && hit != header_hot_ && header_pressed_ < 0) {
        header_hot_ = hit;
        InvalidateRect(header_, nullptr, FALSE);
        TRACKMOUSEEVENT track{.cbSize = sizeof(track), .dwFlags = TME_LEAVE, .hwndTrack = header_};
        TrackMouseEvent(&track);
        return 0;
      }
      break;
    }
    case WM_LBUTTONDOWN:
      if (const int hit = HeaderItemAt(point); hit >= 0) header_pressed_ = hit;
      return 0;
    case WM_LBUTTONUP:
      header_pressed_ = -1;
      break;
    case WM_MOUSELEAVE:
      if (!header_tracking_) {
        header_hot_ = -1;
        InvalidateRect(header_, nullptr, FALSE);
      }
      break;
    case WM_SETCURSOR:
      header_view_.DefaultProc(message, wparam, lparam);
      return 0;
    case HDM_INSERTITEMW:
      return OnColumnInserted(message, wparam, lparam);
    case HDM_DELETEITEM:
      return OnColumnDeleting(message, wparam, lparam);
    default:
      break;
  }
  return header_view_.DefaultProc(message, wparam, lparam);
}

LRESULT CTreeListView::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE: {
      const int width = LOWORD(lparam);
      if (column_count() >= 2) {
        HDITEMW first{
            .mask = HDI_WIDTH,
            .cxy = std::max(0, width - GetSystemMetrics(SM_CXVSCROLL) - kButtonColumnWidth)};
        HDITEMW second{.mask = HDI_WIDTH, .cxy = kButtonColumnWidth};
        Header_SetItem(header_, 0, &first);
        Header_SetItem(header_, 1, &second);
      }
      Layout();
      return 0;
    }
    case WM_SETFOCUS:
      SetFocus(tree());
      return 0;
    case WM_SETTINGCHANGE:
      RefreshHeaderFont();
      return 0;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lparam);
      if (header.hwndFrom == header_) {
        if (header.code == HDN_BEGINTRACKW || header.code == HDN_ENDTRACKW) {
          header_tracking_ = header.code == HDN_BEGINTRACKW;
          return 0;
        }
        if (header.code == NM_RELEASEDCAPTURE) {
          Layout();
          return 1;
        }
      }
      if (header.hwndFrom == tree()) {
        const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
        if (header.code == TVN_DELETEITEMW || header.code == TVN_DELETEITEMA) {
          OnDeleteItem(change.itemOld.hItem);
          return 0;
        }
        // An expansion from the keyboard or the program asks for the children first.
        if (header.code == TVN_ITEMEXPANDINGW && change.action & TVE_EXPAND) {
          SendRequest(WM_EXPAND_TREE_ITEM, change.itemNew.hItem);
          return FALSE;
        }
        if (header.code == NM_RELEASEDCAPTURE) {
          Layout();
          return 1;
        }
      }
      return SendMessageW(GetParent(window()), message, wparam, lparam);
    }
    case WM_COMMAND:
      return SendMessageW(GetParent(window()), message, wparam, lparam);
    case WM_HTTPGET_RESULT:
      OnHttpResult(wparam, lparam);
      return 0;
    case WM_HSCROLL:
      // The list's own bar; a scroll bar control's goes to the parent.
      if (lparam) return SendMessageW(GetParent(window()), message, wparam, lparam);
      OnHorizontalScroll(LOWORD(wparam));
      return 0;
    default:
      return DefaultProc(message, wparam, lparam);
  }
}

}  // namespace ovix::marlet
