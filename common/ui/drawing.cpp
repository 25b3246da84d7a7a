#include "common/ui/drawing.h"

#include "common/base/module.h"

namespace ovix::ui {
namespace {

TRIVERTEX Vertex(LONG x, LONG y, COLORREF colour) {
  const auto widen = [](BYTE channel) { return static_cast<COLOR16>(channel << 8); };
  return {x, y, widen(GetRValue(colour)), widen(GetGValue(colour)), widen(GetBValue(colour)), 0};
}

NONCLIENTMETRICSW SystemMetrics() {
  NONCLIENTMETRICSW metrics = {.cbSize = sizeof metrics};
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return metrics;
}

}  // namespace

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  FillRect(dc, &rect, UniqueBrush(CreateSolidBrush(colour)).get());
}

void FrameSolid(HDC dc, const RECT& rect, COLORREF colour) {
  FrameRect(dc, &rect, UniqueBrush(CreateSolidBrush(colour)).get());
}

void DrawLine(HDC dc, POINT from, POINT to, COLORREF colour) {
  const UniquePen pen(CreatePen(PS_SOLID, 1, colour));
  const ScopedSelect selection(dc, pen);
  MoveToEx(dc, from.x, from.y, nullptr);
  LineTo(dc, to.x, to.y);
}

void FillGradient(HDC dc, const RECT& rect, COLORREF from, COLORREF to, Gradient direction) {
  TRIVERTEX corners[] = {Vertex(rect.left, rect.top, from), Vertex(rect.right, rect.bottom, to)};
  GRADIENT_RECT mesh = {0, 1};
  GradientFill(dc, corners, 2, &mesh, 1,
               direction == Gradient::kLeftToRight ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

void DrawPlainText(HDC dc, std::wstring_view text, RECT rect, COLORREF colour, UINT format) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rect, format | DT_NOPREFIX);
}

SIZE MeasureText(HDC dc, std::wstring_view text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  return size;
}

UniqueBitmap LoadBitmapResource(int id) {
  return UniqueBitmap(LoadBitmapW(base::ThisModule(), MAKEINTRESOURCEW(id)));
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  return {info.bmWidth, info.bmHeight};
}

UniqueImageList LoadImageStrip(int id, int frame_width, COLORREF mask) {
  return UniqueImageList(ImageList_LoadImageW(base::ThisModule(), MAKEINTRESOURCEW(id), frame_width,
                                              1, mask, IMAGE_BITMAP, LR_CREATEDIBSECTION));
}

void StretchBitmap(HDC dc, HBITMAP bitmap, const RECT& target) {
  if (!bitmap) return;
  const SIZE size = BitmapSize(bitmap);
  const BitmapDc source(bitmap);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top,
             source, 0, 0, size.cx, size.cy, SRCCOPY);
}

LOGFONTW MessageFont() {
  return SystemMetrics().lfMessageFont;
}

LOGFONTW MenuFont() {
  return SystemMetrics().lfMenuFont;
}

UniqueFont MakeFont(const LOGFONTW& description) {
  return UniqueFont(CreateFontIndirectW(&description));
}

}  // namespace ovix::ui
