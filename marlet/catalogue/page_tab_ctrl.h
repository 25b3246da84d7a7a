#pragma once

#include <windows.h>

#include <vector>

#include "common/ui/gdi.h"
#include "common/ui/window.h"

namespace ovix::marlet {

// The area below (or beside) the tabs where the pages go: `client` less the tab rows, a gap of
// `strip_gap` and the margin. `tab` is tab 0's rectangle.
RECT PageArea(const RECT& client, const RECT& tab, int rows, DWORD style, int margin = 0,
              int strip_gap = 3);

// A tab control whose tabs each own one page window and show it below them. The page windows stay
// their creator's: removing a page hides it and hands it back.
class CPageTabCtrl : public ui::Window {
 public:
  bool Create(const wchar_t* class_name, HWND parent, const RECT& bounds, UINT id, DWORD style);

  // The new tab's index.
  int InsertPage(const wchar_t* text, HWND page, bool select, int image = -1, LPARAM parameter = 0);
  void ShowPage(int index);
  // The removed page's window, or null for an index outside the pages.
  HWND RemovePage(int index);
  void RemoveAllPages();
  // Puts another window in a tab's place and shows it when that tab is current; the old window is
  // hidden and handed back.
  HWND SetPageWindow(int index, HWND page);
  void PlacePages() const;
  RECT GetPageArea() const;
  int page_count() const { return static_cast<int>(pages_.size()); }
  int active() const { return active_; }
  HWND page(int index) const;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  virtual void OnPageRemoved(int) {}

 private:
  void ApplyFont();

  std::vector<HWND> pages_;
  int active_ = -1;
  HWND active_window_ = nullptr;
  ui::UniqueFont horizontal_font_;
  ui::UniqueFont font_90_;
  ui::UniqueFont font_270_;
};

// The channel list's tab strip, painted from bitmaps: a stretched strip and tab backgrounds of a
// mask, a hovered and a selected image.
class CVrnTabViewCtrl : public CPageTabCtrl {
 public:
  static constexpr COLORREF kText = 0xF2DBA5;
  static constexpr COLORREF kSelectedText = 0xFFFFFF;
  // Tabs sit 3 pixels right and 5 lower than the system puts them, and end at y 27.
  static RECT SkinnedItemRect(RECT system_rect);

  bool Create(HWND parent, const RECT& bounds, UINT id);
  int hover() const { return hover_; }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  RECT ItemRect(int index) const;
  int HitTab(POINT point) const;
  void RedrawTab(int index) const;
  void Paint(HDC dc);
  void PaintTabBackground(HDC dc, const RECT& tab, int image) const;

  ui::UniqueBitmap tab_images_;
  ui::UniqueBitmap strip_;
  int hover_ = -1;
};

}  // namespace ovix::marlet
