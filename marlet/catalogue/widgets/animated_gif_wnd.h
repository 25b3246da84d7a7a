#pragma once

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "common/base/worker.h"
#include "common/com/ptr.h"
#include "common/ui/gdi.h"
#include "common/ui/window.h"

namespace ovix::marlet {

// A child window that shows a picture and plays an animated GIF on a thread of its own, drawing
// each frame at its place with its delay and disposal into a frame buffer that the window shows
// centred. The frames are cut out of the file and decoded by the system's picture loader.
class CAnimatedGifWnd : public ui::Window {
 public:
  struct Frame {
    com::Ptr<IPicture> picture;
    int left = 0, top = 0, width = 0, height = 0;
    uint32_t delay = 0;
    uint32_t disposal = 0;
  };

  CAnimatedGifWnd() = default;
  ~CAnimatedGifWnd() override;

  // With no style, a visible child that clips its siblings and children.
  bool Create(HWND parent, DWORD style = 0);
  // A resource of this module, as a GIF file or another picture. True when a picture is ready.
  bool LoadFromResource(const wchar_t* name, const wchar_t* type);
  bool LoadFromBytes(std::span<const uint8_t> bytes);
  // Starts the animation, or draws a still picture (true).
  bool Play();
  // Ends the thread; the next Play continues with the frame after the one shown.
  void StopAnimation();
  void Clear();

  bool ready() const { return ready_; }
  bool playing() const { return playing_; }
  SIZE picture_size() const { return size_; }
  size_t frame_count() const { return frames_.size(); }
  size_t current_frame() const { return current_; }
  // The frame buffer's colour at a point of the picture, for a look at what was drawn.
  COLORREF PixelAt(int x, int y) const;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  bool CreateFrameBuffer(int width, int height);
  void AnimationLoop(const base::StopToken& stop);
  // Into the frame buffer; the window repaints when the picture was drawn.
  bool Render(IPicture* picture, const RECT& target);
  void Dispose(const Frame& frame);
  void Paint(HDC dc);

  bool is_gif_ = false;
  SIZE size_{};
  COLORREF background_ = RGB(255, 255, 255);
  com::Ptr<IPicture> single_;
  std::vector<Frame> frames_;
  size_t current_ = 0;
  bool ready_ = false;
  std::atomic<bool> playing_ = false;
  // The frame buffer and what lies under a frame of disposal 3; the animation thread draws into
  // them while the window's thread paints from the buffer.
  mutable std::mutex buffer_mutex_;
  ui::UniqueDc buffer_dc_;
  ui::UniqueBitmap buffer_;
  HGDIOBJ buffer_old_ = nullptr;
  ui::UniqueBitmap restore_;
  RECT paint_rect_{};
  base::Worker thread_;
};

}  // namespace ovix::marlet
