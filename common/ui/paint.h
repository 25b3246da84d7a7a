#pragma once

#include "common/ui/gdi.h"

namespace ovix::ui {

// The answer to WM_PAINT.
class PaintDc {
 public:
  explicit PaintDc(HWND window) : window_(window) { BeginPaint(window, &paint_); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  ~PaintDc() { EndPaint(window_, &paint_); }

  operator HDC() const { return paint_.hdc; }
  const RECT& dirty() const { return paint_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
};

// Collects drawing on `area` of a target, in the target's coordinates, and copies it there in one
// step when the scope ends.
class OffscreenDc {
 public:
  OffscreenDc(HDC target, const RECT& area);
  ~OffscreenDc();

  operator HDC() const { return dc_; }

 private:
  HDC target_;
  RECT area_;
  UniqueBitmap bitmap_;
  BitmapDc dc_;
};

// The answer to WM_PAINT without flicker. Every pixel of `dirty` must be drawn.
class BufferedPaint {
 public:
  explicit BufferedPaint(HWND window) : paint_(window), buffer_(paint_, paint_.dirty()) {}

  operator HDC() const { return buffer_; }
  const RECT& dirty() const { return paint_.dirty(); }

 private:
  PaintDc paint_;
  OffscreenDc buffer_;
};

}  // namespace ovix::ui
