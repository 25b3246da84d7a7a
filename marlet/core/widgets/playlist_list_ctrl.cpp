/*
 * Shows the playlist in a window: it turns input into calls on rows_, paints the result and tells
 * the parent through WM_NOTIFY. HandleMessage is the entry point and hands each message to a
 * handler. The scroll bar itself holds the position, and Metrics reads it back for the geometry
 * functions. Paint sets column_widths_, which hit testing, row rectangles and the scroll snapshot
 * then rely on. Changes to the rows go through Refresh, which puts off the new scroll range, so
 * SetPosition has to flush it first.
 */
#include "marlet/core/widgets/playlist_list_ctrl.h"

#include <commctrl.h>
#include <olectl.h>
#include <windowsx.h>

#include <algorithm>

#include "common/base/format.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "common/ui/paint.h"
#include "marlet/core/widgets/owner_paint.h"

namespace ovix::marlet {
namespace {

constexpr UINT_PTR kEnsureVisibleTimer = 1002;
constexpr UINT kEnsureVisibleDelay = 250;
constexpr UINT_PTR kSmoothScrollTimer = 1004;
constexpr UINT kSmoothScrollPeriod = 20;
constexpr UINT_PTR kRowTool = 1000;
// A press becomes a drag beyond this many pixels on either axis: 3 is still a click, 4 is a drag.
constexpr int kDragDistance = 3;
constexpr DWORD kHoverTime = 300;
constexpr UINT kUpdateRangeMessage = WM_APP + 1;

// Two left presses on one row within the system's double-click time, whatever window had them.
struct PressRecord {
  bool seen = false;
  int row = -1;
  DWORD tick = 0;
};
PressRecord last_press;

// GetKeyState sets the high bit while a key is down, which makes the result negative.
int KeyState() {
  int keys = 0;
  if (GetKeyState(VK_SHIFT) < 0) keys |= kShiftKey;
  if (GetKeyState(VK_CONTROL) < 0) keys |= kControlKey;
  return keys;
}

// The text's part of a cell.
RECT TextRectOf(RECT cell, int column) {
  // With the inset below, the text starts 8 pixels into the number column and 7 into the text
  // column, and ends 4 before the right edge.
  cell.left += column == 0 ? 4 : 3;
  InflateRect(&cell, -4, 0);
  return cell;
}

void FillRound(HDC dc, const RECT& rect, COLORREF colour) {
  // Brush and pen are declared before the selections and so destroyed after them, since GDI must
  // not delete an object that is still selected. The pen has the fill's colour, as RoundRect would
  // otherwise outline the cell in the DC's current pen.
  const ui::UniqueBrush brush(CreateSolidBrush(colour));
  const ui::UniquePen pen(CreatePen(PS_SOLID, 1, colour));
  const ui::ScopedSelect fill(dc, brush);
  const ui::ScopedSelect outline(dc, pen);
  RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 3, 3);
}

}  // namespace

bool CPlaylistListCtrl::Create(HWND parent, const RECT& bounds, UINT id) {
  return ui::Window::Create(
      {.name = L"WTL_PlaylistListCtrl", .background = COLOR_WINDOW},
      {.parent = parent,
       .bounds = bounds,
       .style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL,
       .id = id});
}

// Runs inside WM_CREATE, where false becomes -1 and makes the window's creation fail. Fonts come
// first: row_height_ is measured from them, and ResetScrollBar at the end divides by it.
bool CPlaylistListCtrl::OnCreate() {
  BuildFonts();
  if (!font_) return false;
  DragAcceptFiles(window(), TRUE);
  tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, 0, 0, 0, 0, 0, window(), nullptr, nullptr,
                             nullptr);
  if (!tooltip_) return false;
  SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 32767);
  if (!info_tip_.Create(window())) return false;
  ResetScrollBar();
  return true;
}

