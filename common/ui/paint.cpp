#include "common/ui/paint.h"

#include "common/ui/geometry.h"

namespace ovix::ui {

OffscreenDc::OffscreenDc(HDC target, const RECT& area)
    : target_(target),
      area_(area),
      bitmap_(CreateCompatibleBitmap(target, Width(area), Height(area))),
      dc_(bitmap_.get()) {
  SetWindowOrgEx(dc_, area.left, area.top, nullptr);
}

OffscreenDc::~OffscreenDc() {
  BitBlt(target_, area_.left, area_.top, Width(area_), Height(area_), dc_, area_.left, area_.top,
         SRCCOPY);
}

}  // namespace ovix::ui
