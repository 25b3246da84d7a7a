#include "player/window/menus.h"

#include <algorithm>

#include "common/base/format.h"
#include "common/base/text.h"
#include "common/ui/drawing.h"
#include "player/res/resource_ids.h"

namespace ovix::player {
namespace {

constexpr COLORREF kSelectedStrip = 0xEEBE73;
constexpr COLORREF kSelectedText = 0xFFDEC8;
constexpr COLORREF kSelectedFrame = 0xE6D2A1;
constexpr COLORREF kStrip = 0xE6B45A;
constexpr COLORREF kBack = 0xFFF6E8;
constexpr COLORREF kSeparator = 0xFFE4B5;
constexpr COLORREF kGrayed = 0xB4B4B4;
constexpr int kStripWidth = 20;
constexpr UINT kGbk = 936;
// The icon strip, the gap before the text and room after it.
constexpr int kTextMargin = 20 + 5 + 24;
constexpr UINT kTextFormat = DT_SINGLELINE | DT_VCENTER;
// The shortcut after a tab stands 22 average characters in, or further when the text is longer.
constexpr int kTabStopCharacters = 22;
constexpr int kTabGap = 16;

// Where the shortcut of `text` starts, from the start of its text, and the whole width.
struct TextPlace {
  int shortcut_x;
  int width;
};

TextPlace PlaceText(HDC dc, const std::wstring& text) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const size_t tab = text.find(L'\t');
  SIZE label{};
  RECT area{};
  const std::wstring before = text.substr(0, tab);
  DrawTextW(dc, before.c_str(), int(before.size()), &area, kTextFormat | DT_CALCRECT);
  label.cx = area.right;
  if (tab == std::wstring::npos) return {label.cx, label.cx};
  const std::wstring after = text.substr(tab + 1);
  SIZE shortcut{};
  GetTextExtentPoint32W(dc, after.c_str(), int(after.size()), &shortcut);
  const int x = std::max<int>(kTabStopCharacters * metrics.tmAveCharWidth, label.cx + kTabGap);
  return {x, x + shortcut.cx};
}

// Item data: the text's length in GBK bytes in the low word, its drawn width in the high word.
ULONG_PTR ItemData(size_t bytes, int width) {
  return ULONG_PTR(std::min<size_t>(bytes, 0xFFFF)) | (ULONG_PTR(std::min(width, 0xFFFF)) << 16);
}

HICON LoadSmallIcon(int id) {
  return static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_SHARED));
}

}  // namespace

SIZE MenuItemSize(size_t text_bytes, int text_width) {
  const LONG width = std::max<LONG>(LONG(text_bytes * 8 + 16), text_width + kTextMargin);
  return SIZE{width, text_bytes == 0 ? 10 : 22};
}

bool PlayerMenus::Load(std::wstring_view product) {
  menu_.reset(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAIN_MENU)));
  if (!menu_.get()) return false;
  main_ = GetSubMenu(menu_.get(), 0);
  video_ = GetSubMenu(menu_.get(), 1);
  mini_ = GetSubMenu(menu_.get(), 2);
  if (!main_ || !video_ || !mini_) return false;
  if (HMENU file = GetSubMenu(main_, 0)) recent_ = GetSubMenu(file, 2);
  const std::wstring about = base::Format(L"关于 %ls (&A)...", std::wstring(product).c_str());
  SetMenuText(main_, ID_HELP_ABOUT, about);
  MakeMenuOwnerDraw(menu_.get());
  check_ = LoadSmallIcon(IDI_MENU_CHECK);
  radio_ = LoadSmallIcon(IDI_MENU_RADIO);
  open_ = LoadSmallIcon(IDI_MENU_OPEN);
  mini_mode_ = LoadSmallIcon(IDI_MENU_MINI_MODE);
  settings_ = LoadSmallIcon(IDI_MENU_SETTINGS);
  font_ = ui::MakeFont(ui::MenuFont());
  return true;
}