// Called at creation and again when system settings, fonts, colours or the theme change, so the
// wheel setting is read again here too. The title tip is destroyed and created anew each time.
void CPlaylistListCtrl::BuildFonts() {
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &wheel_lines_, 0);
  LOGFONTW description = ui::MessageFont();
  font_ = ui::MakeFont(description);
  description.lfUnderline = TRUE;
  underlined_font_ = ui::MakeFont(description);
  {
    const ui::ClientDc dc(window());
    const ui::ScopedSelect font(dc, font_);
    // Six pixels more than the text needs, shared by all rows.
    row_height_ = ui::MeasureText(dc, L"Height").cy + 6;
  }
  title_tip_.Destroy();
  title_tip_.Create(window());
}

ListMetrics CPlaylistListCtrl::Metrics() const {
  return {.row_height = row_height_,
          .client_height = ui::Height(ui::ClientRect(window())),
          .position = Position(),
          .row_count = rows_.count()};
}

int CPlaylistListCtrl::Position() const {
  return GetScrollPos(window(), SB_VERT);
}

void CPlaylistListCtrl::SetPosition(int position) {
  // SetScrollPos limits the position to the bar's current range. Without the flush, a jump to a
  // row just added would stop at the end of the old range.
  FlushRange();
  SetScrollPos(window(), SB_VERT, std::max(position, 0), TRUE);
}

void CPlaylistListCtrl::ResetScrollBar() {
  const ScrollRange range = VerticalScrollRange(Metrics());
  SCROLLINFO info{.cbSize = sizeof info,
                  .fMask = SIF_RANGE | SIF_PAGE,
                  .nMin = 0,
                  .nMax = range.maximum,
                  .nPage = static_cast<UINT>(range.page)};
  SetScrollInfo(window(), SB_VERT, &info, TRUE);
}

void CPlaylistListCtrl::Refresh() {
  // Adding a thousand rows asks a thousand times; the range is set once, before the next message.
  if (!range_pending_) {
    range_pending_ = PostMessageW(window(), kUpdateRangeMessage, 0, 0);
    // If the message cannot be posted, no later FlushRange would come from it, so the range is set
    // now.
    if (!range_pending_) ResetScrollBar();
  }
  Invalidate();
}

void CPlaylistListCtrl::FlushRange() {
  if (!range_pending_) return;
  // Cleared before the bar changes: showing or hiding the bar resizes the client area, and the
  // Refresh from that WM_SIZE must be able to post again. A posted message that arrives after an
  // earlier flush finds the flag clear and does nothing.
  range_pending_ = false;
  ResetScrollBar();
}

void CPlaylistListCtrl::RedrawRow(int row) {
  RECT band{};
  if (GetRowRect(row, band)) InvalidateRect(window(), &band, FALSE);
}

// Gives the row's band in client coordinates, counting a row cut off at the bottom as visible. For
// a row out of view it returns false and leaves `rect` as it was.
bool CPlaylistListCtrl::GetRowRect(int row, RECT& rect) const {
  const ListMetrics metrics = Metrics();
  if (row < metrics.first_visible() ||
      row >= metrics.first_visible() + metrics.visible_rows_with_partial() ||
      row >= rows_.count()) {
    return false;
  }
  const int top = (row - metrics.first_visible()) * row_height_;
  const int right =
      std::min<int>(ui::ClientRect(window()).right, column_widths_[0] + column_widths_[1] - 1);
  rect = {0, top, right, top + row_height_};
  return true;
}

HitResult CPlaylistListCtrl::HitTestAt(POINT point) const {
  return HitTest(Metrics(), ColumnWidths(), point.x, point.y);
}

// Row -1, which CurrentFocus gives for an empty selection, does not scroll and just repaints.
bool CPlaylistListCtrl::EnsureVisible(int row) {
  if (const std::optional<int> first = FirstRowShowing(Metrics(), row)) {
    HideTitleTip();
    // A multiple of the row height, so the row that FirstRowShowing chose is exactly the first one
    // drawn.
    SetPosition(*first * row_height_);
  }
  Invalidate();
  return true;
}

