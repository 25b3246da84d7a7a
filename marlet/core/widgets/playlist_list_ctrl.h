#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ui/gdi.h"
#include "common/ui/window.h"
#include "marlet/core/widgets/list_geometry.h"
#include "marlet/core/widgets/list_rows.h"
#include "marlet/core/widgets/tips.h"

namespace ovix::marlet {

// Notifications to the parent, sent as WM_NOTIFY with a `ListNotify`.
enum ListNotification : int {
  PLN_SELCHANGED = -1501,
  PLN_CLICK = -1502,
  PLN_RCLICK = -1503,
  PLN_DBLCLK = -1504,
  PLN_DROPPED = -1508,
  PLN_BEGINDRAG = -1509,
  PLN_DELETE = -1510,
  PLN_RETURN = -1511,
};

struct ListNotify {
  NMHDR header;
  int32_t row;
  int32_t column;
  int16_t reserved_short;
  int32_t reserved[2];
};

// The playlist's list: two columns without a header, the row numbers and the names, striped, with
// a multiple selection, keyboard and mouse navigation, smooth scrolling, a title tip over cut
// texts and an info tip over failed items. Paints every pixel itself, on its owner's thread.
class CPlaylistListCtrl : public ui::Window {
 public:
  static constexpr COLORREF kTextColour = RGB(73, 96, 138);
  static constexpr COLORREF kStripe = RGB(242, 247, 253);
  static constexpr COLORREF kSelectedFocused = RGB(127, 206, 255);
  static constexpr COLORREF kSelected = RGB(147, 226, 255);
  static constexpr COLORREF kFailedText = RGB(250, 172, 76);
  static constexpr COLORREF kGrid = RGB(208, 231, 242);

  using DropHandler = std::function<void(HDROP)>;

  ~CPlaylistListCtrl() override { Destroy(); }

  bool Create(HWND parent, const RECT& bounds, UINT id);
  void SetDropHandler(DropHandler handler) { drop_handler_ = std::move(handler); }

  ListRows& rows() { return rows_; }
  const ListRows& rows() const { return rows_; }

  // After the rows changed: the scroll range and a repaint.
  void Refresh();
  void RedrawRow(int row);
  bool EnsureVisible(int row);
  HitResult HitTestAt(POINT point) const;
  // The row's band in client coordinates; false unless it is among the visible rows.
  bool GetRowRect(int row, RECT& rect) const;
  int first_visible() const { return Metrics().first_visible(); }
  int visible_rows() const { return Metrics().visible_rows(); }
  int visible_rows_with_partial() const { return Metrics().visible_rows_with_partial(); }
  int row_height() const { return row_height_; }
  int drag_source_row() const { return drag_source_row_; }
  void NotifyParent(int row, int column, int code) const;
  void SelectRow(int row);

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  bool OnCreate();
  void BuildFonts();
  ListMetrics Metrics() const;
  std::vector<int> ColumnWidths() const { return {column_widths_[0], column_widths_[1]}; }
  void ResetScrollBar();
  void FlushRange();
  void SetPosition(int position);
  int Position() const;

  void Paint(HDC dc, const RECT& clip);
  void PaintRow(HDC dc, int row, const RECT& band, const RECT& clip);
  void PaintFiller(HDC dc, int position, const RECT& band);

  void OnPress(POINT point, WPARAM keys);
  void OnLeftDown(POINT point, WPARAM keys);
  void OnLeftUp(POINT point, WPARAM keys);
  void OnMouseMove(POINT point, WPARAM keys);
  void OnHover(POINT point);
  void OnKey(WPARAM key);
  void OnVScroll(int request);
  void OnWheel(int delta);
  void Select(int row, int column, int keys);

  void HideTitleTip();
  void CloseTitleTip() { title_tip_.Hide(); }
  void TitleTipRule(const HitResult& hit, POINT point);

  void StartSmoothScroll(int from_row, int to_row);
  void SmoothScrollStep();
  void StopSmoothScroll();

  ListRows rows_;
  int column_widths_[2] = {25, 25};
  int row_height_ = 20;
  int wheel_lines_ = 3;
  ui::UniqueFont font_;
  ui::UniqueFont underlined_font_;
  HWND tooltip_ = nullptr;
  CVrnPlayListTip title_tip_;
  CInfoTip info_tip_;
  DropHandler drop_handler_;

  int drag_source_row_ = -1;
  int info_tip_row_ = -1;
  POINT title_tip_cell_{-1, -1};
  POINT hover_cell_{-1, -1};
  POINT press_point_{};
  bool captured_ = false;
  bool leave_armed_ = false;
  // A new scroll range waits for the posted message that sets it.
  bool range_pending_ = false;

  // Smooth scrolling: rows painted once, then copied at falling offsets.
  ui::UniqueBitmap snapshot_;
  int snapshot_height_ = 0;
  bool scrolling_down_ = false;
  std::vector<int> offsets_;
  size_t next_offset_ = 0;
  bool animation_running_ = false;
};

}  // namespace ovix::marlet
