#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/ui/gdi.h"
#include "common/ui/window.h"

namespace ovix::marlet {

class CVrnSearchEditCtrl;

// Sent to the strip's parent when another item was selected; wParam and lParam 0.
inline constexpr UINT WM_CUSTOMTAB_SELCHANGED = 33868;

// A 25-pixel band of picture tabs, each bound to a window that the strip shows below the band.
// During a search the band shows a caption in their place, "搜索 "keyword", 共 n 项.", with the
// back link "返回榜单", which empties the search edit.
class CCustomTabCtrl : public ui::Window {
 public:
  static constexpr int kBandHeight = 25;
  static constexpr SIZE kItemSize{57, 20};
  static constexpr int kItemStep = 67;
  static constexpr wchar_t kBackLink[] = L"返回榜单";

  ~CCustomTabCtrl() override { Destroy(); }

  bool Create(HWND parent);
  // Hides `window` and places it below the band; the first item, or one added with `select`,
  // becomes the selected one.
  void AddItem(const std::wstring& text, HWND window, bool select);
  // Binds another window to an item; the item's old window is hidden.
  void SetItemWindow(int index, HWND window);
  HWND GetItemWindow(int index) const;
  // Selects another item and tells the parent.
  void SelectItem(int index);
  void SetSearchCaption(const std::wstring& keyword, int count, bool on);
  void SetSearchEdit(CVrnSearchEditCtrl* edit) { edit_ = edit; }

  int item_count() const { return static_cast<int>(items_.size()); }
  int selected_index() const { return selected_; }
  // The selected index when the caption appeared.
  int saved_index() const { return saved_; }
  bool caption_on() const { return caption_on_; }
  // The caption as a whole, or the selected item's text without one.
  std::wstring CaptionText() const;
  // Where "返回榜单" was last painted.
  const RECT& back_link() const { return back_link_; }
  // The item under `point`; in caption mode 0 on the back link, else -1.
  int HitTest(POINT point) const;

 private:
  struct Item {
    RECT rect{};
    std::wstring text;
    HWND window = nullptr;
  };

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  bool OnCreate();
  void ActivateItem(int index);
  void PlaceBelowBand(HWND window) const;
  void RepaintItem(int index) const;
  void Paint(HDC dc, const RECT& client);
  void PaintCaption(HDC dc, const RECT& client);

  bool caption_on_ = false;
  ui::UniqueImageList images_;
  ui::UniqueBitmap band_;
  ui::UniqueFont font_;
  ui::UniqueFont caption_font_;
  RECT back_link_{};
  std::vector<Item> items_;
  bool button_down_ = false;
  bool tracking_ = false;
  int hover_ = -1;
  int pressed_ = -1;
  int selected_ = 0;
  HWND current_ = nullptr;
  int saved_ = 0;
  int count_ = 0;
  CVrnSearchEditCtrl* edit_ = nullptr;
};

}  // namespace ovix::marlet
