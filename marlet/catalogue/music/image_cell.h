#pragma once

#include <windows.h>

#include <commctrl.h>

namespace ovix::marlet {

// Image `index` of `images` centred in `cell`.
void DrawCentred(HDC dc, HIMAGELIST images, int index, const RECT& cell);

}  // namespace ovix::marlet
