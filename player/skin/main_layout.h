#pragma once

#include <windows.h>

// Where the main window puts its video window, panel and controls, from its size and the sizes of
// its pictures. No window is needed, so the layout can be checked on its own.
namespace ovix::player {

struct MainMetrics {
  int top_height = 21;     // the frame's caption
  int bottom_height = 74;  // the control area
  SIZE play{};
  SIZE stop{};
  SIZE prev{};
  SIZE next{};
  SIZE open{};
  SIZE config{};
  SIZE mini{};
  SIZE screen{};
  SIZE mute{};
  SIZE cap{};  // the end caps of a bar
  int info_height = 0;
  int volume_width = 70;
  int bar_height = 0;
  SIZE panel_button{};
  int panel_width = 0;  // 0: no panel embedded in the window
  bool panel_left = true;
};

struct MainLayout {
  RECT video{};
  RECT panel{};  // empty when not shown
  RECT split{};
  RECT play{}, stop{}, prev{}, next{}, open{}, config{}, mini{}, screen{};
  RECT seek{}, mute{}, volume{};
  RECT info{};
  RECT panel_button{};
};

// An embedded panel stands left or right of the video, with the split bar between them; it is
// narrowed so that the rest of the window keeps 380 pixels.
MainLayout LayOutMain(int width, int height, const MainMetrics& metrics);

// The window's size for the picture at `scale` (1 native, 2 double): the picture and
// `extra_width` of frame and panel beside it, at least `minimum` wide, and the minimum height of
// caption and controls below it.
SIZE ScaledWindowSize(int scale, int extra_width, SIZE video, SIZE minimum);

}  // namespace ovix::player
