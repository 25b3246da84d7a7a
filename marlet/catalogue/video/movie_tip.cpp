/*
 * Shows a movie's details in a small popup that opens without taking the focus, with lines of text
 * beside a stretched picture. Create makes the fonts and the default picture that Paint relies on,
 * so it comes before ShowAt. ShowAt stores the texts, places the window and invalidates it; Paint
 * then lets the actors and the description flow down the lines, the description starting below
 * wherever the actors ended.
 */
#include "marlet/catalogue/video/movie_tip.h"

#include "common/ui/drawing.h"
#include "common/ui/paint.h"
#include "marlet/catalogue/res/resource_ids.h"
#include "marlet/core/widgets/text_fit.h"

namespace ovix::marlet {
namespace {

constexpr COLORREF kNameColour = RGB(0, 0, 0);
constexpr COLORREF kLabelColour = RGB(73, 157, 11);
constexpr COLORREF kValueColour = RGB(32, 71, 102);
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kOuterFrame = RGB(41, 138, 195);
constexpr COLORREF kInnerFrame = RGB(192, 212, 240);
constexpr RECT kPicture{5, 5, 90, 124};
constexpr int kTextLeft = 95;
constexpr int kTextRight = 215;
constexpr int kFirstLineTop = 5;
constexpr int kLineHeight = 15;
constexpr int kLastLine = 8;
constexpr int kDescriptionLines = 7;
constexpr int kOffsetX = 3;
constexpr int kOffsetY = 4;

constexpr UINT kSingleLine = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;

RECT Line(int line, int left = kTextLeft) {
  const int top = kFirstLineTop + (line - 1) * kLineHeight;
  return {left, top, kTextRight, top + kLineHeight};
}

// Draws a label as wide as `measure` and answers where its value starts.
int DrawLabel(HDC dc, const wchar_t* label, int line, int width) {
  RECT rect = Line(line);
  rect.right = rect.left + width;
  ui::DrawPlainText(dc, label, rect, kLabelColour, kSingleLine);
  return rect.right;
}

}  // namespace

POINT MovieTipPosition(POINT cursor, SIZE screen) {
  const int width = kOffsetX + CVrnMovieTip::kSize.cx;
  const int height = kOffsetY + CVrnMovieTip::kSize.cy;
  // The offset counts towards the fit, so the tip needs 223 by 134 pixels. On a screen 1280 wide a
  // cursor at 1057 still opens it to the right, at 1060; at 1058 it flips to 835.
  return {screen.cx < cursor.x + width ? cursor.x - width : cursor.x + kOffsetX,
          screen.cy < cursor.y + height ? cursor.y - height : cursor.y + kOffsetY};
}

bool CVrnMovieTip::Create(HWND owner) {
  LOGFONTW font = ui::MessageFont();
  font.lfWeight = FW_BOLD;
  name_font_ = ui::MakeFont(font);
  font.lfWeight = FW_LIGHT;
  text_font_ = ui::MakeFont(font);
  default_picture_ = ui::LoadBitmapResource(IDB_DEFAULT_POSTER);
  return ui::Window::Create({.name = L"WTL_VrnMovieTip", .style = CS_SAVEBITS},
                            {.parent = owner,
                             .bounds = {0, 0, kSize.cx, kSize.cy},
                             .style = WS_POPUP,
                             .ex_style = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE});
}

void CVrnMovieTip::ShowAt(const MovieTipInfo& info, POINT cursor) {
  info_ = info;
  const POINT at =
      MovieTipPosition(cursor, {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  // An owned popup stays above the window that owns it, and below the menus.
  SetWindowPos(window(), HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Invalidate();
}

void CVrnMovieTip::Paint(HDC dc) {
  const RECT client{0, 0, kSize.cx, kSize.cy};
  ui::FillSolid(dc, client, kBackground);
  ui::FrameSolid(dc, client, kOuterFrame);
  ui::FrameSolid(dc, {2, 2, kSize.cx - 2, kSize.cy - 2}, kInnerFrame);
  SetBkMode(dc, TRANSPARENT);

  // Until a picture is set, or after a null one, the default stands in; either is stretched to 85
  // by 119 pixels whatever its proportions.
  if (const HBITMAP picture = picture_ ? picture_.get() : default_picture_.get()) {
    const ui::BitmapDc source(picture);
    const SIZE size = ui::BitmapSize(picture);
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, kPicture.left, kPicture.top, kPicture.right - kPicture.left,
               kPicture.bottom - kPicture.top, source, 0, 0, size.cx, size.cy, SRCCOPY);
  }

  {
    const ui::ScopedSelect font(dc, name_font_);
    ui::DrawPlainText(dc, info_.name, Line(1), kNameColour, kSingleLine | DT_END_ELLIPSIS);
  }
  const ui::ScopedSelect font(dc, text_font_);
  const int director_width = ui::MeasureText(dc, L"导 演：").cx;
  RECT value = Line(2, DrawLabel(dc, L"导 演：", 2, director_width));
  ui::DrawPlainText(dc, info_.director, value, kValueColour, kSingleLine | DT_END_ELLIPSIS);

  const int actors_width = ui::MeasureText(dc, L"主 演：").cx;
  value = Line(3, DrawLabel(dc, L"主 演：", 3, actors_width));
  // The labels leave their own colour behind.
  SetTextColor(dc, kValueColour);
  std::wstring_view actors = info_.actors;
  // DrawTextFit's answer is used as the number of characters drawn, so what is left in the view is
  // the text that still needs a line.
  actors.remove_prefix(DrawTextFit(dc, actors, value));
  int line = 4;
  if (!actors.empty()) {
    ui::DrawPlainText(dc, actors, Line(line), kValueColour, kSingleLine | DT_END_ELLIPSIS);
    ++line;
  }
  value = Line(line, DrawLabel(dc, L"简 介：", line, actors_width));
  SetTextColor(dc, kValueColour);
  std::wstring_view description = info_.description;
  description.remove_prefix(DrawTextFit(dc, description, value));
  while (!description.empty() && line < kDescriptionLines) {
    ++line;
    description.remove_prefix(DrawTextFit(dc, description, Line(line)));
  }
  if (!description.empty() && line < kLastLine) {
    ui::DrawPlainText(dc, description, Line(line + 1), kValueColour, kSingleLine | DT_END_ELLIPSIS);
  }
}

LRESULT CVrnMovieTip::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      // Paint covers the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_PAINT: {
      ui::PaintDc dc(window());
      ui::OffscreenDc canvas(dc, {0, 0, kSize.cx, kSize.cy});
      Paint(canvas);
      return 0;
    }
    case WM_PRINTCLIENT: {
      ui::OffscreenDc canvas(reinterpret_cast<HDC>(wparam), {0, 0, kSize.cx, kSize.cy});
      Paint(canvas);
      return 0;
    }
    default:
      return DefaultProc(message, wparam, lparam);
  }
}

}  // namespace ovix::marlet
