#pragma once

#include <windows.h>

#include <string>

#include "common/ui/gdi.h"

namespace ovix::player {

// One skin bitmap. A picture that carries a mask keeps it as its first frame: white where any state
// paints. The states follow it side by side, each as wide as the mask.
class SkinImage {
 public:
  // `leading_columns` one-pixel columns (a slider's tracks) stand before the frames.
  bool Load(const std::wstring& path, int frames = 1, bool masked = false, int leading_columns = 0);

  explicit operator bool() const { return bitmap_.get() != nullptr; }
  int width() const { return frame_width_; }
  int height() const { return height_; }

  // Draws state `frame` (0 for the first state) at its own size, or stretched to `size`.
  void Draw(HDC dc, int x, int y, int frame = 0) const;
  void Stretch(HDC dc, const RECT& target, int frame = 0) const;
  // Draws one column of the whole picture, stretched over `target`.
  void StretchColumn(HDC dc, const RECT& target, int column) const;
  // The same for a column whose mask stands in the column before it.
  void StretchMaskedColumn(HDC dc, const RECT& target, int column) const;

 private:
  ui::UniqueBitmap bitmap_;
  int frame_width_ = 0;
  int height_ = 0;
  bool masked_ = false;
  int leading_ = 0;
};

}  // namespace ovix::player
