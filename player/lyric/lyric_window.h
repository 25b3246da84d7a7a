#pragma once

#include <windows.h>

#include <string_view>

#include "common/com/ptr.h"
#include "common/interfaces/cantil.h"
#include "player/app/marlet_bridge.h"

namespace ovix::player {

// Cantil's lyric window, a child of the video window from start-up on. It keeps its own clock,
// which the player starts, pauses, stops and sets from the play position. UI thread only.
class LyricWindow {
 public:
  // Creates the window, re-parents it into `video_window` and gives it the player's colours.
  // False, with the reason logged, when the component is missing or has no window.
  bool CreateLyricWnd(HWND video_window, MarletBridge& marlet);

  bool exists() const { return static_cast<bool>(lyric_); }
  HWND window() const { return window_; }

  void Clear();
  void Show(std::wstring_view lyric);
  void SetTime(int milliseconds);
  void Play();
  void Pause();
  void Stop();
  void SetVisible(bool visible);
  // Off while nobody can see the lyric: its clock stops and positions are ignored until it is on.
  void EnableDraw(bool enabled);

 private:
  void SetProperty(const wchar_t* name, const VARIANT& value);

  com::Ptr<IVrnLyricWnd> lyric_;
  HWND window_ = nullptr;
};

}  // namespace ovix::player
