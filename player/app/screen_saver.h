#pragma once

namespace ovix::player {

// Keeps the screen saver off while something plays and gives the user's setting back afterwards.
// Only a screen saver that was on is switched off, so a restore never changes a setting that the
// player did not touch.
class ScreenSaverGuard {
 public:
  ScreenSaverGuard() = default;
  ScreenSaverGuard(const ScreenSaverGuard&) = delete;
  ScreenSaverGuard& operator=(const ScreenSaverGuard&) = delete;
  ~ScreenSaverGuard() { Restore(); }

  // Once: nothing while already suppressed.
  void Suppress();
  // Nothing unless suppressed.
  void Restore();
  bool suppressed() const { return suppressed_; }

 private:
  bool suppressed_ = false;
  int previous_ = 0;
};

}  // namespace ovix::player
