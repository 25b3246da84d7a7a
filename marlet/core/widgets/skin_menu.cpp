#include "marlet/core/widgets/skin_menu.h"

#include <algorithm>
#include <string>

#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "common/ui/paint.h"

namespace ovix::marlet {
namespace {

// The menu that draws, and the owner's procedure while a menu tracks.
CSkinMenu* current_menu = nullptr;
WNDPROC saved_proc = nullptr;

constexpr int kMaxItemText = 260;

std::wstring ItemText(HMENU menu, UINT position) {
  wchar_t text[kMaxItemText] = {};
  GetMenuStringW(menu, position, text, kMaxItemText, MF_BYPOSITION);
  return text;
}

}  // namespace

CSkinMenu::CSkinMenu()
    : font_(ui::MakeFont(ui::MenuFont())),
      images_(ImageList_Create(kIconWidth, kIconHeight, ILC_COLOR32 | ILC_MASK, 1, 500)) {
  current_menu = this;
}

CSkinMenu::~CSkinMenu() {
  if (current_menu == this) current_menu = nullptr;
}

bool CSkinMenu::CreatePopupMenu() {
  menu_.reset(::CreatePopupMenu());
  return static_cast<bool>(menu_);
}

int CSkinMenu::ItemWidth(int text_width, int characters) {
  int reserve = 0;
  if (characters > 0) {
    const int width = text_width + 3;
    reserve = width + 3 * (width / characters);
  }
  return kIconWidth + 12 + reserve;
}

BOOL CSkinMenu::TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT* exclude) {
  if (!menu_ || !IsWindow(owner)) return 0;
  const POINT point{x, y};
  if (!MonitorFromPoint(point, MONITOR_DEFAULTTONULL)) {
    MONITORINFO info{.cbSize = sizeof info};
    if (GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info)) {
      x = std::clamp<int>(x, info.rcWork.left, info.rcWork.right);
    }
  }
  saved_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MenuProc)));
  const BOOL result = ::TrackPopupMenu(menu_.get(), flags, x, y, 0, owner, exclude);
  SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved_proc));
  saved_proc = nullptr;
  return result;
}

LRESULT CALLBACK CSkinMenu::MenuProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      if (item->CtlType != ODT_MENU || !current_menu) break;
      current_menu->Measure(*item);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item->CtlType != ODT_MENU || !current_menu) break;
      current_menu->Draw(*item);
      return TRUE;
    }
    case WM_INITMENUPOPUP:
      if (!current_menu) break;
      current_menu->MakeOwnerDrawn(current_menu->menu());
      return TRUE;
    default:
      break;
  }
  return CallWindowProcW(saved_proc, window, message, wparam, lparam);
}

void CSkinMenu::MakeOwnerDrawn(HMENU menu) const {
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    MENUITEMINFOW info{.cbSize = sizeof info, .fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID};
    if (!GetMenuItemInfoW(menu, position, TRUE, &info)) continue;
    if (info.fType & MFT_OWNERDRAW) continue;
    // The type changes and the text, state and id stay; the position becomes the item data.
    MENUITEMINFOW owner_drawn{
        .cbSize = sizeof owner_drawn,
        .fMask = MIIM_FTYPE | MIIM_DATA,
        .fType = (info.fType & (MFT_SEPARATOR | MFT_RADIOCHECK)) | MFT_OWNERDRAW,
        .dwItemData = static_cast<ULONG_PTR>(position)};
    SetMenuItemInfoW(menu, position, TRUE, &owner_drawn);
  }
}

void CSkinMenu::Measure(MEASUREITEMSTRUCT& item) const {
  const auto position = static_cast<UINT>(item.itemData);
  MENUITEMINFOW info{.cbSize = sizeof info, .fMask = MIIM_FTYPE};
  GetMenuItemInfoW(menu(), position, TRUE, &info);
  if (info.fType & MFT_SEPARATOR) {
    item.itemWidth = 0;
    item.itemHeight = kSeparatorHeight;
    return;
  }
  const std::wstring text = ItemText(menu(), position);
  const ui::ClientDc screen(nullptr);
  const ui::ScopedSelect font(screen, font_);
  const int width = text.empty() ? 0 : ui::MeasureText(screen, text).cx;
  item.itemWidth = ItemWidth(width, static_cast<int>(text.size()));
  item.itemHeight = std::max(GetSystemMetrics(SM_CYMENU), kIconHeight + 4);
}

void CSkinMenu::Draw(const DRAWITEMSTRUCT& item) const {
  const RECT& area = item.rcItem;
  const ui::OffscreenDc dc(item.hDC, area);
  const ui::ScopedSelect font(dc, font_);
  const auto position = static_cast<UINT>(item.itemData);
  RECT strip = area;
  strip.right = strip.left + kStripWidth;
  ui::FillSolid(dc, area, kBackground);
  ui::FillSolid(dc, strip, kStripColour);

  MENUITEMINFOW info{.cbSize = sizeof info, .fMask = MIIM_FTYPE};
  GetMenuItemInfoW(menu(), position, TRUE, &info);
  if (info.fType & MFT_SEPARATOR) {
    const int middle = area.top + ui::Height(area) / 2;
    ui::DrawLine(dc, {strip.right + 4, middle}, {area.right, middle}, kSeparator);
    return;
  }
  if ((item.itemState & ODS_SELECTED) && (item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    RECT rest = area;
    rest.left = strip.right;
    ui::FillSolid(dc, rest, kHighlight);
    const ui::UniquePen pen(CreatePen(PS_SOLID, 1, kHighlightFrame));
    const ui::ScopedSelect outline(dc, pen);
    const ui::ScopedSelect hollow(dc, GetStockObject(NULL_BRUSH));
    RoundRect(dc, area.left, area.top, area.right, area.bottom, 2, 2);
  }
  if (item.itemState & ODS_CHECKED) {
    RECT inner{strip.left + 1, area.top + 1, strip.left + kStripWidth - 2, area.bottom - 1};
    const int x = inner.left + std::max(0, ui::Width(inner) / 2 - 4);
    const int y = inner.top + std::max(0, ui::Height(inner) / 2 - 4);
    const ui::ScopedSelect pen(dc, GetStockObject(WHITE_PEN));
    const ui::ScopedSelect brush(dc, GetStockObject(WHITE_BRUSH));
    Ellipse(dc, x, y, x + 8, y + 8);
  }
  const std::wstring text = ItemText(menu(), position);
  if (text.empty()) return;
  const size_t tab = text.find(L'\t');
  const std::wstring label = text.substr(0, tab);
  RECT text_area{area.left + kStripWidth + 8, area.top - 1, area.right - 4, area.bottom - 1};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(item.itemState & ODS_GRAYED ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  DrawTextW(dc, label.c_str(), -1, &text_area, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  if (tab != std::wstring::npos) {
    const std::wstring accelerator = text.substr(tab + 1);
    DrawTextW(dc, accelerator.c_str(), -1, &text_area, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  }
}

}  // namespace ovix::marlet
