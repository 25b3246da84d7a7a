#include "player/app/screen_saver.h"

#include <windows.h>

namespace ovix::player {

void ScreenSaverGuard::Suppress() {
  if (suppressed_) return;
  BOOL active = FALSE;
  if (!SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0) || !active) return;
  if (!SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0)) return;
  previous_ = active;
  suppressed_ = true;
}

void ScreenSaverGuard::Restore() {
  if (!suppressed_) return;
  SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, UINT(previous_), nullptr, 0);
  suppressed_ = false;
  previous_ = 0;
}

}  // namespace ovix::player