void CPlaylistListCtrl::NotifyParent(int row, int column, int code) const {
  const auto id = static_cast<UINT_PTR>(GetDlgCtrlID(window()));
  ListNotify notify{
      .header = {window(), id, static_cast<UINT>(code)}, .row = row, .column = column};
  // For these codes the parent sees 1 for the text column and 0 for anything else, a miss
  // included.
  if (code >= PLN_DBLCLK && code <= PLN_SELCHANGED) notify.column = column == 1 ? 1 : 0;
  // Sent, not posted: the parent has finished with `notify` when this returns, and may have
  // changed the rows meanwhile.
  SendMessageW(GetParent(window()), WM_NOTIFY, id, reinterpret_cast<LPARAM>(&notify));
}

void CPlaylistListCtrl::Select(int row, int column, int keys) {
  const ListRows::SelectResult result = rows_.Select(row, column, keys);
  if (!result.valid) return;
  // rows_ is already up to date, so a parent that asks for the selection inside this call gets the
  // new one.
  if (result.added) NotifyParent(rows_.focus_row(), rows_.focus_column(), PLN_SELCHANGED);
  if (!Metrics().IsFullyVisible(rows_.focus_row())) {
    // The scroll waits a little, so the row does not move under the pointer during the click.
    // Setting the same timer again restarts the wait, so several quick selections scroll once.
    SetTimer(window(), kEnsureVisibleTimer, kEnsureVisibleDelay, nullptr);
  }
  Invalidate();
}

void CPlaylistListCtrl::SelectRow(int row) {
  Select(row, 1, 0);
}

void CPlaylistListCtrl::HideTitleTip() {
  title_tip_cell_ = {-1, -1};
  title_tip_.Hide();
}

LRESULT CPlaylistListCtrl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // The tooltip sees the mouse only through these relayed messages. Before OnCreate has made it
  // and after WM_DESTROY, tooltip_ is null and nothing is sent.
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL && IsWindow(tooltip_)) {
    MSG relayed{.hwnd = window(), .message = message, .wParam = wparam, .lParam = lparam};
    SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  switch (message) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case kUpdateRangeMessage:
      FlushRange();
      return 0;
    case WM_DESTROY:
      if (tooltip_) DestroyWindow(tooltip_);
      tooltip_ = nullptr;
      title_tip_.Destroy();
      break;
    case WM_SIZE:
      // The snapshot was drawn for the old size, so a running scroll ends before the new range is
      // worked out.
      StopSmoothScroll();
      Refresh();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The colour of selected rows depends on whether the list has the focus.
      Invalidate();
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == window()) ReleaseCapture();
      captured_ = false;
      HideTitleTip();
      return 0;
    case WM_GETDLGCODE:
      // In a dialog, Tab and the arrow keys would otherwise move between controls and not arrive
      // as WM_KEYDOWN.
      return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    case WM_SYSKEYDOWN:
      CloseTitleTip();
      break;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
    case WM_FONTCHANGE:
    case WM_THEMECHANGED:
      BuildFonts();
      Refresh();
      break;
    case WM_KEYDOWN:
      OnKey(wparam);
      return 0;
    case WM_VSCROLL:
      OnVScroll(LOWORD(wparam));
      return 0;
    case WM_MOUSEWHEEL:
      OnWheel(GET_WHEEL_DELTA_WPARAM(wparam));
      return 1;
    case WM_LBUTTONDOWN:
      OnLeftDown(ui::PointOf(lparam), wparam);
      return 0;
    case WM_LBUTTONDBLCLK: {
      CloseTitleTip();
      // Goes straight to OnPress: OnLeftDown could match last_press as well and send PLN_DBLCLK
      // twice for one double click.
      OnPress(ui::PointOf(lparam), wparam);
      const HitResult hit = HitTestAt(ui::PointOf(lparam));
      NotifyParent(hit.row, hit.column, PLN_DBLCLK);
      return 0;
    }
    case WM_LBUTTONUP:
      OnLeftUp(ui::PointOf(lparam), wparam);
      return 0;
    case WM_RBUTTONDOWN: {
      StopSmoothScroll();
      SetFocus(window());
      CloseTitleTip();
      const HitResult hit = HitTestAt(ui::PointOf(lparam));
      // A right click on a selected row keeps a multiple selection, so the PLN_RCLICK that follows
      // applies to all of it.
      if (hit.hit && !rows_.IsSelected(hit.row)) Select(hit.row, hit.column, KeyState());
      return 0;
    }
    case WM_RBUTTONUP: {
      const HitResult hit = HitTestAt(ui::PointOf(lparam));
      if (!hit.hit) {
        // A right click beside the rows drops the selection before the parent hears of the click.
        rows_.ClearSelection();
        Invalidate();
      }
      NotifyParent(hit.row, hit.column, PLN_RCLICK);
      return 0;
    }
    case WM_MOUSEMOVE:
      OnMouseMove(ui::PointOf(lparam), wparam);
      return 0;
    case WM_MOUSEHOVER:
      OnHover(ui::PointOf(lparam));
      return 0;
    case WM_MOUSELEAVE:
      // Leave tracking ends once this message is sent, so the next mouse move has to ask for it
      // again.
      leave_armed_ = false;
      if (hover_cell_.x != -1) {
        hover_cell_ = {-1, -1};
        Invalidate();
      }
      info_tip_.Hide();
      info_tip_row_ = -1;
      return 0;
    case WM_TIMER:
      if (wparam == kEnsureVisibleTimer) {
        // Window timers repeat until killed; this one is meant to fire once.
        KillTimer(window(), kEnsureVisibleTimer);
        EnsureVisible(rows_.CurrentFocus());
      } else if (wparam == kSmoothScrollTimer) {
        SmoothScrollStep();
      }
      return 0;
    case WM_DROPFILES:
      if (drop_handler_) drop_handler_(reinterpret_cast<HDROP>(wparam));
      return 0;
    default:
      if (const auto result = HandlePaintMessage(
              window(), message, wparam, [this](HDC dc, const RECT& area) { Paint(dc, area); })) {
        return *result;
      }
      if (const auto result = ReflectNotification(message, wparam, lparam)) return *result;
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

