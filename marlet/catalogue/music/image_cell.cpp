/*
 * Centres one image-list picture in a cell and draws it transparently; a null list or unreadable
 * image size draws nothing, so callers need no check.
 */
#include "marlet/catalogue/music/image_cell.h"

#include "common/ui/geometry.h"

namespace ovix::marlet {

void DrawCentred(HDC dc, HIMAGELIST images, int index, const RECT& cell) {
  int width = 0;
  int height = 0;
  if (!images || !ImageList_GetIconSize(images, &width, &height)) return;
  ImageList_Draw(images, index, dc, cell.left + (ui::Width(cell) - width) / 2,
                 cell.top + (ui::Height(cell) - height) / 2, ILD_TRANSPARENT);
}

}  // namespace ovix::marlet
