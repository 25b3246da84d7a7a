#pragma once

#include <windows.h>

#include "cantil/lyric_layout.h"

namespace ovix::cantil {

// The window's display settings, as the player sets them one by one.
struct LyricSettings {
  COLORREF background = RGB(0, 0, 0);
  COLORREF text = RGB(0x80, 0x80, 0x80);
  COLORREF highlight = RGB(0xFF, 0xFF, 0xFF);
  COLORREF separator = RGB(0x2B, 0x8D, 0xF2);
  UINT row_space = 1;
  bool show_separator = false;
};

// What a frame is drawn from. The font is selected into the target already.
struct LyricScene {
  const LyricStore& lyric;
  const LyricSettings& settings;
  // The font's absolute `lfHeight`. Scrolling, the highlighted band, the separator and the drag
  // all step by this and the row space, and so do the rows themselves, so the band stays on its
  // row however far down the lyric it is.
  int font_height;
  // The font's text-metric height, which each row's rectangle is tall. It exceeds `font_height` by
  // the font's internal leading.
  int cell_height;

  int pitch() const;
};

// The lyric at a play time: centred rows scrolling up past the middle, the row in force fading to
// the highlight colour.
void DrawPlaybackFrame(HDC dc, const RECT& client, const LyricScene& scene,
                       const PlaybackPosition& position);

// The lyric under a drag at `offset`: the row at the middle line highlighted, the separator, and
// the time that releasing here chooses, flush right below the middle.
void DrawDragFrame(HDC dc, const RECT& client, const LyricScene& scene, int64_t offset);

// The picture for no lyric, centred, shrunk in each direction that doesn't fit.
void DrawNoLyricPicture(HDC dc, const RECT& client, HBITMAP picture, COLORREF background);

}  // namespace ovix::cantil