// Starts a possible drag and applies the selection rules. The capture keeps moves and the release
// coming even outside the window, and press_point_ is what OnMouseMove measures the distance from.
void CPlaylistListCtrl::OnPress(POINT point, WPARAM keys) {
  captured_ = true;
  press_point_ = point;
  // Ends the animation first, so that the hit test and the picture agree on which row is where.
  StopSmoothScroll();
  if (GetFocus() != window()) SetFocus(window());
  SetCapture(window());
  const HitResult hit = HitTestAt(point);
  const bool modifiers = keys & (MK_SHIFT | MK_CONTROL);
  if (!hit.hit) {
    // A press beside the cells keeps the selection but forgets the anchor, so the next Shift click
    // starts its range at its own row.
    rows_.set_anchor(-1);
    return;
  }
  if (!modifiers && hit.column != 0) rows_.set_anchor(hit.row);
  // A press on a multiple selection keeps it, so that it can be dragged.
  if (!modifiers && rows_.IsSelected(hit.row) && rows_.selected_count() >= 2) return;
  // MK_SHIFT and MK_CONTROL have the same values as kShiftKey and kControlKey, 4 and 8, and Select
  // ignores the other bits.
  Select(hit.row, hit.column, static_cast<int>(keys));
}

void CPlaylistListCtrl::OnLeftDown(POINT point, WPARAM keys) {
  CloseTitleTip();
  OnPress(point, keys);
  const HitResult hit = HitTestAt(point);
  static const DWORD double_click_time = GetDoubleClickTime();
  const DWORD now = GetTickCount();
  // Catches pairs that Windows does not report as WM_LBUTTONDBLCLK, as just the row and the time
  // have to match. The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0
  // to 0x10 is 32 ms.
  if (last_press.seen && now - last_press.tick < double_click_time && last_press.row == hit.row) {
    NotifyParent(hit.row, hit.column, PLN_DBLCLK);
  }
  last_press = {true, hit.row, now};
}