int PlayerMenus::TextWidth(const std::wstring& text) {
  if (text.empty()) return 0;
  // The font the items are drawn with, so that no shortcut is cut off.
  static const ui::UniqueFont font = ui::MakeFont(ui::MenuFont());
  const ui::ClientDc dc(nullptr);
  const ui::ScopedSelect select(dc, font);
  return PlaceText(dc, text).width;
}

void PlayerMenus::MakeMenuOwnerDraw(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    const std::wstring text = GetMenuText(menu, position, true);
    MENUITEMINFOW info{.cbSize = sizeof info, .fMask = MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU};
    GetMenuItemInfoW(menu, position, TRUE, &info);
    info.fMask = MIIM_FTYPE | MIIM_DATA;
    info.fType = (info.fType & MFT_RADIOCHECK) | MFT_OWNERDRAW;
    info.dwItemData = ItemData(base::ToNarrow(text, kGbk).size(), TextWidth(text));
    SetMenuItemInfoW(menu, position, TRUE, &info);
    if (info.hSubMenu) MakeMenuOwnerDraw(info.hSubMenu);
  }
}

void PlayerMenus::MeasureMenuItem(MEASUREITEMSTRUCT& item) const {
  const SIZE size = MenuItemSize(item.itemData & 0xFFFF, int(item.itemData >> 16));
  item.itemWidth = size.cx;
  item.itemHeight = size.cy;
}

void PlayerMenus::DrawMenuItem(const DRAWITEMSTRUCT& item) const {
  HMENU menu = reinterpret_cast<HMENU>(item.hwndItem);
  const RECT& r = item.rcItem;
  const RECT strip{r.left, r.top, r.left + kStripWidth, r.bottom};
  const RECT text_area{r.left + kStripWidth, r.top, r.right, r.bottom};
  const bool separator = IsMenuSeparator(item.itemID);
  HDC dc = item.hDC;
  if ((item.itemState & ODS_SELECTED) && !separator) {
    ui::FillSolid(dc, strip, kSelectedStrip);
    ui::FillSolid(dc, text_area, kSelectedText);
    if (HRGN region = CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, 2, 2)) {
      const ui::UniqueRegion owned(region);
      const ui::UniqueBrush frame(CreateSolidBrush(kSelectedFrame));
      FrameRgn(dc, region, frame.get(), 1, 1);
    }
  } else {
    ui::FillSolid(dc, strip, kStrip);
    ui::FillSolid(dc, text_area, kBack);
  }
  if (separator) {
    const int y = text_area.top + (r.bottom - r.top) / 2 - 2;
    ui::DrawLine(dc, POINT{text_area.left + 2, y}, POINT{text_area.right, y}, kSeparator);
    return;
  }
  const std::wstring text = GetMenuText(menu, item.itemID, false);
  RECT text_rect{text_area.left + 5, text_area.top, text_area.right, text_area.bottom};
  const ui::ScopedSelect select(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, (item.itemState & ODS_GRAYED) ? kGrayed : RGB(0, 0, 0));
  // Tab stops every 22 average characters line the shortcuts up.
  const TextPlace place = PlaceText(dc, text);
  const size_t tab = text.find(L'\t');
  const std::wstring label = text.substr(0, tab);
  DrawTextW(dc, label.c_str(), int(label.size()), &text_rect, kTextFormat);
  if (tab != std::wstring::npos) {
    RECT shortcut = text_rect;
    shortcut.left += place.shortcut_x;
    const std::wstring keys = text.substr(tab + 1);
    DrawTextW(dc, keys.c_str(), int(keys.size()), &shortcut, kTextFormat | DT_NOPREFIX);
  }
  HICON icon = nullptr;
  if (item.itemState & ODS_CHECKED) {
    icon = IsMenuRadio(menu, item.itemID) ? radio_ : check_;
  } else if (item.itemID == ID_FILE_OPEN) {
    icon = open_;
  } else if (item.itemID == ID_VIEW_MINI_MODE) {
    icon = mini_mode_;
  } else if (item.itemID == ID_VIEW_SETTINGS) {
    icon = settings_;
  }
  if (icon) DrawIconEx(dc, r.left + 2, r.top + 3, icon, 16, 16, 0, nullptr, DI_NORMAL);
}

