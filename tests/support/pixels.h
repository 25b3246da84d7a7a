#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ovix::test {

class Pixels {
 public:
  Pixels(int width, int height, std::vector<uint32_t> data)
      : width_(width), height_(height), data_(std::move(data)) {}

  int width() const { return width_; }
  int height() const { return height_; }
  bool operator==(const Pixels&) const = default;

  // CLR_INVALID outside the picture.
  COLORREF At(int x, int y) const;
  int Count(COLORREF colour, const RECT& area) const;
  int Count(COLORREF colour) const { return Count(colour, {0, 0, width_, height_}); }

  void SaveAsBitmap(const std::wstring& path) const;

 private:
  int width_;
  int height_;
  // Rows from the top, 0x00RRGGBB.
  std::vector<uint32_t> data_;
};

// What the screen shows now: in a rectangle, or in a window's client area, whoever drew it.
Pixels Capture(const RECT& screen_area);
Pixels Capture(HWND window);

// For a person to look at: saves the whole screen as <name>.bmp in the folder that the environment
// variable OVIX_SCREENSHOTS names, and does nothing without it.
void SaveScreenshot(const std::wstring& name);

}  // namespace ovix::test