void CPlaylistListCtrl::OnLeftUp(POINT point, WPARAM keys) {
  if (GetCapture() == window()) ReleaseCapture();
  press_point_ = {};
  captured_ = false;
  const HitResult hit = HitTestAt(point);
  // The other half of the rule in OnPress: a plain press kept the multiple selection for a drag,
  // and a release here reduces it to the clicked row. With rows 2 to 5 selected, a click on 3
  // leaves 3, and PLN_SELCHANGED goes out before PLN_CLICK.
  if (hit.hit && rows_.IsSelected(hit.row) && rows_.selected_count() >= 2 &&
      !(keys & (MK_SHIFT | MK_CONTROL))) {
    rows_.ClearSelection();
    Select(hit.row, hit.column, 0);
  }
  NotifyParent(hit.row, hit.column, PLN_CLICK);
}

void CPlaylistListCtrl::OnMouseMove(POINT point, WPARAM keys) {
  // The button is up although no release may have been seen here, so a leftover press must not
  // turn this move into a drag.
  if (!(keys & MK_LBUTTON)) {
    if (GetCapture() == window()) ReleaseCapture();
    captured_ = false;
  }
  if (!leave_armed_) {
    TRACKMOUSEEVENT leave{.cbSize = sizeof leave, .dwFlags = TME_LEAVE, .hwndTrack = window()};
    leave_armed_ = TrackMouseEvent(&leave);
  }
  // A hover request is used up by one WM_MOUSEHOVER, so it is made again on each move.
  TRACKMOUSEEVENT hover{.cbSize = sizeof hover,
                        .dwFlags = TME_HOVER,
                        .hwndTrack = window(),
                        .dwHoverTime = kHoverTime};
  TrackMouseEvent(&hover);

  if (captured_) {
    const bool moved = std::abs(point.x - press_point_.x) > kDragDistance ||
                       std::abs(point.y - press_point_.y) > kDragDistance;
    const HitResult from = HitTestAt(press_point_);
    // A drag needs a cell under both the press and the pointer; a press beside the rows does not
    // start one.
    if (moved && from.hit && HitTestAt(point).hit) {
      drag_source_row_ = from.row;
      // Paints the new selection now, before the parent handles the drag.
      UpdateWindow(window());
      // The two arguments carry the press point here, not a row and a column.
      NotifyParent(press_point_.x, press_point_.y, PLN_BEGINDRAG);
    }
    // No tips and no hover cell while the button is held.
    return;
  }
  const HitResult hit = HitTestAt(point);
  TTTOOLINFOW tool{.cbSize = sizeof tool, .hwnd = window(), .uId = kRowTool};
  if (!hit.hit) {
    SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
    SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    hover_cell_ = {-1, -1};
    HideTitleTip();
    return;
  }
  // The failure tip belongs to the number cell of one row and goes as soon as the pointer leaves
  // that cell.
  if (info_tip_row_ != hit.row || hit.column != 0) {
    info_tip_.Hide();
    info_tip_row_ = -1;
  }
  hover_cell_ = {hit.column, hit.row};
  SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
  SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  TitleTipRule(hit, point);
}

// Shows a cell's text in a tip laid over the cell. title_tip_cell_ remembers the cell on show, so
// further moves inside it return at once.
void CPlaylistListCtrl::TitleTipRule(const HitResult& hit, POINT point) {
  if (title_tip_cell_.x == hit.column && title_tip_cell_.y == hit.row) return;
  RECT cell{};
  if (!GetRowRect(hit.row, cell)) {
    HideTitleTip();
    return;
  }
  cell.left = hit.column == 0 ? 0 : column_widths_[0];
  cell.right = std::min<LONG>(cell.right, cell.left + column_widths_[hit.column] - 1);
  RECT text = TextRectOf(cell, hit.column);
  // In the margin around the text nothing changes, whether a tip is up or not.
  if (!ui::Contains(text, point)) return;
  const std::wstring content =
      hit.column == 0 ? std::to_wstring(hit.row + 1) : rows_.at(hit.row).text;
  if (content.empty()) {
    HideTitleTip();
    return;
  }
  // Takes the RECT as its two corner points and turns both into screen coordinates.
  MapWindowPoints(window(), nullptr, reinterpret_cast<POINT*>(&text), 2);
  if (title_tip_.Show(text, content, L"")) {
    title_tip_cell_ = {hit.column, hit.row};
  } else {
    // Resets title_tip_cell_ too, so the next move over this cell tries again.
    HideTitleTip();
  }
}

