#pragma once

#include <windows.h>

#include "common/ui/gdi.h"

namespace ovix::marlet {

// Every popup menu of the library, owner-drawn in one look: a blue strip on the left, a white dot
// for a check mark, light highlight bars and right-aligned accelerator texts. Made on the stack for
// one menu: build the items on `menu()` with the system's functions, then track. While it tracks,
// the owner's window procedure is replaced so that the menu's measure and draw messages reach it.
// UI thread only, one menu at a time.
class CSkinMenu {
 public:
  CSkinMenu();
  CSkinMenu(const CSkinMenu&) = delete;
  CSkinMenu& operator=(const CSkinMenu&) = delete;
  ~CSkinMenu();

  bool CreatePopupMenu();
  HMENU menu() const { return menu_.get(); }

  // With TPM_RETURNCMD the chosen command, 0 for none. A point on no monitor is moved into the
  // nearest one's work area, horizontally only.
  BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT* exclude = nullptr);

  // Measures of the look, for tests.
  static constexpr int kIconWidth = 16;
  static constexpr int kIconHeight = 15;
  static constexpr int kStripWidth = kIconWidth + 4;
  static constexpr int kSeparatorHeight = 3;
  static constexpr COLORREF kBackground = RGB(232, 246, 255);
  static constexpr COLORREF kStripColour = RGB(115, 190, 238);
  static constexpr COLORREF kHighlight = RGB(200, 222, 255);
  static constexpr COLORREF kHighlightFrame = RGB(161, 210, 230);
  static constexpr COLORREF kSeparator = RGB(181, 228, 255);

  // The width that an item of `characters` characters and `text_width` pixels asks for.
  static int ItemWidth(int text_width, int characters);

 private:
  static LRESULT CALLBACK MenuProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void MakeOwnerDrawn(HMENU menu) const;
  void Measure(MEASUREITEMSTRUCT& item) const;
  void Draw(const DRAWITEMSTRUCT& item) const;

  ui::UniqueMenu menu_;
  ui::UniqueFont font_;
  ui::UniqueImageList images_;
};

}  // namespace ovix::marlet
