#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Time-tagged lyrics: "[01:02.50]text" lines, the form that the content server answers and that
// lyric files hold. No Windows header, so the parser also builds natively.
namespace ovix::cantil {

struct LyricEntry {
  uint32_t time_ms = 0;
  uint32_t text_index = 0;
};

struct LyricLine {
  uint32_t time_ms = 0;
  std::wstring text;
};

// A parsed lyric. Entries are numbered from 1 in time order; a line with several tags gives several
// entries that share one text.
class LyricStore {
 public:
  // Replaces the lyric. True when the text held at least one time tag.
  bool Parse(std::wstring_view text);
  // UTF-16 bytes, up to the first NUL. A byte-order mark is skipped.
  bool ParseUtf16(std::span<const uint8_t> bytes);
  void Clear();

  size_t count() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The number of the entry in force at `time_ms`: 0 before the first, `count()` from the last on.
  uint32_t FindLineAtTime(uint32_t time_ms) const;
  // Entry `line`, 1 to `count()`.
  std::optional<LyricLine> GetLineAt(uint32_t line) const;
  uint32_t TimeAt(uint32_t line) const { return entries_[line - 1].time_ms; }
  std::wstring_view TextAt(uint32_t line) const { return texts_[entries_[line - 1].text_index]; }
  // Every entry's text followed by "\n", in entry order.
  std::wstring GetDisplayText() const;

 private:
  void KeepLine(std::wstring_view line);

  std::vector<std::wstring> texts_;
  std::vector<LyricEntry> entries_;
};

}  // namespace ovix::cantil
