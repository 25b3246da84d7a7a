#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

// Conversions between UTF-16 and narrow text, and cutting by whole characters.
namespace ovix::base {

inline constexpr UINT kCodePageGbk = 936;

// What cannot be converted becomes the code page's replacement character.
std::wstring ToWide(std::string_view text, UINT code_page = CP_ACP);
std::string ToNarrow(std::wstring_view text, UINT code_page = CP_ACP);

inline std::wstring FromUtf8(std::string_view text) {
  return ToWide(text, CP_UTF8);
}

inline std::string ToUtf8(std::wstring_view text) {
  return ToNarrow(text, CP_UTF8);
}

// The longest run of whole characters at the start that is at most `limit` code units long.
std::string_view CutText(std::string_view text, size_t limit, UINT code_page = CP_ACP);
std::wstring_view CutText(std::wstring_view text, size_t limit);

// Copies as many whole characters as fit and a terminator. False when the text had to be cut.
bool CopyText(std::span<char> field, std::string_view text, UINT code_page = CP_ACP);
bool CopyText(std::span<wchar_t> field, std::wstring_view text);

// The text in a fixed field, up to its terminator or else the field's end.
std::string_view FieldText(std::span<const char> field);
std::wstring_view FieldText(std::span<const wchar_t> field);

// A caller's C string, with null read as empty.
template <class Char>
std::basic_string_view<Char> ViewOf(const Char* text) {
  return text ? text : std::basic_string_view<Char>();
}

}  // namespace ovix::base