void CPlaylistListCtrl::OnHover(POINT point) {
  const HitResult hit = HitTestAt(point);
  if (!hit.hit || hit.column != 0 || !rows_.at(hit.row).item.failed) return;
  // The hover comes again whenever the pointer moves and rests; a tip already up for this row
  // stays where it is.
  if (info_tip_row_ == hit.row) return;
  info_tip_row_ = hit.row;
  info_tip_.Show(rows_.at(hit.row).item.failure_reason, ui::ToScreen(window(), point));
}

void CPlaylistListCtrl::OnKey(WPARAM key) {
  StopSmoothScroll();
  const bool control = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const auto reselect = [&] {
    // With Control held the focus moves and the selection stays. With Shift, Select extends from
    // the anchor: from row 4, Shift and Down select 4 and 5.
    if (!control) Select(rows_.focus_row(), rows_.focus_column(), shift ? kShiftKey : 0);
  };
  const auto navigate = [&](ListKey list_key) {
    // With no rows, FocusAfterKey would have no last row to stop at.
    if (rows_.count() == 0) return;
    rows_.set_focus_row(FocusAfterKey(list_key, rows_.CurrentFocus(), Metrics()));
    // Scrolls before selecting, so that Select finds the row in view and starts no delayed scroll.
    EnsureVisible(rows_.focus_row());
    reselect();
  };
  switch (key) {
    case VK_HOME:
      navigate(ListKey::kHome);
      break;
    case VK_END:
      navigate(ListKey::kEnd);
      break;
    case VK_UP:
      navigate(ListKey::kUp);
      break;
    case VK_DOWN:
      navigate(ListKey::kDown);
      break;
    case VK_PRIOR:
      navigate(ListKey::kPageUp);
      break;
    case VK_NEXT:
      navigate(ListKey::kPageDown);
      break;
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
      reselect();
      break;
    case VK_RETURN:
      NotifyParent(-1, -1, PLN_RETURN);
      reselect();
      break;
    case VK_DELETE:
      NotifyParent(-1, -1, PLN_DELETE);
      // If the parent removed the focus row in answer to PLN_DELETE, the focus is now -1, which
      // Select rejects.
      reselect();
      break;
    case 'A':
      if (control) {
        rows_.SelectAll();
        Invalidate();
      }
      break;
    default:
      break;
  }
}

void CPlaylistListCtrl::OnWheel(int delta) {
  HideTitleTip();
  const int lines = delta * wheel_lines_ / WHEEL_DELTA;
  // A positive delta scrolls up, hence the minus: one notch of 120 with 3 lines and rows of 20
  // takes position 100 to 40.
  int position = Position() - lines * row_height_;
  if (lines > 0 && position < 1) position = 0;
  SetPosition(position);
  Invalidate();
}

// Works out the target in pixels, moves the bar there at once and then animates the picture
// towards it. Targets past the end are allowed, since SetScrollPos limits them.
void CPlaylistListCtrl::OnVScroll(int request) {
  HideTitleTip();
  const int position = Position();
  const int height = ui::Height(ui::ClientRect(window()));
  int target = position;
  bool animated = true;
  switch (request) {
    case SB_LINEUP:
      target = std::max(position - row_height_, 0);
      break;
    case SB_LINEDOWN:
      target = position + row_height_;
      break;
    case SB_PAGEUP:
      target = std::max(position - height, 0);
      break;
    case SB_PAGEDOWN:
      target = position + height;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // Asks for the tracking position because the message carries just 16 bits of it, and 4000
      // rows of 20 pixels already need 80000.
      SCROLLINFO info{.cbSize = sizeof info, .fMask = SIF_TRACKPOS};
      GetScrollInfo(window(), SB_VERT, &info);
      if (info.nTrackPos == position) return;
      target = info.nTrackPos;
      animated = false;
      break;
    }
    case SB_TOP:
      target = 0;
      animated = false;
      break;
    case SB_BOTTOM:
      target = rows_.count() * row_height_;
      animated = false;
      break;
    case SB_ENDSCROLL:
      // Comes when the button is released. Until then the flag stays set, even after an animation
      // has ended, so the repeated requests of a held arrow jump without animating and the next
      // click animates again.
      animation_running_ = false;
      return;
    default:
      return;
  }
  const int old_first = first_visible();
  SetPosition(target);
  if (!animated || animation_running_) {
    StopSmoothScroll();
  } else if (first_visible() != old_first) {
    StartSmoothScroll(old_first, first_visible());
  }
}

