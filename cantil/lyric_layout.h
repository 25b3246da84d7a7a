#pragma once

#include <cstdint>
#include <string>

#include "cantil/lyric_store.h"

// Where the rows of a lyric stand at a play time or under a drag. Rows, scrolling and the
// highlighted band all use one pitch, the font's height plus the row space, so the band always
// covers its row.
namespace ovix::cantil {

// The time an entry's row takes to turn from the text colour to the highlight colour.
inline constexpr uint32_t kFadeMs = 500;
// How long the last entry stays before the clock stops by itself.
inline constexpr uint32_t kLastLineMs = 20000;

struct PlaybackPosition {
  // The entry in force, 0 before the first.
  uint32_t line = 0;
  // Milliseconds since that entry's time.
  uint32_t into = 0;
  // How far the block has scrolled up, in pixels; entry `line` reaches the middle at its time.
  int64_t scroll = 0;
  // The last entry has been shown for `kLastLineMs`: the clock should stop.
  bool ended = false;
};

PlaybackPosition PlaybackAt(const LyricStore& lyric, uint32_t elapsed_ms, int pitch);

// Each of the red, green and blue bytes `t / span` of the way from `from` to `to`.
uint32_t BlendColor(uint32_t from, uint32_t to, uint32_t t, uint32_t span);

// The colour of the row in force, `into` ms after its time.
uint32_t HighlightColor(uint32_t text, uint32_t highlight, uint32_t into);

// A drag's scroll offset: dragging upward adds, and the middle line stays within the lyric, the
// last row's pitch included.
int64_t DragOffset(const LyricStore& lyric, int64_t base, int press_y, int cursor_y, int pitch);

struct DragPosition {
  // The entry whose row is at the middle line.
  uint32_t line = 0;
  // The play time that the middle line stands for.
  uint32_t target_ms = 0;
};

// `offset` from `DragOffset`, so the middle line is on a row.
DragPosition DragAt(const LyricStore& lyric, int64_t offset, int pitch);

// "mm:ss" for the drag label.
std::wstring TimeLabel(uint32_t ms);

}  // namespace ovix::cantil
