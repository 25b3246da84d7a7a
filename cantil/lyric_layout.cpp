#include "cantil/lyric_layout.h"

#include <algorithm>
#include <cmath>

#include "common/base/format.h"

namespace ovix::cantil {

PlaybackPosition PlaybackAt(const LyricStore& lyric, uint32_t elapsed_ms, int pitch) {
  PlaybackPosition position;
  const auto count = static_cast<uint32_t>(lyric.count());
  if (count == 0) return position;
  position.line = lyric.FindLineAtTime(elapsed_ms);
  if (position.line == 0) return position;

  const uint32_t start = lyric.TimeAt(position.line);
  const uint32_t next =
      position.line < count ? lyric.TimeAt(position.line + 1) : start + kLastLineMs;
  const uint32_t span = std::max(next - start, 1u);
  position.into = elapsed_ms - start;
  position.ended = position.line == count && elapsed_ms >= next;
  // The row moves up by one pitch between its own time and the next entry's.
  const auto progress = std::min<uint64_t>(position.into, span);
  position.scroll = int64_t{position.line - 1} * pitch +
                    static_cast<int64_t>(progress * static_cast<uint64_t>(pitch) / span);
  return position;
}

uint32_t BlendColor(uint32_t from, uint32_t to, uint32_t t, uint32_t span) {
  if (span == 0) return to & 0xFFFFFF;
  uint32_t result = 0;
  for (const int shift : {0, 8, 16}) {
    const int64_t a = from >> shift & 0xFF;
    const int64_t b = to >> shift & 0xFF;
    const int64_t channel = a + int64_t{t} * (b - a) / int64_t{span};
    result |= static_cast<uint32_t>(std::clamp<int64_t>(channel, 0, 0xFF)) << shift;
  }
  return result;
}

uint32_t HighlightColor(uint32_t text, uint32_t highlight, uint32_t into) {
  return into < kFadeMs ? BlendColor(text, highlight, into, kFadeMs) : highlight & 0xFFFFFF;
}

int64_t DragOffset(const LyricStore& lyric, int64_t base, int press_y, int cursor_y, int pitch) {
  // The last row's pitch stands for its 20 seconds, so its every pixel names a time.
  const int64_t last = lyric.empty() ? 0 : int64_t(lyric.count()) * std::max(pitch, 1) - 1;
  return std::clamp<int64_t>(base + press_y - cursor_y, 0, last);
}

DragPosition DragAt(const LyricStore& lyric, int64_t offset, int pitch) {
  if (lyric.empty() || pitch <= 0) return {};
  const auto count = static_cast<int64_t>(lyric.count());
  const int64_t row = std::clamp<int64_t>(offset / pitch, 0, count - 1);
  const int64_t rest = std::clamp<int64_t>(offset - row * pitch, 0, pitch);
  const auto line = static_cast<uint32_t>(row + 1);
  const uint32_t start = lyric.TimeAt(line);
  const uint32_t end = line < count ? lyric.TimeAt(line + 1) : start + kLastLineMs;
  const double share = double(end - start) * double(rest) / double(pitch);
  return {line, start + static_cast<uint32_t>(std::floor(share + 0.5))};
}

std::wstring TimeLabel(uint32_t ms) {
  const uint32_t seconds = ms / 1000;
  const auto two_digits = [](uint32_t value) {
    return base::Format(value > 9 ? L"%u" : L"0%u", value);
  };
  const std::wstring minutes = seconds >= 60 ? two_digits(ms / 60000) : L"00";
  return minutes + L":" + two_digits(seconds % 60);
}

}  // namespace ovix::cantil
