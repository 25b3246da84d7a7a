#include "cantil/lyric_store.h"

#include <algorithm>
#include <utility>

namespace ovix::cantil {
namespace {

constexpr wchar_t kByteOrderMark = 0xFEFF;

bool IsBreak(wchar_t c) {
  return c == L'\r' || c == L'\n';
}

bool IsTagCharacter(wchar_t c) {
  return (c >= L'0' && c <= L'9') || c == L'[' || c == L']' || c == L':' || c == L'.';
}

// Whether a '[' at `position` continues the line: only spaces stand between it and a ']' or the
// start of the text.
bool ContinuesLine(std::wstring_view text, size_t position) {
  while (position > 0 && text[position - 1] == L' ') --position;
  return position == 0 || text[position - 1] == L']';
}

// Digits are counted so that "[00:01.5]" means 500 ms and "[00:01.123]" 123 ms. Numbers wrap as
// 32-bit unsigned values, as the tags of old files expect.
uint32_t Fraction(uint32_t value, int digits) {
  for (; digits < 3; ++digits) value *= 10;
  return value;
}

}  // namespace

bool LyricStore::Parse(std::wstring_view text) {
  Clear();
  if (!text.empty() && text.front() == kByteOrderMark) text.remove_prefix(1);

  std::wstring line;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (i + 1 == text.size() && !IsBreak(c)) {
      line += c;
    } else if (IsBreak(c)) {
      if (i + 1 < text.size() && IsBreak(text[i + 1])) ++i;
      KeepLine(line);
      line.clear();
    } else if (c == L'[' && !line.empty() && !ContinuesLine(text, i)) {
      KeepLine(line);
      line.assign(1, c);
    } else {
      line += c;
    }
  }
  if (!line.empty()) KeepLine(line);

  std::ranges::stable_sort(entries_, {}, &LyricEntry::time_ms);
  return !entries_.empty();
}

bool LyricStore::ParseUtf16(std::span<const uint8_t> bytes) {
  std::wstring text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<wchar_t>(bytes[i] | bytes[i + 1] << 8);
    if (unit == 0) break;
    text += unit;
  }
  return Parse(text);
}

void LyricStore::Clear() {
  texts_.clear();
  entries_.clear();
}

void LyricStore::KeepLine(std::wstring_view line) {
  const size_t close = line.rfind(L']');
  if (close == std::wstring_view::npos || close < 2) return;
  const std::wstring_view tags = line.substr(0, close + 1);
  if (!std::ranges::all_of(tags, IsTagCharacter)) return;

  const auto text_index = static_cast<uint32_t>(texts_.size());
  texts_.emplace_back(line.substr(close + 1));

  bool in_tag = false;
  uint32_t number = 0, minutes = 0, seconds = 0;
  int digits = 0;
  bool has_fraction = false;
  for (const wchar_t c : tags) {
    if (c == L'[') {
      in_tag = true;
      number = minutes = seconds = 0;
      digits = 0;
      has_fraction = false;
    } else if (!in_tag) {
      continue;
    } else if (c >= L'0' && c <= L'9') {
      number = number * 10 + static_cast<uint32_t>(c - L'0');
      ++digits;
    } else if (c == L':') {
      minutes = std::exchange(number, 0);
      digits = 0;
    } else if (c == L'.') {
      seconds = std::exchange(number, 0);
      digits = 0;
      has_fraction = true;
    } else if (c == L']') {
      const uint32_t fraction = has_fraction ? Fraction(number, digits) : 0;
      if (!has_fraction) seconds = number;
      entries_.push_back({(minutes * 60 + seconds) * 1000 + fraction, text_index});
      in_tag = false;
    }
  }
}

uint32_t LyricStore::FindLineAtTime(uint32_t time_ms) const {
  const auto count = static_cast<uint32_t>(entries_.size());
  if (count == 0 || time_ms < entries_.front().time_ms) return 0;
  if (time_ms >= entries_.back().time_ms) return count;
  if (time_ms == entries_.front().time_ms) return 1;
  // The last entry whose time has come; equal times resolve to the last of them.
  const auto after = std::ranges::upper_bound(entries_, time_ms, {}, &LyricEntry::time_ms);
  return static_cast<uint32_t>(after - entries_.begin());
}

std::optional<LyricLine> LyricStore::GetLineAt(uint32_t line) const {
  if (line == 0 || line > entries_.size()) return std::nullopt;
  return LyricLine{TimeAt(line), std::wstring(TextAt(line))};
}

std::wstring LyricStore::GetDisplayText() const {
  std::wstring text;
  for (const LyricEntry& entry : entries_) text.append(texts_[entry.text_index]).append(1, L'\n');
  return text;
}

}  // namespace ovix::cantil
