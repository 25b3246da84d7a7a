/*
 * Implements two popups that show text. The title tip is laid over a truncated cell and takes the
 * mouse capture, so that it hides when the cursor leaves it; button messages are posted on to its
 * owner. Its text travels as the window's title, which the painting reads back. The info tip
 * measures its text, derives a size and a corner from that and draws the text in lines. Both need
 * a successful Create before Show, which uses the window and the font made there.
 */
#include "marlet/core/widgets/tips.h"

#include <commctrl.h>

#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "common/ui/paint.h"
#include "marlet/core/widgets/owner_paint.h"
#include "marlet/core/widgets/text_fit.h"

namespace ovix::marlet {
namespace {

bool IsMouseMessage(UINT message) {
  return message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL;
}

// The non-client form of a button message, or 0 for messages that are not passed on.
UINT NonClientFormOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
      return WM_NCLBUTTONDOWN;
    case WM_LBUTTONUP:
      return WM_NCLBUTTONUP;
    case WM_LBUTTONDBLCLK:
      return WM_NCLBUTTONDBLCLK;
    case WM_RBUTTONDOWN:
      return WM_NCRBUTTONDOWN;
    case WM_RBUTTONUP:
      return WM_NCRBUTTONUP;
    case WM_RBUTTONDBLCLK:
      return WM_NCRBUTTONDBLCLK;
    case WM_MBUTTONDOWN:
      return WM_NCMBUTTONDOWN;
    case WM_MBUTTONUP:
      return WM_NCMBUTTONUP;
    case WM_MBUTTONDBLCLK:
      return WM_NCMBUTTONDBLCLK;
    default:
      return 0;
  }
}

void RelayTo(HWND tooltip, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!IsWindow(tooltip)) return;
  // SendMessageW returns only after the tooltip has handled the message, so a MSG on the stack is
  // enough.
  MSG relayed{.hwnd = window, .message = message, .wParam = wparam, .lParam = lparam};
  SendMessageW(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

}  // namespace

bool CVrnPlayListTip::Create(HWND owner, bool framed) {
  owner_ = owner;
  framed_ = framed;
  if (!ui::Window::Create(
          {.name = L"TitleTip",
           .style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_SAVEBITS,
           .background = COLOR_WINDOW},
          {.parent = owner, .style = WS_POPUP, .ex_style = WS_EX_TOOLWINDOW | WS_EX_TOPMOST})) {
    return false;
  }
  tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, 0, 0, 0, 0, 0, window(), nullptr, nullptr,
                             nullptr);
  font_ = ui::MakeFont(ui::MessageFont());
  if (!tooltip_ || !font_) return false;
  // A maximum width lets the tooltip break lines, and one this large leaves the breaks to the
  // text's own newlines.
  SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 32767);
  return true;
}

bool CVrnPlayListTip::Show(const RECT& text_rect, const std::wstring& text,
                           const std::wstring& row_text) {
  if (!window() || text.empty()) return false;
  row_text_ = row_text;
  SetWindowTextW(window(), text.c_str());
  SIZE extent{};
  {
    const ui::ClientDc dc(window());
    const ui::ScopedSelect font(dc, font_);
    extent = ui::MeasureText(dc, text);
  }
  // The text must stay a pixel below the cell's width to count as fitting: in a cell of 300, 299
  // fits and 300 brings up the tip.
  if (extent.cx <= ui::Width(text_rect) - 1) return false;
  TTTOOLINFOW tool{.cbSize = sizeof tool,
                   .uFlags = TTF_IDISHWND | TTF_SUBCLASS,
                   .hwnd = window(),
                   .uId = reinterpret_cast<UINT_PTR>(window())};
  // Drops the tool of the last Show, known by the same window and id, so that the new row text
  // replaces it.
  SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  if (row_text_.empty()) {
    SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
  } else {
    tool.lpszText = row_text_.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
  }
  // The four pixels to the left match the inset Paint gives the text, so the text starts at the
  // cell's left edge; an extent of 100 gives a window 111 wide.
  if (!SetWindowPos(window(), nullptr, text_rect.left - 4, text_rect.top, extent.cx + 11,
                    ui::Height(text_rect),
                    SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOCOPYBITS)) {
    return false;
  }
  // Without the capture, no mouse move would tell the tip that the cursor has left it.
  SetCapture(window());
  return true;
}

void CVrnPlayListTip::Hide() {
  if (window() && GetCapture() == window()) ReleaseCapture();
  if (window()) ShowWindow(window(), SW_HIDE);
}

LRESULT CVrnPlayListTip::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (IsMouseMessage(message)) {
    RelayTo(tooltip_, window(), message, wparam, lparam);
    if (message == WM_MOUSEMOVE) {
      if (!ui::Contains(ui::WindowRect(window()), ui::CursorPosition())) Hide();
    } else {
      PassToOwner(message, wparam, lparam);
    }
    return DefaultProc(message, wparam, lparam);
  }
  switch (message) {
    case WM_DESTROY:
      if (tooltip_) DestroyWindow(tooltip_);
      tooltip_ = nullptr;
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      const ui::BufferedPaint canvas(window());
      Paint(canvas);
      return 0;
    }
    default:
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

