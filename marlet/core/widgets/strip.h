#pragma once

#include <windows.h>

namespace ovix::marlet {

// Draws frame `frame` of a strip whose frame 0 is a mask: white where the picture lies, black where
// the background shows. The mask goes on with OR, the frame, white outside the picture, with AND.
void DrawMaskedFrame(HDC dc, HBITMAP strip, int frame, int frame_width, const RECT& target);

}  // namespace ovix::marlet
