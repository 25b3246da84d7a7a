#include "common/base/strings.h"

#include <algorithm>

namespace ovix::base {
namespace {

template <class Char>
using View = std::basic_string_view<Char>;

template <class Char>
Char Lower(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <class Char>
std::basic_string<Char> LowerCopy(View<Char> text) {
  std::basic_string<Char> lower(text);
  std::ranges::transform(lower, lower.begin(), Lower<Char>);
  return lower;
}

template <class Char>
bool Equal(View<Char> a, View<Char> b) {
  return std::ranges::equal(a, b, {}, Lower<Char>, Lower<Char>);
}

template <class Char>
View<Char> Trimmed(View<Char> text) {
  const auto is_space = [](Char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

template <class Char>
std::vector<View<Char>> Pieces(View<Char> text, Char separator) {
  std::vector<View<Char>> pieces;
  for (size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1)) {
    pieces.push_back(text.substr(0, end));
  }
  pieces.push_back(text);
  return pieces;
}

}  // namespace

std::string ToLowerAscii(std::string_view text) {
  return LowerCopy(text);
}

std::wstring ToLowerAscii(std::wstring_view text) {
  return LowerCopy(text);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return Equal(a, b);
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  return Equal(a, b);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return Equal(text.substr(0, prefix.size()), prefix);
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  return Equal(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return Equal(text.substr(text.size() - std::min(text.size(), suffix.size())), suffix);
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
  return Equal(text.substr(text.size() - std::min(text.size(), suffix.size())), suffix);
}

std::string_view Trim(std::string_view text) {
  return Trimmed(text);
}

std::wstring_view Trim(std::wstring_view text) {
  return Trimmed(text);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  return Pieces(text, separator);
}

std::vector<std::wstring_view> Split(std::wstring_view text, wchar_t separator) {
  return Pieces(text, separator);
}

}  // namespace ovix::base
