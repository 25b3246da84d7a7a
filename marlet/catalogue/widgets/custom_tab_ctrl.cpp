/*
 * Draws a band with a row of tabs and shows the selected tab's window below it, or replaces the
 * tabs by a search summary with a link at the right. Mouse messages pass through HitTest into
 * hover_ and pressed_, from which Paint picks the tab images. A release on the pressed tab goes to
 * SelectItem, which has ActivateItem swap the windows and then tells the parent. The summary's
 * keyword is stored as the control's own window text, and the link can be hit only after
 * PaintCaption has placed it.
 */
#include "marlet/catalogue/widgets/custom_tab_ctrl.h"

#include <commctrl.h>

#include <algorithm>

#include "common/base/format.h"
#include "common/base/text.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "marlet/catalogue/res/resource_ids.h"
#include "marlet/catalogue/widgets/search_edit.h"
#include "marlet/core/res/resource_ids.h"
#include "marlet/core/widgets/owner_paint.h"

namespace ovix::marlet {
namespace {

constexpr COLORREF kText = RGB(72, 103, 144);
constexpr COLORREF kKeyword = RGB(84, 137, 183);
constexpr COLORREF kCount = RGB(84, 169, 24);
constexpr size_t kMaxKeyword = 127;
constexpr UINT kPiece = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;

}  // namespace

bool CCustomTabCtrl::Create(HWND parent) {
  return ui::Window::Create(
      {.name = L"WTL_CustomTabCtrl"},
      {.parent = parent, .style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN});
}

bool CCustomTabCtrl::OnCreate() {
  // An index of -1 means that no tab is hovered or pressed.
  hover_ = pressed_ = -1;
  button_down_ = tracking_ = false;
  saved_ = 0;
  images_ = ui::LoadImageStrip(IDB_CAPTION_TAB, kItemSize.cx, CLR_DEFAULT);
  band_ = ui::LoadBitmapResource(IDB_BAND);
  LOGFONTW description = ui::MessageFont();
  font_ = ui::MakeFont(description);
  // The weight is capped at FW_HEAVY, 900: a regular 400 would otherwise become 1100.
  description.lfWeight = std::min<LONG>(description.lfWeight + 700, FW_HEAVY);
  caption_font_ = ui::MakeFont(description);
  return true;
}

void CCustomTabCtrl::PlaceBelowBand(HWND window) const {
  if (!window) return;
  const RECT client = ui::ClientRect(this->window());
  // The height is held at 0 when the control is shorter than the band.
  MoveWindow(window, client.left, kBandHeight, ui::Width(client),
             std::max<int>(0, client.bottom - kBandHeight), TRUE);
}

// The window is hidden until its tab is activated. The first tab is activated whatever `select`
// says, and the parent gets no message for it. Tabs start at x = 6 and follow each other at
// kItemStep.
void CCustomTabCtrl::AddItem(const std::wstring& text, HWND window, bool select) {
  if (window) ShowWindow(window, SW_HIDE);
  items_.push_back({{}, text, window});
  const int index = item_count() - 1;
  items_.back().rect = ui::RectAt(6 + kItemStep * index, 2, kItemSize.cx, kItemSize.cy);
  PlaceBelowBand(window);
  if (select || item_count() == 1) ActivateItem(index);
}

// Replaces a tab's window and brings that tab to the front. The previous window is hidden, not
// destroyed, and current_ forgets it so that ActivateItem does not handle it again.
void CCustomTabCtrl::SetItemWindow(int index, HWND window) {
  if (index < 0 || index >= item_count() || items_[index].window == window) return;
  const HWND previous = items_[index].window;
  items_[index].window = window;
  PlaceBelowBand(window);
  if (previous) ShowWindow(previous, SW_HIDE);
  if (current_ == previous) current_ = nullptr;
  ActivateItem(index);
}

HWND CCustomTabCtrl::GetItemWindow(int index) const {
  return index >= 0 && index < item_count() ? items_[index].window : nullptr;
}

void CCustomTabCtrl::SelectItem(int index) {
  if (index == selected_) return;
  ActivateItem(index);
  // Sent after the switch, so the parent already finds the new tab selected; the message itself
  // carries no index.
  SendMessageW(GetParent(window()), WM_CUSTOMTAB_SELCHANGED, 0, 0);
}

void CCustomTabCtrl::ActivateItem(int index) {
  if (index < 0 || index >= item_count()) return;
  const HWND shown = items_[index].window;
  // The selected tab may have received another window, so its window is shown again, but without
  // taking the focus.
  if (index == selected_) {
    current_ = shown;
    if (shown) {
      ShowWindow(shown, SW_SHOW);
      InvalidateRect(shown, nullptr, TRUE);
    }
    return;
  }
  // The window shown before may have been destroyed meanwhile, hence the IsWindow check.
  if (current_ && IsWindow(current_)) ShowWindow(current_, SW_HIDE);
  current_ = shown;
  if (shown) {
    ShowWindow(shown, SW_SHOW);
    SetFocus(shown);
    InvalidateRect(shown, nullptr, TRUE);
  }
  selected_ = index;
  Invalidate();
}

void CCustomTabCtrl::SetSearchCaption(const std::wstring& keyword, int count, bool on) {
  if (on) {
    caption_on_ = true;
    // The window text holds the keyword, which CaptionText and PaintCaption read back. Switching
    // the caption off leaves both the text and the count in place.
    SetWindowTextW(window(), keyword.c_str());
    count_ = count;
    saved_ = selected_;
  } else {
    caption_on_ = false;
  }
  Invalidate();
}

std::wstring CCustomTabCtrl::CaptionText() const {
  if (!caption_on_) return selected_ < item_count() ? items_[selected_].text : L"";
  const std::wstring keyword(base::CutText(ui::WindowText(window()), kMaxKeyword));
  return base::Format(L"搜索 \"%ls\", 共 %d 项.", keyword, count_);
}

int CCustomTabCtrl::HitTest(POINT point) const {
  // In caption mode the link is the only target and answers as index 0, which RepaintItem and the
  // button release read as the link, not as the first tab.
  if (caption_on_) return ui::Contains(back_link_, point) ? 0 : -1;
  for (int index = 0; index < item_count(); ++index) {
    if (ui::Contains(items_[index].rect, point)) return index;
  }
  return -1;
}

void CCustomTabCtrl::RepaintItem(int index) const {
  if (index < 0) return;
  if (caption_on_) {
    InvalidateRect(window(), &back_link_, FALSE);
  } else if (index < item_count()) {
    InvalidateRect(window(), &items_[index].rect, FALSE);
  }
}

void CCustomTabCtrl::Paint(HDC dc, const RECT& client) {
  ui::StretchBitmap(dc, band_.get(), {client.left, client.top, client.right, kBandHeight});
  SetBkMode(dc, TRANSPARENT);
  const ui::ScopedSelect font(dc, font_);
  if (caption_on_) {
    PaintCaption(dc, client);
    return;
  }
  // While the button is down, the pressed tab stays highlighted even if the pointer has moved to
  // another one.
  const int hot = button_down_ ? pressed_ : hover_;
  for (int index = 0; index < item_count(); ++index) {
    const Item& item = items_[index];
    // The selected image wins over the others; a tab that is neither selected nor hot gets only
    // its text on the band.
    if (index == selected_) {
      ImageList_Draw(images_.get(), 0, dc, item.rect.left, item.rect.top, ILD_TRANSPARENT);
    } else if (index == hot) {
      ImageList_Draw(images_.get(), button_down_ ? 2 : 1, dc, item.rect.left, item.rect.top,
                     ILD_TRANSPARENT);
    }
    ui::DrawPlainText(dc, item.text, item.rect, kText, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
}

void CCustomTabCtrl::PaintCaption(HDC dc, const RECT& client) {
  RECT line{client.left, client.top + 2, client.right, client.top + 22};
  const SIZE link = ui::MeasureText(dc, kBackLink);
  // The link ends 5 pixels from the right edge, and the summary stops 4 pixels before it. With a
  // client from 0 to 300 and a link 40 wide, the link spans 255 to 295 and the summary 4 to 251.
  back_link_ = {client.right - link.cx - 5, line.top, client.right - 5, line.bottom};
  ui::DrawPlainText(dc, kBackLink, back_link_, kText, kPiece | DT_CENTER);
  line.left += 4;
  line.right = back_link_.left - 4;

  const std::wstring keyword(base::CutText(ui::WindowText(window()), kMaxKeyword));
  const std::wstring whole = base::Format(L"搜索 \"%ls\", 共 %d 项.", keyword, count_);
  const int width = ui::Width(line);
  const bool limited = ui::MeasureText(dc, whole).cx > width;
  // When the sentence is too wide, the keyword gets what the rest of it leaves: a line of 247 with
  // 100 for the other words leaves 147. The result can be negative, so its uses below clamp it to
  // 0.
  const int room =
      limited ? width - ui::MeasureText(dc, base::Format(L"搜索 \"\", 共 %d 项.", count_)).cx : 0;

  // Draws one piece and moves line.left past it, measured in the font selected at that moment, so
  // the pieces join into one sentence.
  const auto piece = [&](std::wstring_view text, COLORREF colour) {
    ui::DrawPlainText(dc, text, line, colour, kPiece);
    line.left += ui::MeasureText(dc, text).cx;
  };
  piece(L"搜索 \"", kText);
  {
    const ui::ScopedSelect bold(dc, caption_font_);
    if (limited) {
      RECT room_rect = line;
      room_rect.right = std::min<LONG>(line.right, line.left + std::max(0, room));
      ui::DrawPlainText(dc, keyword, room_rect, kKeyword, kPiece);
      // Advances by the reserved room instead of the keyword's full width, so that the count and
      // the last words still fit after the ellipsis.
      line.left += std::max(0, room);
    } else {
      piece(keyword, kKeyword);
    }
  }
  piece(L"\", 共", kText);
  piece(base::Format(L" %d ", count_), kCount);
  piece(L"项.", kText);
}

LRESULT CCustomTabCtrl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (const auto painted = HandlePaintMessage(
          window(), message, wparam,
          [this](HDC dc, const RECT&) { Paint(dc, ui::ClientRect(window())); })) {
    return *painted;
  }
  const POINT point = ui::PointOf(lparam);
  switch (message) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case WM_DESTROY:
      images_.reset();
      break;
    case WM_SIZE:
      // Windows of hidden tabs are resized too, so they already fit when their tab is activated.
      for (int index = 0; index < item_count(); ++index) {
        items_[index].rect = ui::RectAt(6 + kItemStep * index, 2, kItemSize.cx, kItemSize.cy);
        PlaceBelowBand(items_[index].window);
      }
      return 0;
    case WM_MOUSEMOVE: {
      // A TME_LEAVE request ends with the WM_MOUSELEAVE it delivers, so it is made anew on the
      // first move after each leave.
      if (!tracking_) {
        TRACKMOUSEEVENT track{.cbSize = sizeof(track), .dwFlags = TME_LEAVE, .hwndTrack = window()};
        tracking_ = TrackMouseEvent(&track) != FALSE;
      }
      const int hit = HitTest(point);
      if (hit != hover_) {
        RepaintItem(hover_);
        RepaintItem(hit);
        hover_ = hit;
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      button_down_ = true;
      pressed_ = HitTest(point);
      RepaintItem(pressed_);
      return 0;
    case WM_LBUTTONUP: {
      button_down_ = false;
      const int hit = HitTest(point);
      // A click counts only when the button is released on the target where it went down; a press
      // outside gives -1 and selects nothing.
      if (hit == pressed_ && hit >= 0) {
        if (!caption_on_) {
          SelectItem(hit);
        } else if (hit == 0 && edit_) {
          edit_->Clear();
        }
      }
      Invalidate();
      pressed_ = -1;
      return 0;
    }
    case WM_MOUSELEAVE:
      tracking_ = false;
      Invalidate();
      // Forgetting the pressed tab means that a release after the pointer has left and come back
      // does not count as a click.
      hover_ = pressed_ = -1;
      return 0;
    case WM_SETCURSOR: {
      // WM_SETCURSOR carries no coordinates, so the pointer's position is asked for. Returning
      // TRUE keeps the default handling from replacing the hand.
      const bool on_link =
          caption_on_ && ui::Contains(back_link_, ui::ToClient(window(), ui::CursorPosition()));
      if (!on_link) break;
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    }
    case WM_SETFOCUS:
      return 0;
    default:
      break;
  }
  if (const auto reflected = ReflectNotification(message, wparam, lparam)) return *reflected;
  return DefaultProc(message, wparam, lparam);
}

}  // namespace ovix::marlet