void CPlaylistListCtrl::StartSmoothScroll(int from_row, int to_row) {
  const int rows = std::abs(to_row - from_row);
  const RECT client = ui::ClientRect(window());
  // High enough for the old and the new view together: 6 rows in view moved by 3 make 9 rows, 180
  // pixels at 20 each.
  snapshot_height_ = (visible_rows_with_partial() + rows) * row_height_;
  const ui::ClientDc screen(window());
  snapshot_.reset(CreateCompatibleBitmap(screen, ui::Width(client), snapshot_height_));
  if (!snapshot_) return;
  {
    const ui::BitmapDc dc(snapshot_.get());
    const RECT area = ui::RectAt(0, 0, ui::Width(client), snapshot_height_);
    ui::FillSolid(dc, area, GetSysColor(COLOR_WINDOW));
    // Starts at the upper of the two views and draws below the last row as well, so the whole
    // bitmap has content.
    for (int row = std::min(from_row, to_row), top = 0; top < snapshot_height_;
         ++row, top += row_height_) {
      const RECT band{0, top, column_widths_[0] + column_widths_[1] - 1, top + row_height_};
      if (row < rows_.count()) {
        PaintRow(dc, row, band, area);
      } else {
        PaintFiller(dc, row, band);
      }
    }
  }
  scrolling_down_ = to_row > from_row;
  offsets_ = SmoothScrollOffsets(rows, row_height_);
  next_offset_ = 0;
  animation_running_ = true;
  SetTimer(window(), kSmoothScrollTimer, kSmoothScrollPeriod, nullptr);
  // Shows the first step now and not a timer period later.
  SmoothScrollStep();
}

void CPlaylistListCtrl::SmoothScrollStep() {
  if (!snapshot_ || next_offset_ >= offsets_.size()) {
    // Stopping also repaints, which replaces the copied picture with the real rows.
    StopSmoothScroll();
    return;
  }
  const int offset = offsets_[next_offset_++];
  const RECT client = ui::ClientRect(window());
  // Going down, the old view is at the top of the snapshot and the new one at the bottom. With 180
  // pixels, 6 rows of 20 in view and offsets from 46 to 0, the source moves from 14 to 60. Going
  // up, the offset is the source itself and runs down to 0, where the new view lies.
  const int source_y = scrolling_down_
                           ? snapshot_height_ - visible_rows_with_partial() * row_height_ - offset
                           : offset;
  const ui::ClientDc dc(window());
  const ui::BitmapDc source(snapshot_.get());
  BitBlt(dc, 0, 0, ui::Width(client), ui::Height(client), source, 0, source_y, SRCCOPY);
}

void CPlaylistListCtrl::StopSmoothScroll() {
  if (!snapshot_ && offsets_.empty()) return;
  KillTimer(window(), kSmoothScrollTimer);
  snapshot_.reset();
  offsets_.clear();
  Invalidate();
}

void CPlaylistListCtrl::Paint(HDC dc, const RECT& clip) {
  ui::FillSolid(dc, clip, GetSysColor(COLOR_WINDOW));
  // The number column follows the row count, and the text column takes the rest: with a client
  // width of 200 and a count 14 pixels wide, they get 39 and 161.
  column_widths_[0] = ui::MeasureText(dc, std::to_wstring(rows_.count())).cx + kNumberColumnPadding;
  column_widths_[1] = ui::Width(ui::ClientRect(window())) - column_widths_[0];
  const ui::ScopedSelect font(dc, font_);
  const int right = column_widths_[0] + column_widths_[1] - 1;
  int row = first_visible();
  // Starts at 0 and not at a part of a row, as GetRowRect and HitTest also assume.
  for (int top = 0; top < clip.bottom; top += row_height_, ++row) {
    const RECT band{0, top, right, top + row_height_};
    if (band.bottom <= clip.top) continue;
    if (row < rows_.count()) {
      PaintRow(dc, row, band, clip);
    } else {
      PaintFiller(dc, row, band);
    }
  }
}

