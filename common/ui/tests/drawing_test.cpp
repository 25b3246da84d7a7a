#include "common/ui/drawing.h"

#include <gtest/gtest.h>

namespace ovix::ui {
namespace {

TEST(DrawingTest, StretchBitmapCoversTheTargetWithTheWholePicture) {
  const ClientDc screen(nullptr);
  const UniqueBitmap picture(CreateCompatibleBitmap(screen, 2, 1));
  {
    const BitmapDc dc(picture.get());
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    SetPixel(dc, 1, 0, RGB(0, 0, 255));
  }
  const UniqueBitmap target(CreateCompatibleBitmap(screen, 8, 4));
  const BitmapDc dc(target.get());
  FillSolid(dc, {0, 0, 8, 4}, RGB(0, 255, 0));
  StretchBitmap(dc, picture.get(), {2, 1, 6, 3});
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 0)) << "nothing outside the target";
  EXPECT_EQ(GetPixel(dc, 6, 2), RGB(0, 255, 0));
  StretchBitmap(dc, nullptr, {0, 0, 8, 4});
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
}

}  // namespace
}  // namespace ovix::ui
