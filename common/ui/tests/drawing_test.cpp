#include "common/ui/drawing.h"

#include <gtest/gtest.h>

#include "common/ui/geometry.h"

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

TEST(GeometryTest, RectanglesOverlapOnlyWhereTheyShareAPixel) {
  struct Case {
    RECT a;
    RECT b;
    bool overlap;
  };
  constexpr Case kCases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, true},
      {{0, 0, 10, 10}, {2, 2, 3, 3}, true},      // one inside the other
      {{0, 0, 10, 10}, {10, 0, 20, 10}, false},  // side by side
      {{0, 0, 10, 10}, {0, 10, 10, 20}, false},  // one above the other
      {{0, 0, 10, 10}, {4, 4, 4, 8}, false},     // empty
      {{5, 5, 2, 2}, {0, 0, 10, 10}, false},     // turned inside out
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Overlap(c.a, c.b), c.overlap) << c.b.left << "," << c.b.top;
    EXPECT_EQ(Overlap(c.b, c.a), c.overlap) << c.b.left << "," << c.b.top;
  }
}

}  // namespace
}  // namespace ovix::ui
