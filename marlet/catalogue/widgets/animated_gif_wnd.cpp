/*
 * Decodes a picture from a resource or from bytes and draws it into an off-screen buffer, which
 * Paint copies centred onto the window. Loading clears the old state, decodes into single_ or
 * frames_ and then makes the buffer. Play draws a still picture at once, or starts a thread whose
 * loop draws, waits for and disposes of one frame after another. Both threads reach the buffer
 * under buffer_mutex_, but frames_ has no lock, so the thread must be stopped before the frames
 * change.
 */
#include "marlet/catalogue/widgets/animated_gif_wnd.h"

#include <algorithm>
#include <cstring>

#include "common/base/module.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "marlet/catalogue/widgets/gif_blocks.h"
#include "marlet/core/widgets/owner_paint.h"

namespace ovix::marlet {
namespace {

// A HIMETRIC unit is 0.01 mm, so 2540 of them make an inch: a width of 1270 at 96 dots per inch
// becomes 48 pixels.
constexpr int kHimetricPerInch = 2540;
// Delays count hundredths of a second. A delay below 5 is replaced by 100 ms, so 4 waits longer
// than 5, which gives 50 ms.
constexpr uint32_t kShortestDelay = 5;
constexpr auto kShortDelayWait = std::chrono::milliseconds(100);

// A picture decoded from a copy of `bytes`; the stream frees its memory when released.
com::Ptr<IPicture> LoadPicture(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return nullptr;
  if (void* target = GlobalLock(memory)) {
    std::memcpy(target, bytes.data(), bytes.size());
    GlobalUnlock(memory);
  }
  com::Ptr<IStream> stream;
  // TRUE hands the memory to the stream, so it is freed by hand only when no stream was made. The
  // stream needs a movable block, hence GMEM_MOVEABLE above.
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.put()))) {
    GlobalFree(memory);
    return nullptr;
  }
  com::Ptr<IPicture> picture;
  if (FAILED(OleLoadPicture(stream.get(), static_cast<LONG>(bytes.size()), FALSE, IID_IPicture,
                            picture.put_void()))) {
    return nullptr;
  }
  return picture;
}

SIZE PixelSize(IPicture* picture) {
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  picture->get_Width(&width);
  picture->get_Height(&height);
  const ui::ClientDc screen(nullptr);
  return {MulDiv(width, GetDeviceCaps(screen, LOGPIXELSX), kHimetricPerInch),
          MulDiv(height, GetDeviceCaps(screen, LOGPIXELSY), kHimetricPerInch)};
}

}  // namespace

CAnimatedGifWnd::~CAnimatedGifWnd() {
  // The thread uses the frames, the buffer and the window handle, so it is ended before any of
  // them goes away.
  Clear();
  Destroy();
}

bool CAnimatedGifWnd::Create(HWND parent, DWORD style) {
  if (style == 0) style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return ui::Window::Create({.name = L"ANIMATEDGIFWND"}, {.parent = parent, .style = style});
}

bool CAnimatedGifWnd::LoadFromResource(const wchar_t* name, const wchar_t* type) {
  const HMODULE module = base::ThisModule();
  const HRSRC found = FindResourceW(module, name, type);
  if (!found) return false;
  // Resource bytes belong to the loaded module and need no release. The pictures are decoded from
  // copies, so they do not point back into the resource.
  const HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return false;
  return LoadFromBytes({static_cast<const uint8_t*>(bytes), size});
}

bool CAnimatedGifWnd::LoadFromBytes(std::span<const uint8_t> bytes) {
  Clear();
  const std::optional<GifScreen> screen = ReadGifScreen(bytes);
  if (!screen) {
    // Another kind of picture, shown still at the screen's resolution.
    single_ = LoadPicture(bytes);
    if (!single_) return false;
    size_ = PixelSize(single_.get());
    return CreateFrameBuffer(size_.cx, size_.cy);
  }
  is_gif_ = true;
  size_ = {screen->width, screen->height};
  if (screen->background) background_ = *screen->background;
  GifBlocks blocks(bytes, *screen);
  const int count = blocks.CountFrames();
  if (count == 0) return false;
  // A single frame needs neither thread nor disposal: the whole file goes to the picture loader,
  // and the empty frames_ makes Play use single_.
  if (count == 1) {
    single_ = LoadPicture(bytes);
    return single_ && CreateFrameBuffer(size_.cx, size_.cy);
  }
  blocks.Rewind();
  while (const std::optional<GifFrameBytes> cut = blocks.ExtractFrame()) {
    com::Ptr<IPicture> picture = LoadPicture(cut->gif);
    // A frame that the loader rejects is left out.
    if (!picture) continue;
    frames_.push_back({std::move(picture), cut->left, cut->top, cut->width, cut->height, cut->delay,
                       cut->disposal});
  }
  return !frames_.empty() && CreateFrameBuffer(size_.cx, size_.cy);
}

