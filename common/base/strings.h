#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Plain string work. The narrow forms are for ASCII and UTF-8: a trail byte of a double-byte code
// page can look like a letter, so convert such text to wide first.
namespace ovix::base {

std::string ToLowerAscii(std::string_view text);
std::wstring ToLowerAscii(std::wstring_view text);

// These ignore the case of A to Z only.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix);

// Without leading and trailing blanks, tabs and line ends.
std::string_view Trim(std::string_view text);
std::wstring_view Trim(std::wstring_view text);

// Empty pieces are kept, so there is always one more piece than there are separators.
std::vector<std::string_view> Split(std::string_view text, char separator);
std::vector<std::wstring_view> Split(std::wstring_view text, wchar_t separator);

// The number that the whole text spells, if it fits.
template <class Integer>
std::optional<Integer> ParseInteger(std::string_view text, int radix = 10) {
  Integer value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, radix);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

template <class Integer>
std::optional<Integer> ParseInteger(std::wstring_view text, int radix = 10) {
  std::string narrow;
  for (const wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return ParseInteger<Integer>(narrow, radix);
}

}  // namespace ovix::base
