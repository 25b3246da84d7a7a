#include "marlet/catalogue/page_tab_ctrl.h"

#include <commctrl.h>
#include <olectl.h>

#include <algorithm>

#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "marlet/core/res/resource_ids.h"
#include "marlet/core/widgets/owner_paint.h"

namespace ovix::marlet {
namespace {

constexpr int kCapWidth = 25;
constexpr int kStripCapWidth = 48;
constexpr int kMaxTabText = 15;

}  // namespace

RECT PageArea(const RECT& client, const RECT& tab, int rows, DWORD style, int margin,
              int strip_gap) {
  RECT area = client;
  if (IsRectEmpty(&client)) return area;
  const int height = tab.top + rows * (tab.bottom - tab.top) + strip_gap;
  const int width = strip_gap + rows * (tab.right - tab.left) + tab.left;
  if (!(style & TCS_VERTICAL)) {
    if (style & TCS_BOTTOM) {
      area = {area.left + margin, area.top + margin, area.right - margin, area.bottom - height};
    } else {
      area = {area.left + margin, area.top + height, area.right - margin, area.bottom - margin};
    }
  } else if (!(style & TCS_RIGHT)) {
    area = {area.left + width, area.top + margin, area.right - margin, area.bottom - margin};
  } else {
    area = {area.left + margin, area.top + margin, area.right - width, area.bottom - margin};
  }
  return area;
}

bool CPageTabCtrl::Create(const wchar_t* class_name, HWND parent, const RECT& bounds, UINT id,
                          DWORD style) {
  return ui::Window::Create(
      {.name = class_name, .superclass_of = WC_TABCONTROLW},
      {.parent = parent,
       .bounds = bounds,
       .style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | style,
       .id = id});
}

HWND CPageTabCtrl::page(int index) const {
  return index >= 0 && index < page_count() ? pages_[index] : nullptr;
}

int CPageTabCtrl::InsertPage(const wchar_t* text, HWND page, bool select, int image,
                             LPARAM parameter) {
  ShowWindow(page, SW_HIDE);
  pages_.push_back(page);
  TCITEMW item{.mask = TCIF_TEXT, .pszText = const_cast<wchar_t*>(text)};
  if (image != -1) {
    item.mask |= TCIF_IMAGE;
    item.iImage = image;
  }
  if (parameter) {
    item.mask |= TCIF_PARAM;
    item.lParam = parameter;
  }
  const auto index = static_cast<int>(
      SendMessageW(window(), TCM_INSERTITEMW, 0x8000, reinterpret_cast<LPARAM>(&item)));
  const RECT area = GetPageArea();
  SetWindowPos(page, nullptr, area.left, area.top, ui::Width(area), ui::Height(area),
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (select || page_count() == 1) ShowPage(page_count() - 1);
  return index;
}

void CPageTabCtrl::ShowPage(int index) {
  if (index < 0 || index >= page_count()) return;
  if (index != active_) {
    if (IsWindow(active_window_)) ShowWindow(active_window_, SW_HIDE);
    active_window_ = pages_[index];
    ShowWindow(active_window_, SW_SHOW);
    SetFocus(active_window_);
    InvalidateRect(active_window_, nullptr, TRUE);
    active_ = index;
    SendMessageW(window(), TCM_SETCURSEL, index, 0);
  } else {
    ShowWindow(active_window_, SW_SHOW);
    InvalidateRect(active_window_, nullptr, TRUE);
  }
}

HWND CPageTabCtrl::RemovePage(int index) {
  if (index < 0 || index >= page_count()) return nullptr;
  int next = -2;
  if (index == active_) {
    active_ = -1;
    active_window_ = nullptr;
    next = page_count() < 2 ? -1 : index == 0 ? 0 : index - 1;
  } else if (index < active_) {
    --active_;
  }
  OnPageRemoved(index);
  const HWND removed = pages_[index];
  pages_.erase(pages_.begin() + index);
  if (IsWindow(window())) SendMessageW(window(), TCM_DELETEITEM, index, 0);
  if (next >= 0) ShowPage(next);
  return removed;
}

void CPageTabCtrl::RemoveAllPages() {
  for (int index = page_count() - 1; index >= 0; --index) RemovePage(index);
}

HWND CPageTabCtrl::SetPageWindow(int index, HWND page) {
  if (index < 0 || index >= page_count() || !page) return nullptr;
  const HWND old = std::exchange(pages_[index], page);
  ShowWindow(old, SW_HIDE);
  const RECT area = GetPageArea();
  SetWindowPos(page, nullptr, area.left, area.top, ui::Width(area), ui::Height(area),
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (index == active_) {
    active_window_ = page;
    ShowWindow(page, SW_SHOW);
  } else {
    ShowWindow(page, SW_HIDE);
  }
  return old;
}

void CPageTabCtrl::PlacePages() const {
  const RECT area = GetPageArea();
  for (const HWND page : pages_) {
    SetWindowPos(page, nullptr, area.left, area.top, ui::Width(area), ui::Height(area),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(page, nullptr, TRUE);
  }
}

RECT CPageTabCtrl::GetPageArea() const {
  RECT tab{};
  SendMessageW(window(), TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
  const auto rows = static_cast<int>(SendMessageW(window(), TCM_GETROWCOUNT, 0, 0));
  return PageArea(ui::ClientRect(window()), tab, std::max(rows, 1),
                  static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_STYLE)));
}

void CPageTabCtrl::ApplyFont() {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_STYLE));
  HFONT font = horizontal_font_.get();
  if (style & TCS_VERTICAL) font = style & TCS_RIGHT ? font_270_.get() : font_90_.get();
  SendMessageW(window(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

LRESULT CPageTabCtrl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = DefaultProc(message, wparam, lparam);
      LOGFONTW description = ui::MessageFont();
      horizontal_font_ = ui::MakeFont(description);
      description.lfEscapement = description.lfOrientation = 900;
      font_90_ = ui::MakeFont(description);
      description.lfEscapement = description.lfOrientation = 2700;
      font_270_ = ui::MakeFont(description);
      ApplyFont();
      return result;
    }
    case WM_DESTROY:
      RemoveAllPages();
      break;
    case WM_WINDOWPOSCHANGED: {
      // The system control lays its tabs out for the new size in its own handling, and the pages
      // go below the tabs as they are then.
      const LRESULT result = DefaultProc(message, wparam, lparam);
      PlacePages();
      return result;
    }
    case OCM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lparam)->code == static_cast<UINT>(TCN_SELCHANGE)) {
        ShowPage(static_cast<int>(SendMessageW(window(), TCM_GETCURSEL, 0, 0)));
      }
      return 0;
    default:
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

RECT CVrnTabViewCtrl::SkinnedItemRect(RECT system_rect) {
  OffsetRect(&system_rect, 3, 0);
  system_rect.top += 5;
  system_rect.bottom = 27;
  return system_rect;
}

bool CVrnTabViewCtrl::Create(HWND parent, const RECT& bounds, UINT id) {
  return CPageTabCtrl::Create(L"WTL_VrnTabViewCtrl", parent, bounds, id,
                              TCS_OWNERDRAWFIXED | TCS_BUTTONS);
}

RECT CVrnTabViewCtrl::ItemRect(int index) const {
  RECT rect{};
  SendMessageW(window(), TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
  return rect;
}

int CVrnTabViewCtrl::HitTab(POINT point) const {
  TCHITTESTINFO info{.pt = point};
  return static_cast<int>(SendMessageW(window(), TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

void CVrnTabViewCtrl::RedrawTab(int index) const {
  if (index < 0) return;
  const RECT rect = ItemRect(index);
  InvalidateRect(window(), &rect, FALSE);
}

LRESULT CVrnTabViewCtrl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      tab_images_ = ui::LoadBitmapResource(IDB_TAB);
      strip_ = ui::LoadBitmapResource(IDB_TAB_STRIP);
      hover_ = -1;
      return CPageTabCtrl::HandleMessage(message, wparam, lparam);
    case WM_NCHITTEST: {
      const POINT point = ui::ToClient(window(), ui::PointOf(lparam));
      const RECT area = GetPageArea();
      const RECT strip{area.left, 0, area.right, area.top};
      return ui::Contains(strip, point) ? HTCLIENT : HTNOWHERE;
    }
    case WM_MOUSEMOVE: {
      const int tab = HitTab(ui::PointOf(lparam));
      if (tab != hover_) {
        RedrawTab(hover_);
        RedrawTab(tab);
        hover_ = tab;
      }
      TRACKMOUSEEVENT track{.cbSize = sizeof track, .dwFlags = TME_LEAVE, .hwndTrack = window()};
      TrackMouseEvent(&track);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const int tab = HitTab(ui::PointOf(lparam));
      const auto current = static_cast<int>(SendMessageW(window(), TCM_GETCURSEL, 0, 0));
      if (tab < 0 || tab == current) return 0;
      SendMessageW(window(), TCM_SETCURSEL, tab, 0);
      RedrawTab(current);
      RedrawTab(tab);
      NMHDR notify{window(), static_cast<UINT_PTR>(GetDlgCtrlID(window())),
                   static_cast<UINT>(TCN_SELCHANGE)};
      SendMessageW(GetParent(window()), WM_NOTIFY, notify.idFrom,
                   reinterpret_cast<LPARAM>(&notify));
      return 0;
    }
    case WM_MOUSELEAVE:
      RedrawTab(hover_);
      hover_ = -1;
      return 0;
    case TCM_GETITEMRECT: {
      const LRESULT result = DefaultProc(message, wparam, lparam);
      if (result && lparam) {
        auto* rect = reinterpret_cast<RECT*>(lparam);
        *rect = SkinnedItemRect(*rect);
      }
      return result;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lparam);
      const auto count = static_cast<int>(DefaultProc(TCM_GETITEMCOUNT, 0, 0));
      for (int index = 0; index < count; ++index) {
        if (ui::Contains(ItemRect(index), info->pt)) {
          info->flags = TCHT_ONITEM;
          return index;
        }
      }
      info->flags = TCHT_NOWHERE;
      return -1;
    }
    default:
      if (const auto result = HandlePaintMessage(window(), message, wparam,
                                                 [this](HDC dc, const RECT&) { Paint(dc); })) {
        return *result;
      }
      break;
  }
  return CPageTabCtrl::HandleMessage(message, wparam, lparam);
}

void CVrnTabViewCtrl::Paint(HDC dc) {
  const RECT client = ui::ClientRect(window());
  const RECT area = GetPageArea();
  const RECT strip{area.left, 0, area.right, area.top};
  ui::FillSolid(dc, client, GetSysColor(COLOR_WINDOW));
  if (strip_) {
    const SIZE size = ui::BitmapSize(strip_.get());
    const ui::BitmapDc source(strip_.get());
    const int width = ui::Width(strip);
    const int height = ui::Height(strip);
    StretchBlt(dc, strip.left, 0, kStripCapWidth, height, source, 0, 0, kStripCapWidth, size.cy,
               SRCCOPY);
    StretchBlt(dc, strip.left + kStripCapWidth, 0, std::max(0, width - 2 * kStripCapWidth), height,
               source, kStripCapWidth, 0, 1, size.cy, SRCCOPY);
    StretchBlt(dc, strip.right - kStripCapWidth, 0, kStripCapWidth, height, source,
               size.cx - kStripCapWidth, 0, kStripCapWidth, size.cy, SRCCOPY);
  }
  const ui::ScopedSelect font(dc,
                              reinterpret_cast<HFONT>(SendMessageW(window(), WM_GETFONT, 0, 0)));
  const auto count = static_cast<int>(SendMessageW(window(), TCM_GETITEMCOUNT, 0, 0));
  for (int index = 0; index < count; ++index) {
    wchar_t text[kMaxTabText + 1] = {};
    TCITEMW item{.mask = TCIF_TEXT | TCIF_STATE,
                 .dwStateMask = TCIS_BUTTONPRESSED,
                 .pszText = text,
                 .cchTextMax = kMaxTabText + 1};
    SendMessageW(window(), TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
    const RECT tab = ItemRect(index);
    const bool selected =
        (item.dwState & TCIS_BUTTONPRESSED) || index == SendMessageW(window(), TCM_GETCURSEL, 0, 0);
    if (selected) {
      PaintTabBackground(dc, tab, 2);
    } else if (index == hover_) {
      PaintTabBackground(dc, tab, 1);
    }
    RECT text_area = tab;
    text_area.top += 5;
    ui::DrawPlainText(dc, text, text_area, selected ? kSelectedText : kText,
                      DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
}

void CVrnTabViewCtrl::PaintTabBackground(HDC dc, const RECT& tab, int image) const {
  if (!tab_images_) return;
  const SIZE size = ui::BitmapSize(tab_images_.get());
  const int width = size.cx / 3;
  const int height = ui::Height(tab);
  const int left = image * width;
  const ui::BitmapDc source(tab_images_.get());
  const auto cap = [&](int x, int source_offset) {
    StretchBlt(dc, x, tab.top, kCapWidth, height, source, source_offset, 0, kCapWidth, size.cy,
               SRCPAINT);
    StretchBlt(dc, x, tab.top, kCapWidth, height, source, left + source_offset, 0, kCapWidth,
               size.cy, SRCAND);
  };
  cap(tab.left, 0);
  if (ui::Width(tab) >= 2 * kCapWidth + 1) {
    StretchBlt(dc, tab.left + kCapWidth, tab.top, ui::Width(tab) - 2 * kCapWidth, height, source,
               left + kCapWidth + 1, 0, 1, size.cy, SRCCOPY);
  }
  cap(tab.right - kCapWidth, width - kCapWidth);
}

}  // namespace ovix::marlet
