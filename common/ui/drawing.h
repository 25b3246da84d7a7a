#pragma once

#include <string_view>

#include "common/ui/gdi.h"

namespace ovix::ui {

void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
void FrameSolid(HDC dc, const RECT& rect, COLORREF colour);

// The last point is not drawn.
void DrawLine(HDC dc, POINT from, POINT to, COLORREF colour);

enum class Gradient { kLeftToRight, kTopToBottom };
void FillGradient(HDC dc, const RECT& rect, COLORREF from, COLORREF to, Gradient direction);

// In the selected font on a transparent background; '&' is an ordinary character. `format` holds
// DT_ flags.
void DrawPlainText(HDC dc, std::wstring_view text, RECT rect, COLORREF colour, UINT format);
SIZE MeasureText(HDC dc, std::wstring_view text);

// A bitmap resource of this module.
UniqueBitmap LoadBitmapResource(int id);
SIZE BitmapSize(HBITMAP bitmap);
// A bitmap resource of this module cut into frames of `frame_width`, with `mask` transparent
// (CLR_DEFAULT: the colour of the top-left pixel).
UniqueImageList LoadImageStrip(int id, int frame_width, COLORREF mask);
// The whole of `bitmap` stretched over `target`; nothing for a null bitmap.
void StretchBitmap(HDC dc, HBITMAP bitmap, const RECT& target);

// The system's fonts, as descriptions to adjust and pass to `MakeFont`.
LOGFONTW MessageFont();
LOGFONTW MenuFont();
UniqueFont MakeFont(const LOGFONTW& description);

}  // namespace ovix::ui
