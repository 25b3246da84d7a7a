#pragma once

#include <windows.h>

// The places of the lyric window and of the content-query object in start-up and shutdown. Until
// they are built they hold nothing, and the player asks nothing of them.
namespace ovix::player {

class LyricWindow {
 public:
  bool Create(HWND /*video_window*/) { return true; }
};

class ContentQuery {
 public:
  bool Create() { return true; }
  void Uninit() {}
};

}  // namespace ovix::player
