/*
 * Copies part of the screen into memory, where a test can read single pixels, count a colour or
 * write a .bmp file. The window and screenshot functions work out a screen rectangle and hand it
 * to the rectangle Capture, which draws into a 32-bit bitmap and copies its bits out. Rows stay
 * top first throughout, from the bitmap to the saved file.
 */
#include "tests/support/pixels.h"

#include "common/base/format.h"
#include "common/ui/gdi.h"
#include "common/ui/geometry.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace ovix::test {
namespace {

// The negative height puts the top row first, so pixel (x, y) is at y * width + x. At 32 bits a
// pixel, rows need no padding.
BITMAPINFOHEADER TopDownHeader(int width, int height) {
  return {.biSize = sizeof(BITMAPINFOHEADER),
          .biWidth = width,
          .biHeight = -height,
          .biPlanes = 1,
          .biBitCount = 32};
}

}  // namespace

COLORREF Pixels::At(int x, int y) const {
  if (!ui::Contains({0, 0, width_, height_}, {x, y})) return CLR_INVALID;
  // The stored red is in the high byte but a COLORREF has it in the low one: 0x00FF8000 comes back
  // as RGB(255, 128, 0), which is 0x000080FF.
  const uint32_t pixel = data_[y * width_ + x];
  return RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);
}

// The right and bottom edges are exclusive. Parts of the area outside the picture read as
// CLR_INVALID, so they match no real colour.
int Pixels::Count(COLORREF colour, const RECT& area) const {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) count += At(x, y) == colour;
  }
  return count;
}

void Pixels::SaveAsBitmap(const std::wstring& path) const {
  const BITMAPINFOHEADER info = TopDownHeader(width_, height_);
  // 14 + 40 = 54 bytes, after which the pixels start. A 2 x 2 picture has 16 bytes of them, so its
  // file size is 70.
  constexpr DWORD kHeadersSize = sizeof(BITMAPFILEHEADER) + sizeof info;
  const auto data_size = static_cast<DWORD>(data_.size() * sizeof data_[0]);
  const BITMAPFILEHEADER header = {
      .bfType = MAKEWORD('B', 'M'), .bfSize = kHeadersSize + data_size, .bfOffBits = kHeadersSize};
  WriteWholeFile(path, std::string(reinterpret_cast<const char*>(&header), sizeof header)
                           .append(reinterpret_cast<const char*>(&info), sizeof info)
                           .append(reinterpret_cast<const char*>(data_.data()), data_size));
}

Pixels Capture(const RECT& screen_area) {
  const int width = ui::Width(screen_area);
  const int height = ui::Height(screen_area);
  const BITMAPINFO info = {TopDownHeader(width, height)};
  void* bits = nullptr;
  const ui::UniqueBitmap bitmap(
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) return Pixels(0, 0, {});
  BitBlt(ui::BitmapDc(bitmap.get()), 0, 0, width, height, ui::ClientDc(nullptr), screen_area.left,
         screen_area.top, SRCCOPY);
  // GDI may batch its drawing; the bits must not be read before the copy is done.
  GdiFlush();
  const auto* first = static_cast<const uint32_t*>(bits);
  std::vector<uint32_t> data(first, first + width * height);
  // The copy leaves the fourth byte undefined. Without clearing it, equal pictures could compare
  // as different.
  for (uint32_t& pixel : data) pixel &= 0xFFFFFF;
  return Pixels(width, height, std::move(data));
}

Pixels Capture(HWND window) {
  const POINT origin = ui::ToScreen(window, {});
  // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
  const RECT client = ui::ClientRect(window);
  return Capture(ui::RectAt(origin.x, origin.y, client.right, client.bottom));
}

void SaveScreenshot(const std::wstring& name) {
  const wchar_t* folder = _wgetenv(L"OVIX_SCREENSHOTS");
  if (!folder) return;
  PumpFor(std::chrono::milliseconds(400));
  // Under Wine, Z: is the root of the Unix file system: the folder /tmp/shots gives
  // Z:/tmp/shots/<name>.bmp.
  Capture(ui::WindowRect(GetDesktopWindow()))
      .SaveAsBitmap(base::Format(L"%s%s/%s.bmp", folder[0] == L'/' ? L"Z:" : L"", folder, name));
}

}  // namespace ovix::test