bool CAnimatedGifWnd::CreateFrameBuffer(int width, int height) {
  const std::lock_guard lock(buffer_mutex_);
  const ui::ClientDc window_dc(window());
  ui::UniqueDc dc(CreateCompatibleDC(window_dc));
  // The bitmap is made from the window's DC, because a new memory DC holds a monochrome bitmap and
  // would give a monochrome buffer. A side of 0 is raised to 1.
  ui::UniqueBitmap bitmap(
      CreateCompatibleBitmap(window_dc, std::max(1, width), std::max(1, height)));
  if (!dc || !bitmap) return false;
  // The DC's original bitmap is kept for Clear to select back, since a bitmap cannot be deleted
  // while a DC still holds it.
  buffer_old_ = SelectObject(dc.get(), bitmap.get());
  background_ = GetSysColor(COLOR_BTNFACE);
  const RECT all{0, 0, width, height};
  FillRect(dc.get(), &all, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_MENU + 1)));
  buffer_dc_ = std::move(dc);
  buffer_ = std::move(bitmap);
  ready_ = true;
  return true;
}

bool CAnimatedGifWnd::Render(IPicture* picture, const RECT& target) {
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  picture->get_Width(&width);
  picture->get_Height(&height);
  bool drawn = false;
  {
    const std::lock_guard lock(buffer_mutex_);
    if (!buffer_dc_) return false;
    // HIMETRIC y grows upward, so the source starts at the top edge, y = height, and spans
    // -height; a positive span from 0 would draw the picture upside down.
    drawn = SUCCEEDED(picture->Render(buffer_dc_.get(), target.left, target.top, ui::Width(target),
                                      ui::Height(target), 0, height, width, -height, nullptr));
  }
  // InvalidateRect only marks the window, so the animation thread may call it; the window's thread
  // paints later and takes the mutex itself.
  if (drawn) InvalidateRect(window(), nullptr, FALSE);
  return drawn;
}

// True only when a still picture was drawn. An animation gives false even when its thread has just
// started, and a second call leaves a running thread alone.
bool CAnimatedGifWnd::Play() {
  if (!ready_) return false;
  if (is_gif_ && frames_.size() > 1) {
    if (!thread_.running()) {
      thread_.Start([this](const base::StopToken& stop) { AnimationLoop(stop); });
    }
    return false;
  }
  return single_ && Render(single_.get(), {0, 0, size_.cx, size_.cy});
}

// Undoes a frame before the next one is drawn: disposal 2 fills its area with the background, 3
// puts back the pixels saved before it, and other values leave it standing. Nothing is invalidated
// here; the next Render does that.
void CAnimatedGifWnd::Dispose(const Frame& frame) {
  const RECT area{frame.left, frame.top, frame.left + frame.width, frame.top + frame.height};
  const std::lock_guard lock(buffer_mutex_);
  if (!buffer_dc_) return;
  if (frame.disposal == 2) {
    ui::FillSolid(buffer_dc_.get(), area, background_);
  } else if (frame.disposal == 3 && restore_) {
    const ui::BitmapDc saved(restore_.get());
    BitBlt(buffer_dc_.get(), area.left, area.top, frame.width, frame.height, saved, 0, 0, SRCCOPY);
    restore_.reset();
  }
}

