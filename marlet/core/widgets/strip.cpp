/*
 * Paints one frame of a strip in two blits, the mask's and then the frame's.
 */
#include "marlet/core/widgets/strip.h"

#include "common/ui/gdi.h"
#include "common/ui/geometry.h"

namespace ovix::marlet {

void DrawMaskedFrame(HDC dc, HBITMAP strip, int frame, int frame_width, const RECT& target) {
  if (!strip) return;
  const ui::BitmapDc source(strip);
  const int width = ui::Width(target);
  const int height = ui::Height(target);
  // Whitens the picture's area first; AND then leaves the frame's own colours there.
  BitBlt(dc, target.left, target.top, width, height, source, 0, 0, SRCPAINT);
  BitBlt(dc, target.left, target.top, width, height, source, frame * frame_width, 0, SRCAND);
}

}  // namespace ovix::marlet
