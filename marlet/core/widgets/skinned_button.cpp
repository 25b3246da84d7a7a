#include "marlet/core/widgets/skinned_button.h"

#include <commctrl.h>
#include <olectl.h>

#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "marlet/core/widgets/strip.h"

namespace ovix::marlet {
namespace {

enum ButtonFrame { kNormal = 1, kHover = 2, kPressed = 3, kArrowPressed = 4 };

constexpr int kMaxCaption = 127;

}  // namespace

bool SkinButtonBase::Create(HWND parent, const RECT& bounds, const wchar_t* text, UINT id) {
  return ui::Window::Create({.name = ClassName(), .superclass_of = WC_BUTTONW},
                            {.parent = parent,
                             .bounds = bounds,
                             .style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                             .text = text,
                             .id = id});
}

LRESULT SkinButtonBase::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = DefaultProc(message, wparam, lparam);
      SetWindowLongPtrW(window(), GWL_STYLE, GetWindowLongPtrW(window(), GWL_STYLE) | BS_OWNERDRAW);
      font_ = ui::MakeFont(ui::MessageFont());
      SendMessageW(window(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
      return result;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      if (!hover_) {
        TRACKMOUSEEVENT track{.cbSize = sizeof track, .dwFlags = TME_LEAVE, .hwndTrack = window()};
        TrackMouseEvent(&track);
        hover_ = true;
        Invalidate();
      }
      break;
    case WM_LBUTTONDOWN: {
      const LRESULT result = DefaultProc(message, wparam, lparam);
      if (GetCapture() == window()) {
        pressed_ = true;
        OnPress(ui::PointOf(lparam));
        Invalidate();
      }
      return result;
    }
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(wparam, lparam);
      return 0;
    case WM_CAPTURECHANGED:
      if (pressed_) pressed_ = false;
      Invalidate();
      return 0;
    case WM_MOUSELEAVE:
      if (hover_) {
        hover_ = false;
        Invalidate();
      }
      break;
    case WM_DRAWITEM:
    case OCM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      Draw(item->hDC, item->rcItem);
      return TRUE;
    }
    default:
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

void CSkinnedButton::OnPress(POINT point) {
  pressed_on_arrow_ = ui::Contains(text_part_, point) ? 0 : 1;
}

void CSkinnedButton::OnDoubleClick(WPARAM wparam, LPARAM lparam) {
  SendMessageW(window(), WM_LBUTTONDOWN, wparam, lparam);
}

void CSkinnedButton::Draw(HDC dc, const RECT& rect) {
  text_part_ = rect;
  text_part_.right -= kArrowWidth;
  RECT arrow = rect;
  arrow.left = text_part_.right;
  ui::FillSolid(dc, rect, kFace);
  const int frame =
      pressed_ ? (pressed_on_arrow_ == 1 ? kArrowPressed : kPressed) : (hover_ ? kHover : kNormal);
  DrawMaskedFrame(dc, strip_.get(), frame, kButtonFrameWidth, ui::ClientRect(window()));

  const int x = (arrow.left + arrow.right) / 2 - 3;
  const int y = (arrow.top + arrow.bottom) / 2 + (frame == kArrowPressed ? 1 : 0);
  const POINT corners[] = {{x, y - 2}, {x + 3, y + 1}, {x + 6, y - 2}};
  const ui::UniqueBrush brush(CreateSolidBrush(kButtonTextColour));
  const ui::UniquePen pen(CreatePen(PS_SOLID, 1, kButtonTextColour));
  const ui::ScopedSelect fill(dc, brush);
  const ui::ScopedSelect outline(dc, pen);
  Polygon(dc, corners, 3);

  const ui::ScopedSelect font(dc, font_);
  RECT caption = text_part_;
  if (frame == kPressed) OffsetRect(&caption, 1, 1);
  const std::wstring text = ui::WindowText(window()).substr(0, kMaxCaption);
  ui::DrawPlainText(dc, text, caption, kButtonTextColour, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

void CMenuButton::OnDoubleClick(WPARAM wparam, LPARAM lparam) {
  // The system button presses again, but this press does not count as one of ours.
  DefaultProc(WM_LBUTTONDOWN, wparam, lparam);
}

void CMenuButton::Draw(HDC dc, const RECT& rect) {
  const int frame = pressed_ ? kPressed : (hover_ ? kHover : kNormal);
  DrawMaskedFrame(dc, strip_.get(), frame, kButtonFrameWidth, ui::ClientRect(window()));
  RECT area = rect;
  if (frame == kPressed) OffsetRect(&area, 1, 1);
  const int top = area.top + (ui::Height(area) - 10) / 2;
  for (const int y : {top, top + 4, top + 8}) {
    ui::FillSolid(dc, ui::RectAt(area.left + 6, y, 10, 2), kButtonTextColour);
  }
  const COLORREF colour =
      IsWindowEnabled(window()) ? kButtonTextColour : GetSysColor(COLOR_GRAYTEXT);
  const ui::ScopedSelect font(dc, font_);
  RECT caption = area;
  caption.left += 19;
  ui::DrawPlainText(dc, L"模式", caption, colour, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

bool CVrnRadioButton::Create(HWND parent, const RECT& bounds, const wchar_t* text) {
  return ui::Window::Create({.name = L"WTL_CVrnRadioButton", .superclass_of = WC_BUTTONW},
                            {.parent = parent,
                             .bounds = bounds,
                             .style = WS_CHILD | WS_VISIBLE | BS_CHECKBOX,
                             .text = text});
}

LRESULT CVrnRadioButton::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = DefaultProc(message, wparam, lparam);
      checked_ = false;
      DefaultProc(BM_SETCHECK, BST_UNCHECKED, 0);
      const auto font = SendMessageW(GetParent(window()), WM_GETFONT, 0, 0);
      DefaultProc(WM_SETFONT, static_cast<WPARAM>(font), TRUE);
      return result;
    }
    case WM_SIZE: {
      const HWND parent = GetParent(window());
      const RECT wanted = ui::RectAt(17, ui::ClientRect(parent).bottom - 33, 98, 20);
      RECT now = ui::WindowRect(window());
      MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&now), 2);
      // Moving sends WM_SIZE again, which then finds the box in place.
      if (!EqualRect(&now, &wanted)) MoveWindow(window(), wanted.left, wanted.top, 98, 20, TRUE);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Ends here: no focus, no capture, no notification.
      checked_ = !checked_;
      DefaultProc(BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
      return 0;
    default:
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

}  // namespace ovix::marlet