void CVrnPlayListTip::PassToOwner(UINT message, WPARAM wparam, LPARAM lparam) {
  if (!IsWindow(owner_)) return;
  const POINT screen = ui::ToScreen(window(), ui::PointOf(lparam));
  // Asks the owner what lies at the point, since a scroll bar expects the non-client message with
  // the hit code and screen coordinates, the client area the plain one with client coordinates.
  const auto hit = SendMessageW(owner_, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  if (hit == HTCLIENT) {
    const POINT client = ui::ToClient(owner_, screen);
    PostMessageW(owner_, message, wparam, MAKELPARAM(client.x, client.y));
  } else if (const UINT non_client = NonClientFormOf(message)) {
    PostMessageW(owner_, non_client, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
  }
}

void CVrnPlayListTip::Paint(HDC dc) {
  RECT area = ui::ClientRect(window());
  const COLORREF text_colour = GetSysColor(framed_ ? COLOR_WINDOWTEXT : COLOR_INFOTEXT);
  if (framed_) {
    // RoundRect also fills with the selected brush; the hollow one leaves just the outlines.
    const ui::ScopedSelect hollow(dc, GetStockObject(NULL_BRUSH));
    ui::FillSolid(dc, area, GetSysColor(COLOR_WINDOW));
    {
      // Locals go in reverse order, so the selection ends before the pen is deleted.
      const ui::UniquePen outer(CreatePen(PS_SOLID, 1, kOuterFrame));
      const ui::ScopedSelect pen(dc, outer);
      RoundRect(dc, area.left, area.top, area.right, area.bottom, 5, 5);
    }
    // Each outline takes one pixel per side, so that in 100 by 20 the gradient fills 96 by 16.
    InflateRect(&area, -1, -1);
    {
      const ui::UniquePen inner(CreatePen(PS_SOLID, 1, kInnerFrame));
      const ui::ScopedSelect pen(dc, inner);
      RoundRect(dc, area.left, area.top, area.right, area.bottom, 2, 2);
    }
    InflateRect(&area, -1, -1);
    ui::FillGradient(dc, area, kGradientTop, kGradientBottom, ui::Gradient::kTopToBottom);
    area = ui::ClientRect(window());
  } else {
    ui::FillSolid(dc, area, GetSysColor(COLOR_INFOBK));
    ui::FrameSolid(dc, area, text_colour);
  }
  const ui::ScopedSelect font(dc, font_);
  area.left += 4;
  ui::DrawPlainText(dc, ui::WindowText(window()), area, text_colour,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

bool CInfoTip::Create(HWND owner) {
  return ui::Window::Create({.name = L"WTL_VrnPlayListTip", .background = COLOR_WINDOW},
                            {.parent = owner, .style = WS_POPUP});
}

SIZE CInfoTip::SizeFor(int text_width) {
  // 10 and 190 come from the margins of 5 pixels that Paint leaves on both sides of kWidth. A text
  // width of 190 gives a height of 25; at 191 the division yields 1, and the height is 15 + 25 =
  // 40.
  if (text_width + 10 <= kWidth) return {kWidth, 25};
  return {kWidth, text_width / 190 * kLineHeight + 25};
}

POINT CInfoTip::PlaceFor(POINT point, SIZE size, SIZE screen) {
  // Starts right of and below the cursor; each axis flips to the other side on its own when the
  // tip would pass the screen's edge, so near the bottom right corner both do.
  POINT place{point.x + 3, point.y + 4};
  if (place.x + size.cx > screen.cx) place.x = point.x - size.cx - 3;
  if (place.y + size.cy > screen.cy) place.y = point.y - size.cy - 4;
  return place;
}

void CInfoTip::Show(const std::wstring& text, POINT point) {
  text_ = text;
  int width = 0;
  {
    const ui::ClientDc dc(window());
    const ui::ScopedSelect font(dc, font_);
    width = ui::MeasureText(dc, text_).cx;
  }
  const SIZE size = SizeFor(width);
  const POINT place =
      PlaceFor(point, size, {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  SetWindowPos(window(), nullptr, place.x, place.y, size.cx, size.cy,
               SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
  // A tip shown again in the same place and size could otherwise keep its old text on the screen.
  Invalidate();
}

void CInfoTip::Hide() const {
  if (window()) ShowWindow(window(), SW_HIDE);
}

LRESULT CInfoTip::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // Made while the window is created, so the font and the brush are there before the first Show
    // measures or paints.
    case WM_CREATE: {
      LOGFONTW light = ui::MessageFont();
      light.lfWeight = FW_LIGHT;
      font_ = ui::MakeFont(light);
      frame_.reset(CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT)));
      return 0;
    }
    default:
      if (const auto result = HandlePaintMessage(
              window(), message, wparam,
              [this](HDC dc, const RECT&) { Paint(dc, ui::ClientRect(window())); })) {
        return *result;
      }
      return DefaultProc(message, wparam, lparam);
  }
}

void CInfoTip::Paint(HDC dc, const RECT& client) const {
  SetBkMode(dc, TRANSPARENT);
  ui::FillSolid(dc, client, RGB(255, 255, 255));
  FrameRect(dc, &client, frame_.get());
  const ui::ScopedSelect font(dc, font_);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT line = client;
  InflateRect(&line, -5, -5);
  // One line high for the vertical centring: the first line runs from 5 to 20, the next from 20 to
  // 35.
  line.bottom = line.top + kLineHeight;
  DrawTextLines(dc, text_, line, kLineHeight);
}

}  // namespace ovix::marlet