void CAnimatedGifWnd::AnimationLoop(const base::StopToken& stop) {
  playing_ = true;
  // A stopped run leaves current_ on the frame it was showing, and the loop draws that frame
  // again, so its traces are removed first. With disposal 3 on a first run, restore_ is empty and
  // nothing happens.
  if (current_ < frames_.size()) Dispose(frames_[current_]);
  while (!stop.stop_requested()) {
    const Frame& frame = frames_[current_];
    if (frame.picture) {
      // The pixels under the frame must be saved before Render covers them; Dispose copies them
      // back after the wait.
      if (frame.disposal == 3) {
        const std::lock_guard lock(buffer_mutex_);
        restore_ = ui::UniqueBitmap(CreateCompatibleBitmap(
            buffer_dc_.get(), std::max(1, frame.width), std::max(1, frame.height)));
        if (restore_) {
          const ui::BitmapDc saved(restore_.get());
          BitBlt(saved, 0, 0, frame.width, frame.height, buffer_dc_.get(), frame.left, frame.top,
                 SRCCOPY);
        }
      }
      Render(frame.picture.get(), ui::RectAt(frame.left, frame.top, frame.width, frame.height));
    }
    if (stop.stop_requested()) break;
    // A frame without a delay stays until the animation is stopped.
    if (frame.delay == kNoDelay) {
      WaitForSingleObject(stop.event(), INFINITE);
      break;
    }
    // The delay is widened before the multiplication so that a large 32-bit value cannot wrap; a
    // delay of 10 waits 100 ms.
    const bool waited = frame.delay < kShortestDelay
                            ? stop.Sleep(kShortDelayWait)
                            : stop.Sleep(std::chrono::milliseconds(uint64_t{frame.delay} * 10));
    if (!waited || stop.stop_requested()) break;
    Dispose(frame);
    // Frames that are left standing would otherwise show through the next round, so the whole
    // buffer is filled before frame 0 returns.
    if (++current_ >= frames_.size()) {
      current_ = 0;
      const std::lock_guard lock(buffer_mutex_);
      ui::FillSolid(buffer_dc_.get(), {0, 0, size_.cx, size_.cy}, background_);
    }
  }
  playing_ = false;
}

void CAnimatedGifWnd::StopAnimation() {
  playing_ = false;
  thread_.Stop();
}

void CAnimatedGifWnd::Clear() {
  // Stopping comes before the lock below, because the loop itself takes buffer_mutex_ on its way
  // to the next stop check.
  StopAnimation();
  single_.reset();
  frames_.clear();
  {
    const std::lock_guard lock(buffer_mutex_);
    if (buffer_dc_ && buffer_old_) SelectObject(buffer_dc_.get(), buffer_old_);
    buffer_old_ = nullptr;
    buffer_dc_.reset();
    buffer_.reset();
    restore_.reset();
  }
  paint_rect_ = {};
  ready_ = false;
  is_gif_ = false;
  current_ = 0;
  size_ = {};
  background_ = RGB(255, 255, 255);
}

COLORREF CAnimatedGifWnd::PixelAt(int x, int y) const {
  const std::lock_guard lock(buffer_mutex_);
  return buffer_dc_ ? GetPixel(buffer_dc_.get(), x, y) : CLR_INVALID;
}

void CAnimatedGifWnd::Paint(HDC dc) {
  const RECT client = ui::ClientRect(window());
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const std::lock_guard lock(buffer_mutex_);
  if (!buffer_dc_) return;
  // A picture larger than the client area gets a negative origin and loses both edges evenly: 140
  // pixels in a client 100 wide start at -20.
  const int x = client.left + (ui::Width(client) - size_.cx) / 2;
  const int y = client.top + (ui::Height(client) - size_.cy) / 2;
  if (IsRectEmpty(&paint_rect_)) {
    BitBlt(dc, x, y, size_.cx, size_.cy, buffer_dc_.get(), 0, 0, SRCCOPY);
  } else {
    BitBlt(dc, x, y, ui::Width(paint_rect_), ui::Height(paint_rect_), buffer_dc_.get(),
           paint_rect_.left, paint_rect_.top, SRCCOPY);
  }
}

LRESULT CAnimatedGifWnd::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (const auto painted = HandlePaintMessage(window(), message, wparam,
                                              [this](HDC dc, const RECT&) { Paint(dc); })) {
    return *painted;
  }
  // The window still exists during WM_DESTROY, so this is the moment to end the thread that
  // invalidates it.
  if (message == WM_DESTROY) StopAnimation();
  return DefaultProc(message, wparam, lparam);
}

}  // namespace ovix::marlet
