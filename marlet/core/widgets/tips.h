#pragma once

#include <string>

#include "common/ui/gdi.h"
#include "common/ui/window.h"

namespace ovix::marlet {

// Shows the whole text of a truncated list cell over the cell. Clicks on it go to the list below.
class CVrnPlayListTip : public ui::Window {
 public:
  static constexpr COLORREF kOuterFrame = RGB(220, 220, 220);
  static constexpr COLORREF kInnerFrame = RGB(245, 245, 245);
  static constexpr COLORREF kGradientTop = RGB(250, 250, 250);
  static constexpr COLORREF kGradientBottom = RGB(235, 235, 235);

  ~CVrnPlayListTip() override { Destroy(); }

  // `framed` picks the gradient look over the plain one.
  bool Create(HWND owner, bool framed = true);
  // False when the text fits the rectangle (screen coordinates) and no tip is needed.
  bool Show(const RECT& text_rect, const std::wstring& text, const std::wstring& row_text);
  void Hide();

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Paint(HDC dc);
  void PassToOwner(UINT message, WPARAM wparam, LPARAM lparam);

  HWND owner_ = nullptr;
  bool framed_ = true;
  std::wstring row_text_;
  ui::UniqueFont font_;
  HWND tooltip_ = nullptr;
};

// A small white popup with word-wrapped text, for the reason an item failed.
class CInfoTip : public ui::Window {
 public:
  static constexpr int kWidth = 200;
  static constexpr int kLineHeight = 15;

  ~CInfoTip() override { Destroy(); }

  bool Create(HWND owner);
  // At `point` on the screen, opening away from the screen's edges.
  void Show(const std::wstring& text, POINT point);
  void Hide() const;

  // The tip's size for a text of `text_width` pixels.
  static SIZE SizeFor(int text_width);
  // Its top-left corner for a cursor at `point` on a screen of `screen` size.
  static POINT PlaceFor(POINT point, SIZE size, SIZE screen);

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Paint(HDC dc, const RECT& client) const;

  std::wstring text_;
  ui::UniqueFont font_;
  ui::UniqueBrush frame_;
};

}  // namespace ovix::marlet
