/*
 * Turns a standard list view into a one-column list that paints its rows itself, each with a
 * number, a text and a play button. HandleMessage takes the mouse and keyboard input and keeps
 * selection, hover and pressed state in members instead of in the list view; Paint reads them, and
 * NotifyPlay tells another window which row to play. Each row owns a heap string held in its
 * item's lParam, so rows must be removed through the two delete messages, whose handlers free that
 * string first.
 */
#include "marlet/catalogue/music/custom_list_ctrl.h"

#include <commctrl.h>
#include <olectl.h>

#include "common/base/format.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "marlet/catalogue/music/image_cell.h"
#include "marlet/catalogue/res/resource_ids.h"
#include "marlet/core/widgets/owner_paint.h"
#include "marlet/core/widgets/skin_menu.h"

namespace ovix::marlet {
namespace {

constexpr int kButtonSize = 14;
// Characters without the terminator; RowText adds one for it and cuts longer texts.
constexpr size_t kMaxRowText = 259;
constexpr COLORREF kKey = RGB(255, 0, 255);
// DT_NOPREFIX keeps an ampersand in a row's text visible instead of turning it into an underline.
constexpr UINT kTextFormat = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;

std::wstring* ValueOf(LPARAM data) {
  return reinterpret_cast<std::wstring*>(data);
}

}  // namespace

// Takes screen coordinates, as WM_NCHITTEST delivers them. No value means that there is no
// vertical scroll bar or the point is outside the window, and the default hit test then decides.
std::optional<LRESULT> ScrollBarHitTest(HWND list, POINT screen) {
  if (!(GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL)) return std::nullopt;
  const RECT frame = ui::WindowRect(list);
  if (!ui::Contains(frame, screen)) return std::nullopt;
  return screen.x >= frame.right - GetSystemMetrics(SM_CXHSCROLL) ? HTVSCROLL : HTCLIENT;
}

// Shared by painting and hit testing, so the drawn button and the clickable area agree. In a row
// from 0 to 200 that is 24 high, the square spans 173 to 187 across and 5 to 19 down, centred in
// the 40 pixels right of the last separator.
RECT PlayButtonSquare(const RECT& row) {
  return ui::RectAt(row.right - 27, row.top + (ui::Height(row) - kButtonSize) / 2, kButtonSize,
                    kButtonSize);
}

bool CCustomListCtrl::Create(HWND parent, UINT id, DWORD style) {
  return ui::Window::Create({.name = L"WTL_CustomListCtrl", .superclass_of = WC_LISTVIEWW},
                            {.parent = parent, .style = style, .id = id});
}

// Runs once the list view has handled WM_CREATE itself, since the messages sent here need a
// working control.
void CCustomListCtrl::OnCreate() {
  selected_ = -1;
  double_clicked_ = tracking_ = button_down_ = false;
  play_images_ = ui::LoadImageStrip(IDB_ROW_PLAY, kButtonSize, kKey);
  font_ = ui::MakeFont(ui::MessageFont());
  pen_ = ui::UniquePen(CreatePen(PS_SOLID, 1, kLine));
  const LONG_PTR style = GetWindowLongPtrW(window(), GWL_STYLE);
  // The owner-draw style must be in place before the font is set below, because the row height is
  // asked for through WM_MEASUREITEM, which such lists send and HandleMessage answers.
  SetWindowLongPtrW(window(), GWL_STYLE,
                    (style & ~LVS_TYPEMASK) | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER);
  // The font change makes the list ask its parent for the row height again.
  SendMessageW(window(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  // An array, because pszText is not const and could not point to a literal.
  wchar_t title[] = L"";
  LVCOLUMNW column{.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT,
                   .fmt = LVCFMT_LEFT,
                   .cx = static_cast<int>(SendMessageW(window(), LVM_GETSTRINGWIDTHW, 0,
                                                       reinterpret_cast<LPARAM>(title))) +
                         15,
                   .pszText = title};
  SendMessageW(window(), LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  // The rows are painted across the whole client width whatever the column's.
  SendMessageW(window(), LVM_SETCOLUMNWIDTH, 0, 1);
}

int CCustomListCtrl::AddRow(const std::wstring& text, std::wstring value) {
  // Holds the value until the row exists: if the insertion returns -1, the string is freed on
  // return. On success the row becomes its owner.
  auto owned = std::make_unique<std::wstring>(std::move(value));
  LVITEMW item{.mask = LVIF_TEXT | LVIF_PARAM,
               .iItem = row_count(),
               .pszText = const_cast<wchar_t*>(text.c_str()),
               .lParam = reinterpret_cast<LPARAM>(owned.get())};
  const int row =
      static_cast<int>(SendMessageW(window(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (row >= 0) (void)owned.release();
  return row;
}

void CCustomListCtrl::FreeValue(int row) const {
  LVITEMW item{.mask = LVIF_PARAM, .iItem = row};
  if (!SendMessageW(window(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return;
  // The temporary takes ownership and deletes the string at the end of this statement. Clearing
  // lParam afterwards makes a second call for the same row harmless, which WM_DESTROY relies on.
  std::unique_ptr<std::wstring>(ValueOf(item.lParam));
  item.lParam = 0;
  SendMessageW(window(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void CCustomListCtrl::DeleteAllRows() {
  // Goes from the last row to the first, so no remaining row changes its index. Each message
  // passes through HandleMessage, which frees the value.
  for (int row = row_count() - 1; row >= 0; --row) {
    SendMessageW(window(), LVM_DELETEITEM, row, 0);
  }
  selected_ = -1;
  hover_ = {};
}

int CCustomListCtrl::row_count() const {
  return window() ? static_cast<int>(SendMessageW(window(), LVM_GETITEMCOUNT, 0, 0)) : 0;
}

std::wstring CCustomListCtrl::RowText(int row) const {
  wchar_t text[kMaxRowText + 1] = {};
  LVITEMW item{.mask = LVIF_TEXT,
               .iItem = row,
               .pszText = text,
               .cchTextMax = static_cast<int>(kMaxRowText + 1)};
  SendMessageW(window(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

// The string belongs to the row and dies with it, so callers must not keep the pointer past a
// deletion. Null is returned for a row that does not exist.
const std::wstring* CCustomListCtrl::RowValue(int row) const {
  LVITEMW item{.mask = LVIF_PARAM, .iItem = row};
  if (row < 0 || !SendMessageW(window(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
    return nullptr;
  }
  return ValueOf(item.lParam);
}

RECT CCustomListCtrl::RowRect(int row) const {
  // LVM_GETITEMRECT reads the wanted kind of rectangle from left before it overwrites the
  // structure.
  RECT rect{.left = LVIR_BOUNDS};
  if (row < 0 || row >= row_count() ||
      !SendMessageW(window(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect))) {
    return {};
  }
  const RECT client = ui::ClientRect(window());
  // The column is one pixel wide, so the horizontal bounds are replaced with those of the client
  // area.
  rect.left = client.left;
  rect.right = client.right;
  return rect;
}

CCustomListCtrl::Hover CCustomListCtrl::HitTest(POINT point) const {
  for (int row = 0, rows = row_count(); row < rows; ++row) {
    const RECT rect = RowRect(row);
    if (!ui::Contains(rect, point)) continue;
    // Part 0 is the play button and -1 the rest of the row.
    return {row, ui::Contains(PlayButtonSquare(rect), point) ? 0 : -1};
  }
  return {};
}

void CCustomListCtrl::NotifyPlay(int row) const {
  if (IsWindow(notify_)) {
    // The kind is added to the message number, so the receiver can tell lists apart. SendMessageW
    // returns after the receiver has finished.
    SendMessageW(notify_, WM_PLAY_LIST_ITEM + kind_, static_cast<WPARAM>(row), 0);
  }
}

void CCustomListCtrl::RepaintRow(int row) const {
  if (row < 0) return;
  const RECT rect = RowRect(row);
  InvalidateRect(window(), &rect, FALSE);
}

void CCustomListCtrl::Select(int row) {
  // The old row must be marked before selected_ changes. Both rows are just invalidated here and
  // painted later with the new value.
  RepaintRow(selected_);
  RepaintRow(row);
  selected_ = row;
}

// Scrolling moves rows under a resting mouse without any mouse message, so one is sent by hand to
// recompute the hover.
void CCustomListCtrl::FollowCursor() {
  const POINT point = ui::ToClient(window(), ui::CursorPosition());
  SendMessageW(window(), WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
}

void CCustomListCtrl::ShowMenu(POINT point) {
  const Hover hit = HitTest(point);
  if (hit.row < 0) return;
  Select(hit.row);
  CSkinMenu menu;
  if (!menu.CreatePopupMenu()) return;
  AppendMenuW(menu.menu(), MF_STRING, kPlayCommand, L"播放(&P)");
  const POINT screen = ui::ToScreen(window(), point);
  // TPM_RETURNCMD makes the call return the chosen command instead of posting WM_COMMAND. It
  // blocks while the menu is open, and the row found beforehand is the one played.
  if (menu.TrackPopupMenu(TPM_RETURNCMD, screen.x, screen.y, window()) == kPlayCommand) {
    NotifyPlay(hit.row);
  }
}

// With a number width of 20 and a row from 0 to 200, the number lies in 5 to 30, the text in 35 to
// 160, and separators stand at 30 and 160. Odd indexes get no fill and keep the white laid down by
// Paint.
void CCustomListCtrl::PaintRow(HDC dc, int row, const RECT& rect, int number_width) const {
  const bool selected = row == selected_;
  if (selected) {
    const RECT inset{rect.left + 1, rect.top, rect.right - 1, rect.bottom};
    ui::FillSolid(dc, inset, GetFocus() == window() ? kSelected : kSelectedUnfocused);
  } else if (row % 2 == 0) {
    ui::FillSolid(dc, rect, kEvenRow);
  }
  const COLORREF text = selected ? RGB(255, 255, 255) : kText;
  const int number_right = number_width + 10;
  ui::DrawPlainText(dc, base::Format(L"%d", row + 1),
                    {rect.left + 5, rect.top, number_right, rect.bottom}, text, kTextFormat);
  const auto line = [&](int x) {
    MoveToEx(dc, x, rect.top, nullptr);
    LineTo(dc, x, rect.bottom);
  };
  line(number_right);
  ui::DrawPlainText(dc, RowText(row), {number_width + 15, rect.top, rect.right - 40, rect.bottom},
                    text, kTextFormat | DT_END_ELLIPSIS);
  line(rect.right - 40);
  int image = 0;
  // Image 0 is the resting button, 1 the hovered and 2 the pressed one.
  if (hover_.row == row && hover_.part == 0) image = button_down_ ? 2 : 1;
  DrawCentred(dc, play_images_.get(), image, PlayButtonSquare(rect));
}

void CCustomListCtrl::Paint(HDC dc, const RECT& clip) const {
  ui::FillSolid(dc, clip, RGB(255, 255, 255));
  // Restoring the context at the end deselects the font and pen, which are members and must not be
  // destroyed while selected.
  const int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, font_.get());
  SelectObject(dc, pen_.get());
  const int rows = row_count();
  // The row count is the highest number shown, so measuring it gives one column width for all
  // rows; with 120 rows that is the width of "120".
  const int number_width = ui::MeasureText(dc, base::Format(L"%d", rows)).cx;
  for (int row = 0; row < rows; ++row) {
    const RECT rect = RowRect(row);
    RECT overlap{};
    if (IntersectRect(&overlap, &rect, &clip)) PaintRow(dc, row, rect, number_width);
    // Rows run downwards, so once one starts below the clip area the rest cannot touch it.
    if (rect.top > clip.bottom) break;
  }
  RestoreDC(dc, saved);
}

// A case that returns has dealt with the message; one that breaks goes on to the paint handler and
// then to the list view's own procedure.
LRESULT CCustomListCtrl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const POINT point = ui::PointOf(lparam);
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = DefaultProc(message, wparam, lparam);
      if (result != -1) OnCreate();
      return result;
    }
    // Owner-draw messages go to the parent; the OCM__BASE offset marks them as reflected back to
    // this control. Drawing is acknowledged without work, because Paint draws the rows.
    case OCM__BASE + WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight = kRowHeight;
      return TRUE;
    case OCM__BASE + WM_DRAWITEM:
    case OCM__BASE + WM_DELETEITEM:
      return TRUE;
    case OCM__BASE + WM_COMPAREITEM:
      return 0;
    case WM_MOUSEMOVE: {
      // Hover stays frozen while the button is down, so WM_LBUTTONUP can still read from it where
      // the press began.
      if (button_down_) return 0;
      if (!tracking_) {
        TRACKMOUSEEVENT track{.cbSize = sizeof(track), .dwFlags = TME_LEAVE, .hwndTrack = window()};
        // Leave tracking is spent after one WM_MOUSELEAVE, so that message clears the flag and the
        // next move requests it again.
        tracking_ = TrackMouseEvent(&track) != FALSE;
      }
      const Hover hit = HitTest(point);
      if (hit != hover_) {
        RepaintRow(hover_.row);
        RepaintRow(hit.row);
        hover_ = hit;
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      tracking_ = false;
      RepaintRow(hover_.row);
      hover_ = {};
      return 0;
    case WM_LBUTTONDOWN: {
      // Capture brings the release here even when the mouse has left the window, so button_down_
      // does not stay set.
      SetCapture(window());
      SetFocus(window());
      button_down_ = true;
      hover_ = HitTest(point);
      // A press on the body of the selected row changes nothing and needs no repaint; a press on
      // its button does, to show the pressed image.
      if (selected_ != hover_.row || hover_.part == 0) Select(hover_.row);
      return 0;
    }
    case WM_LBUTTONUP: {
      // A double click arrives as down, up, double click, up. The last release has no press of its
      // own, so it is swallowed and cannot start playing again.
      if (double_clicked_) {
        double_clicked_ = false;
        return 0;
      }
      ReleaseCapture();
      button_down_ = false;
      const Hover pressed = hover_;
      hover_ = HitTest(point);
      RepaintRow(pressed.row);
      RepaintRow(hover_.row);
      // Plays just when press and release hit the same row's button; sliding off before letting go
      // cancels.
      if (hover_ == pressed && hover_.part == 0) NotifyPlay(hover_.row);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      double_clicked_ = true;
      if (selected_ >= 0) NotifyPlay(selected_);
      return 0;
    case WM_RBUTTONDOWN:
      ShowMenu(point);
      return 0;
    case WM_KEYDOWN: {
      // With nothing selected, selected_ is -1: Down picks row 0 if there is one, and Up does
      // nothing. The list view never sees the key, so its own selection does not move.
      int row = -1;
      if (wparam == VK_UP && selected_ - 1 >= 0) row = selected_ - 1;
      if (wparam == VK_DOWN && selected_ + 1 < row_count()) row = selected_ + 1;
      if (row >= 0) {
        Select(row);
        SendMessageW(window(), LVM_ENSUREVISIBLE, row, FALSE);
        FollowCursor();
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The list view scrolls first; the hover is then worked out against the new positions.
      const LRESULT result = DefaultProc(message, wparam, lparam);
      FollowCursor();
      return result;
    }
    case WM_KILLFOCUS:
      // The selected row has another colour without focus, so it must be painted again.
      Invalidate();
      return 0;
    case WM_MOUSEHOVER:
      return 0;
    case WM_NCLBUTTONDOWN:
      SetFocus(window());
      break;
    case WM_NCHITTEST:
      if (const auto hit = ScrollBarHitTest(window(), point)) return *hit;
      break;
    case WM_DESTROY:
      play_images_ = {};
      // Frees the values while the items still exist. The message below reaches this procedure
      // again and finds the pointers already cleared.
      for (int row = row_count() - 1; row >= 0; --row) FreeValue(row);
      SendMessageW(window(), LVM_DELETEALLITEMS, 0, 0);
      return 0;
    case LVM_DELETEITEM:
      // Must come before the default handling: once the row is gone, the index belongs to the row
      // after it.
      FreeValue(static_cast<int>(wparam));
      break;
    case LVM_DELETEALLITEMS:
      // The values go with the rows, whoever asks.
      for (int row = row_count() - 1; row >= 0; --row) FreeValue(row);
      break;
    default:
      break;
  }
  if (const auto painted = HandlePaintMessage(
          window(), message, wparam, [this](HDC dc, const RECT& area) { Paint(dc, area); })) {
    return *painted;
  }
  return DefaultProc(message, wparam, lparam);
}

}  // namespace ovix::marlet
