#pragma once

#include <windows.h>

#include <objidl.h>

#include <string>

#include "common/ui/gdi.h"

namespace ovix::marlet {

// The address of a movie's picture on the picture host, as "/img/hall/<id % 100>/<id>s<ext>":
// format 1 ".jpg", 2 "gif" (so written by the host), 3 ".png", 4 ".bmp". Empty for another format.
std::wstring MoviePicturePath(int movie_id, int picture_format);

// A screen bitmap of the picture in `stream`, upright at its own size; null when the stream holds
// no picture the system can decode.
ui::UniqueBitmap LoadPictureBitmap(IStream* stream);

}  // namespace ovix::marlet