void PlayerMenus::SetMenuCheck(HMENU menu, UINT command, bool checked, bool radio) {
  MENUITEMINFOW info{.cbSize = sizeof info, .fMask = MIIM_FTYPE | MIIM_STATE};
  if (!GetMenuItemInfoW(menu, command, FALSE, &info)) return;
  // Only the mark changes: an item that is grayed stays so.
  info.fState = (info.fState & ~MFS_CHECKED) | (checked ? MFS_CHECKED : 0);
  if (radio) info.fType |= MFT_RADIOCHECK;
  SetMenuItemInfoW(menu, command, FALSE, &info);
}

std::wstring PlayerMenus::GetMenuText(HMENU menu, UINT item, bool by_position) {
  wchar_t text[256] = {};
  GetMenuStringW(menu, item, text, 256, by_position ? MF_BYPOSITION : MF_BYCOMMAND);
  return text;
}

void PlayerMenus::SetMenuText(HMENU menu, UINT command, const std::wstring& text) {
  ModifyMenuW(menu, command, MF_BYCOMMAND | MF_STRING, command, text.c_str());
}

bool PlayerMenus::IsMenuRadio(HMENU menu, UINT command) {
  MENUITEMINFOW info{.cbSize = sizeof info, .fMask = MIIM_FTYPE};
  return menu && GetMenuItemInfoW(menu, command, FALSE, &info) && (info.fType & MFT_RADIOCHECK);
}

bool PlayerMenus::IsMenuChecked(HMENU menu, UINT command) {
  MENUITEMINFOW info{.cbSize = sizeof info, .fMask = MIIM_STATE};
  return menu && GetMenuItemInfoW(menu, command, FALSE, &info) && (info.fState & MFS_CHECKED);
}

void PlayerMenus::Enable(HMENU menu, UINT command, bool enabled) {
  EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void PlayerMenus::CheckMuteItems(bool on) {
  for (HMENU menu : {main_, video_, mini_}) SetMenuCheck(menu, kMute, on);
}

void PlayerMenus::CheckPanelItems(bool on) {
  for (HMENU menu : {main_, video_}) SetMenuCheck(menu, kPanel, on);
}

void PlayerMenus::CheckTopMostItems(bool on) {
  for (HMENU menu : {main_, video_}) SetMenuCheck(menu, kTopMost, on);
}

void PlayerMenus::CheckSizeItems(UINT command) {
  for (HMENU menu : {main_, video_}) {
    for (UINT item :
         {UINT(ID_VIEW_NATIVE_SIZE), UINT(ID_VIEW_DOUBLE_SIZE), UINT(ID_VIEW_FULL_SCREEN)})
      SetMenuCheck(menu, item, item == command, true);
  }
}

void PlayerMenus::EnableBoth(UINT command, bool enabled) {
  Enable(main_, command, enabled);
  Enable(video_, command, enabled);
}

void PlayerMenus::RebuildRecentFilesMenu(const RecentFiles& files) {
  if (!recent_) return;
  while (GetMenuItemCount(recent_) > 2) DeleteMenu(recent_, 2, MF_BYPOSITION);
  for (size_t index = 0; index < files.items().size(); ++index) {
    const PlayItem& item = files.items()[index];
    std::wstring label = base::ToWide(item.display_name);
    if (label.empty()) label = base::ToWide(item.url);
    AppendMenuW(recent_, MF_STRING, ID_RECENT_FILE_FIRST + index, label.c_str());
  }
  MakeMenuOwnerDraw(recent_);
}

}  // namespace ovix::player