void CPlaylistListCtrl::PaintRow(HDC dc, int row, const RECT& band, const RECT& clip) {
  const ListRow& source = rows_.at(row);
  const bool playing = source.item.id == rows_.playing_id();
  const bool failed = source.item.failed;
  const bool selected = rows_.IsSelected(row);
  const bool active = GetFocus() == window();
  if (selected) {
    RECT fill = band;
    InflateRect(&fill, -1, 0);
    ui::FillSolid(dc, fill, active ? kSelectedFocused : kSelected);
  }
  // A selected row counts as plain window colour here, so the cell fill below is skipped and does
  // not cover the selection colour.
  const COLORREF background = row % 2 == 0 && !selected ? kStripe : GetSysColor(COLOR_WINDOW);
  // Declared before the ScopedSelect that uses it, so it is deleted after that one has gone.
  ui::UniqueFont bold;
  if (playing) {
    LOGFONTW description{};
    GetObjectW(font_.get(), sizeof description, &description);
    description.lfWeight = FW_BOLD;
    bold = ui::MakeFont(description);
  }
  const ui::ScopedSelect font(dc, playing ? bold.get() : font_.get());
  int left = band.left;
  for (int column = 0; column < 2; ++column) {
    // The cell stops one pixel short of its column, and the grid line is drawn there: widths 39
    // and 161 give cells 0 to 38 and 39 to 199.
    const RECT cell{left, band.top, left + column_widths_[column] - 1, band.bottom};
    left = cell.right + 1;
    if (cell.right < clip.left || cell.right == cell.left) continue;
    if (cell.left > clip.right) break;
    if (background != GetSysColor(COLOR_WINDOW)) FillRound(dc, cell, background);
    const std::wstring text = column == 0 ? std::to_wstring(row + 1) : source.text;
    if (!text.empty()) {
      // White on a selected row wins over the failure colour.
      const COLORREF colour = selected ? RGB(255, 255, 255) : failed ? kFailedText : kTextColour;
      ui::DrawPlainText(dc, text, TextRectOf(cell, column), colour,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_LEFT);
    }
    if (column == 0) {
      const int middle = (cell.top + cell.bottom) / 2;
      // There is room for one mark at the right of the number, and failure goes before playing.
      if (failed) {
        const RECT mark{cell.right - 8, cell.top, cell.right, cell.bottom};
        ui::DrawPlainText(dc, L"！", mark, selected ? RGB(255, 255, 255) : kFailedText,
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      } else if (playing) {
        const POINT corners[] = {
            {cell.right - 7, middle - 3}, {cell.right - 7, middle + 3}, {cell.right - 4, middle}};
        const ui::ScopedSelect brush(dc, GetStockObject(BLACK_BRUSH));
        const ui::ScopedSelect pen(dc, GetStockObject(BLACK_PEN));
        Polygon(dc, corners, 3);
      }
    }
    ui::DrawLine(dc, {cell.right, cell.top}, {cell.right, cell.bottom}, kGrid);
  }
}

// Continues the stripes below the last row. `position` counts on from the rows, so after rows 0 to
// 2 the filler at 3 is plain and the one at 4 is striped.
void CPlaylistListCtrl::PaintFiller(HDC dc, int position, const RECT& band) {
  const COLORREF background = position % 2 == 0 ? kStripe : GetSysColor(COLOR_WINDOW);
  int left = band.left;
  for (int column = 0; column < 2; ++column) {
    const RECT cell{left, band.top, left + column_widths_[column] - 1, band.bottom};
    left = cell.right + 1;
    FillRound(dc, cell, background);
    ui::DrawLine(dc, {cell.right, cell.top}, {cell.right, cell.bottom}, kGrid);
  }
}

}  // namespace ovix::marlet
