#pragma once

#include <windows.h>

#include <optional>

#include "common/ui/gdi.h"

namespace ovix::marlet {

// A bitmap resource of this module cut into an image list of `image_width` wide images: 0 the
// normal look, 1 hovered, 2 pressed. With a key colour its pixels are transparent.
ui::UniqueImageList LoadImageStrip(int id, int image_width, std::optional<COLORREF> key);

// Image `index` of `images` centred in `cell`.
void DrawCentred(HDC dc, HIMAGELIST images, int index, const RECT& cell);

}  // namespace ovix::marlet
