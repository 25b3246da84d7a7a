#include "player/skin/skin_image.h"

namespace ovix::player {
namespace {

// Destination AND NOT source: clears where the mask is white.
constexpr DWORD kClearUnderMask = 0x00220326;

}  // namespace

bool SkinImage::Load(const std::wstring& path, int frames, bool masked, int leading_columns) {
  bitmap_.reset(static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                                LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
  if (!bitmap_.get()) return false;
  BITMAP info{};
  GetObjectW(bitmap_.get(), sizeof info, &info);
  masked_ = masked;
  leading_ = leading_columns;
  const int columns = frames + (masked ? 1 : 0);
  frame_width_ = (info.bmWidth - leading_columns) / columns;
  height_ = info.bmHeight;
  return frame_width_ > 0;
}

void SkinImage::Draw(HDC dc, int x, int y, int frame) const {
  Stretch(dc, RECT{x, y, x + frame_width_, y + height_}, frame);
}

void SkinImage::Stretch(HDC dc, const RECT& target, int frame) const {
  if (!bitmap_.get()) return;
  const ui::BitmapDc source(bitmap_.get());
  const int width = target.right - target.left;
  const int height = target.bottom - target.top;
  if (width <= 0 || height <= 0) return;
  SetStretchBltMode(dc, COLORONCOLOR);
  if (!masked_) {
    StretchBlt(dc, target.left, target.top, width, height, source, leading_ + frame * frame_width_,
               0, frame_width_, height_, SRCCOPY);
    return;
  }
  // The states are white outside the mask, so they are cleared there before they are added.
  const int mask_x = leading_;
  const int state_x = leading_ + (frame + 1) * frame_width_;
  StretchBlt(dc, target.left, target.top, width, height, source, mask_x, 0, frame_width_, height_,
             kClearUnderMask);
  const ui::UniqueBitmap state(CreateCompatibleBitmap(source, frame_width_, height_));
  const ui::BitmapDc state_dc(state.get());
  BitBlt(state_dc, 0, 0, frame_width_, height_, source, state_x, 0, SRCCOPY);
  BitBlt(state_dc, 0, 0, frame_width_, height_, source, mask_x, 0, SRCAND);
  StretchBlt(dc, target.left, target.top, width, height, state_dc, 0, 0, frame_width_, height_,
             SRCPAINT);
}

void SkinImage::StretchColumn(HDC dc, const RECT& target, int column) const {
  if (!bitmap_.get()) return;
  const ui::BitmapDc source(bitmap_.get());
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top,
             source, column, 0, 1, height_, SRCCOPY);
}

void SkinImage::StretchMaskedColumn(HDC dc, const RECT& target, int column) const {
  if (!bitmap_.get() || column < 1) return;
  const ui::BitmapDc source(bitmap_.get());
  const int width = target.right - target.left;
  const int height = target.bottom - target.top;
  if (width <= 0 || height <= 0) return;
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, target.left, target.top, width, height, source, column - 1, 0, 1, height_,
             kClearUnderMask);
  const ui::UniqueBitmap picture(CreateCompatibleBitmap(source, 1, height_));
  const ui::BitmapDc picture_dc(picture.get());
  BitBlt(picture_dc, 0, 0, 1, height_, source, column, 0, SRCCOPY);
  BitBlt(picture_dc, 0, 0, 1, height_, source, column - 1, 0, SRCAND);
  StretchBlt(dc, target.left, target.top, width, height, picture_dc, 0, 0, 1, height_, SRCPAINT);
}

}  // namespace ovix::player
