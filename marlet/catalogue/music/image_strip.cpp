/*
 * Cuts a bitmap resource into an image list and draws single images centred in a cell; either step
 * gives up quietly, with an empty list or with nothing drawn.
 */
#include "marlet/catalogue/music/image_strip.h"

#include "common/ui/drawing.h"
#include "common/ui/geometry.h"

namespace ovix::marlet {

ui::UniqueImageList LoadImageStrip(int id, int image_width, std::optional<COLORREF> key) {
  const ui::UniqueBitmap strip = ui::LoadBitmapResource(id);
  if (!strip) return {};
  const SIZE size = ui::BitmapSize(strip.get());
  // The strip's full height becomes the image height and its width decides the count: 42 by 14
  // pixels at width 14 gives three images.
  ui::UniqueImageList images(
      ImageList_Create(image_width, size.cy, (key ? ILC_MASK : 0) | ILC_COLOR24, 3, 1));
  if (!images) return {};
  const int added = key ? ImageList_AddMasked(images.get(), strip.get(), *key)
                        : ImageList_Add(images.get(), strip.get(), nullptr);
  if (added < 0) return {};
  return images;
}

void DrawCentred(HDC dc, HIMAGELIST images, int index, const RECT& cell) {
  int width = 0;
  int height = 0;
  if (!images || !ImageList_GetIconSize(images, &width, &height)) return;
  ImageList_Draw(images, index, dc, cell.left + (ui::Width(cell) - width) / 2,
                 cell.top + (ui::Height(cell) - height) / 2, ILD_TRANSPARENT);
}

}  // namespace ovix::marlet
