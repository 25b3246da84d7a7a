/*
 * Loads a GIF from the module's resources into an OLE picture and paints it at its natural size in
 * the middle of a white window. Play and Stop set a flag that playing() reports; painting does not
 * look at it. Until a load succeeds the window is plain white.
 */
#include "marlet/catalogue/music/still_gif_wnd.h"

#include <cstring>

#include "common/base/module.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "marlet/core/widgets/owner_paint.h"

namespace ovix::marlet {
namespace {

// HIMETRIC units to pixels of the screen.
int ToPixels(OLE_XSIZE_HIMETRIC size, int pixels_per_inch) {
  // An inch has 2540 HIMETRIC units, so 1270 units at 96 pixels per inch give 48 pixels.
  return MulDiv(size, pixels_per_inch, 2540);
}

}  // namespace

bool CStillGifWnd::CreateHidden(HWND parent) {
  return Create({.name = L"WTL_AnimatedGif", .background = COLOR_WINDOW},
                {.parent = parent, .style = WS_CHILD | WS_CLIPSIBLINGS});
}

bool CStillGifWnd::LoadGif(int resource_id) {
  const HMODULE module = base::ThisModule();
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resource_id), L"GIF");
  const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = found ? SizeofResource(module, found) : 0;
  if (!bytes || !size) return false;
  // The stream needs a movable global block, which resource memory is not, hence the copy.
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!copy) return false;
  std::memcpy(GlobalLock(copy), bytes, size);
  GlobalUnlock(copy);
  com::Ptr<IStream> stream;
  // The stream frees the copy.
  if (FAILED(CreateStreamOnHGlobal(copy, TRUE, stream.put()))) {
    GlobalFree(copy);
    return false;
  }
  com::Ptr<IPicture> picture;
  if (FAILED(OleLoadPicture(stream.get(), static_cast<LONG>(size), FALSE, IID_IPicture,
                            picture.put_void()))) {
    return false;
  }
  // The old picture is replaced only after decoding succeeded, so a failed load leaves it on show.
  picture_ = std::move(picture);
  Invalidate();
  return true;
}

void CStillGifWnd::Play() {
  playing_ = true;
  Invalidate();
}

void CStillGifWnd::Stop() {
  playing_ = false;
}

void CStillGifWnd::Paint(HDC dc, const RECT& client) const {
  ui::FillSolid(dc, client, RGB(255, 255, 255));
  if (!picture_) return;
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  picture_->get_Width(&width);
  picture_->get_Height(&height);
  const int cx = ToPixels(width, GetDeviceCaps(dc, LOGPIXELSX));
  const int cy = ToPixels(height, GetDeviceCaps(dc, LOGPIXELSY));
  const int x = (ui::Width(client) - cx) / 2;
  const int y = (ui::Height(client) - cy) / 2;
  // A picture's HIMETRIC origin is at the bottom left with y pointing up. The source therefore
  // starts at its full height and runs by a negative one; otherwise the image would be upside
  // down.
  picture_->Render(dc, x, y, cx, cy, 0, height, width, -height, nullptr);
}

LRESULT CStillGifWnd::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (const auto painted = HandlePaintMessage(
          window(), message, wparam,
          [this](HDC dc, const RECT&) { Paint(dc, ui::ClientRect(window())); })) {
    return *painted;
  }
  return DefaultProc(message, wparam, lparam);
}

}  // namespace ovix::marlet
