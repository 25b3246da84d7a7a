/*
 * Builds the host path of a movie's picture and decodes picture bytes into a screen bitmap. The
 * two jobs share no state. Decoding measures and rewinds the stream, lets OLE load it, converts
 * the picture's HIMETRIC size to pixels and renders it into a new bitmap; a stream that does not
 * load gives a null bitmap.
 */
#include "marlet/catalogue/video/movie_picture.h"

#include <ocidl.h>
#include <olectl.h>

#include "common/base/format.h"
#include "common/com/ptr.h"

namespace ovix::marlet {
namespace {

constexpr int kHimetricPerInch = 2540;
constexpr const wchar_t* kExtensions[] = {L".jpg", L"gif", L".png", L".bmp"};

// HIMETRIC to the context's pixels: directly in the modes of device units, else through the
// context's own mapping.
SIZE ToPixels(HDC dc, OLE_XSIZE_HIMETRIC width, OLE_YSIZE_HIMETRIC height) {
  const int mode = GetMapMode(dc);
  if (mode == MM_TEXT || mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) {
    // 2540 HIMETRIC units make an inch, so a width of 5080 at 96 pixels per inch gives 192.
    return {MulDiv(width, GetDeviceCaps(dc, LOGPIXELSX), kHimetricPerInch),
            MulDiv(height, GetDeviceCaps(dc, LOGPIXELSY), kHimetricPerInch)};
  }
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_HIMETRIC);
  POINT size{static_cast<LONG>(width), static_cast<LONG>(height)};
  LPtoDP(dc, &size, 1);
  RestoreDC(dc, saved);
  // HIMETRIC's y axis points up, so a positive height comes out negative in device units.
  return {std::abs(size.x), std::abs(size.y)};
}

}  // namespace

std::wstring MoviePicturePath(int movie_id, int picture_format) {
  if (picture_format < 1 || picture_format > 4) return {};
  // Movie 100001 in format 1 gives /img/hall/1/100001s.jpg.
  return base::Format(L"/img/hall/%d/%ds%ls", movie_id % 100, movie_id,
                      kExtensions[picture_format - 1]);
}

ui::UniqueBitmap LoadPictureBitmap(IStream* stream) {
  if (!stream) return {};
  ULARGE_INTEGER end{};
  if (FAILED(stream->Seek({}, STREAM_SEEK_END, &end)) ||
      FAILED(stream->Seek({}, STREAM_SEEK_SET, nullptr)) || end.QuadPart == 0 ||
      end.QuadPart > 0x7FFFFFFF) {
    return {};
  }
  com::Ptr<IPicture> picture;
  if (FAILED(OleLoadPicture(stream, static_cast<LONG>(end.QuadPart), FALSE, IID_IPicture,
                            picture.put_void())) ||
      !picture) {
    return {};
  }
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  picture->get_Width(&width);
  picture->get_Height(&height);
  const ui::ClientDc screen(nullptr);
  const SIZE pixels = ToPixels(screen, width, height);
  ui::UniqueBitmap bitmap(
      CreateCompatibleBitmap(screen, std::max(1L, pixels.cx), std::max(1L, pixels.cy)));
  if (!bitmap) return {};
  const ui::BitmapDc target(bitmap.get());
  // An OLE picture has its origin at the bottom left, so the source starts at `height` and runs by
  // -height to come out upright.
  if (FAILED(picture->Render(target, 0, 0, pixels.cx, pixels.cy, 0, height, width, -height,
                             nullptr))) {
    return {};
  }
  return bitmap;
}

}  // namespace ovix::marlet
