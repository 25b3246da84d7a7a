#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// Text conversions and the small text helpers that Marlet's parts share.
namespace ovix::marlet {

// The code page in which the ANSI exports take their text: the calling thread's.
UINT AnsiConversionCodePage();

// An ANSI export's text argument as the T form receives it: null, or when it does not convert,
// nothing.
std::optional<std::wstring> FromExportText(const char* text);
// Null for nothing.
inline const wchar_t* PointerOf(const std::optional<std::wstring>& text) {
  return text ? text->c_str() : nullptr;
}

// In the system ANSI code page. AnsiToUnicode leaves `out` alone for empty text or a failure;
// UnicodeToAnsi empties it first.
struct CUtil {
  static bool AnsiToUnicode(std::string_view text, std::wstring& out);
  static bool UnicodeToAnsi(std::wstring_view text, std::string& out);
};

// Both end the text at its first zero.
void WideToUtf8(std::wstring_view text, std::string& out);
void Utf8ToWide(std::string_view text, std::wstring& out);

// Appends the decoded bytes; see base::Base64Decode for the leniency.
void Base64Decode(std::string_view text, std::string& out);

// A to Z lowered in the system ANSI code page; a double-byte character stays whole.
std::wstring ToLowerCopy(std::wstring_view text);

// Form encoding of a query value in the ANSI export code page: letters and digits stay, white
// space becomes '+', every other byte %XX.
std::wstring UrlEncode(std::wstring_view text);

// Whether the path exists and is a folder, or a file, as asked.
bool IsPathExist(const std::wstring& path, bool want_folder);

// To the debugger output, cut at 5011 characters. A format of 5012 characters or more prints
// nothing. Returns the format's length.
int DebugPrint(const wchar_t* format, ...);

}  // namespace ovix::marlet
