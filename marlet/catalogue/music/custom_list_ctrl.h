#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "common/ui/gdi.h"
#include "common/ui/window.h"

namespace ovix::marlet {

// The first of the messages that a custom list sends for a row to play: this plus its kind.
inline constexpr UINT WM_PLAY_LIST_ITEM = 33798;

// A list with a vertical scroll bar: the bar's strip at the right edge, the rest client area, so
// that the list's own frame takes no clicks. Nothing without the bar or outside the window.
std::optional<LRESULT> ScrollBarHitTest(HWND list, POINT screen);

// Where the play button of a row sits.
RECT PlayButtonSquare(const RECT& row);

// A one-column list that paints its rows itself: a running number, the row's text and a play
// button. A click on the button, a double-click or the menu's "播放(&P)" sends
// WM_PLAY_LIST_ITEM + kind (wParam the row) to the notify window. Each row carries a value text
// that the list owns.
class CCustomListCtrl : public ui::Window {
 public:
  static constexpr int kRowHeight = 20;
  static constexpr WORD kPlayCommand = 1001;
  static constexpr COLORREF kEvenRow = RGB(242, 247, 253);
  static constexpr COLORREF kSelected = RGB(127, 206, 255);
  static constexpr COLORREF kSelectedUnfocused = RGB(147, 226, 255);
  static constexpr COLORREF kText = RGB(76, 97, 142);
  static constexpr COLORREF kLine = RGB(208, 231, 242);

  explicit CCustomListCtrl(int kind) : kind_(kind) {}
  ~CCustomListCtrl() override { Destroy(); }

  bool Create(HWND parent, UINT id, DWORD style);
  void SetNotifyWindow(HWND window) { notify_ = window; }

  // Appends a row; its index, or -1.
  int AddRow(const std::wstring& text, std::wstring value);
  void DeleteAllRows();
  int row_count() const;
  std::wstring RowText(int row) const;
  // Null for a row that does not exist.
  const std::wstring* RowValue(int row) const;

  struct Hover {
    int row = -1;
    int part = -1;
    bool operator==(const Hover&) const = default;
  };
  Hover HitTest(POINT point) const;
  RECT RowRect(int row) const;
  int selected() const { return selected_; }
  Hover hover() const { return hover_; }
  void NotifyPlay(int row) const;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnCreate();
  void Paint(HDC dc, const RECT& clip) const;
  void PaintRow(HDC dc, int row, const RECT& rect, int number_width) const;
  void RepaintRow(int row) const;
  void Select(int row);
  void FollowCursor();
  void ShowMenu(POINT point);
  void FreeValue(int row) const;

  int kind_;
  ui::UniqueImageList play_images_;
  ui::UniqueFont font_;
  ui::UniquePen pen_;
  bool double_clicked_ = false;
  bool tracking_ = false;
  bool button_down_ = false;
  HWND notify_ = nullptr;
  Hover hover_;
  int selected_ = -1;
};

}  // namespace ovix::marlet
