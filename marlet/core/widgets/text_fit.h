#pragma once

#include <windows.h>

#include <string_view>

namespace ovix::marlet {

// Draws the longest start of `text` whose extent fits the rectangle's width, on one line,
// vertically centred, and answers how many characters it drew: the whole length when all fit,
// 0 when not even the first character fits. Characters stay whole, surrogate pairs and
// combining marks included.
size_t DrawTextFit(HDC dc, std::wstring_view text, const RECT& rect);

// Lays `text` out in lines of `line_height` from the top of `area`, each as long as fits, and
// stops when a line cannot take one more character.
void DrawTextLines(HDC dc, std::wstring_view text, RECT first_line, int line_height);

}  // namespace ovix::marlet
