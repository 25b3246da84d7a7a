#include "marlet/core/conversion.h"

#include <cstdarg>

#include "common/base/encoding.h"
#include "common/base/format.h"
#include "common/base/text.h"

namespace ovix::marlet {
namespace {

constexpr size_t kDebugPrintBuffer = 5012;

bool IsWhiteSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::wstring UpToZero(std::wstring text) {
  text.resize(std::wstring_view(text.c_str()).size());
  return text;
}

}  // namespace

UINT AnsiConversionCodePage() {
  // Every supported Windows has the thread code page.
  return CP_THREAD_ACP;
}

std::optional<std::wstring> FromExportText(const char* text) {
  if (!text) return std::nullopt;
  const int length = static_cast<int>(strlen(text));
  if (length == 0) return std::wstring();
  std::wstring wide(length, L'\0');
  const int count =
      MultiByteToWideChar(AnsiConversionCodePage(), 0, text, length, wide.data(), length);
  if (count <= 0) return std::nullopt;
  wide.resize(count);
  return wide;
}

bool CUtil::AnsiToUnicode(std::string_view text, std::wstring& out) {
  if (text.empty()) return true;
  std::wstring wide(text.size(), L'\0');
  const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                        wide.data(), static_cast<int>(wide.size()));
  if (count <= 0) {
    DebugPrint(L"[ERROR][CUtil::AnsiToUnicode] MultiByteToWideChar() Call Failed");
    return false;
  }
  wide.resize(count);
  out = std::move(wide);
  return true;
}

bool CUtil::UnicodeToAnsi(std::wstring_view text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  // A character may take more than two bytes where the system code page is UTF-8.
  const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(size > 0 ? size : 0, '\0');
  const int count = size <= 0
                        ? 0
                        : WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                              narrow.data(), size, nullptr, nullptr);
  if (count <= 0) {
    DebugPrint(L"[ERROR][CUtil::UnicodeToAnsi] WideCharToMultiByte() Call Failed");
    return false;
  }
  narrow.resize(count);
  out = std::move(narrow);
  return true;
}

void WideToUtf8(std::wstring_view text, std::string& out) {
  std::string narrow(text.size() * 3, '\0');
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                          static_cast<int>(narrow.size()), nullptr, nullptr);
  narrow.resize(count > 0 ? count : 0);
  out = narrow.c_str();
}

void Utf8ToWide(std::string_view text, std::wstring& out) {
  std::wstring wide(text.size(), L'\0');
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        wide.data(), static_cast<int>(wide.size()));
  wide.resize(count > 0 ? count : 0);
  out = UpToZero(std::move(wide));
}

void Base64Decode(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size());
  out += base::Base64Decode(text);
}

std::wstring ToLowerCopy(std::wstring_view text) {
  std::string narrow;
  CUtil::UnicodeToAnsi(text, narrow);
  for (size_t i = 0; i < narrow.size(); ++i) {
    const char c = narrow[i];
    if (IsDBCSLeadByte(static_cast<BYTE>(c))) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      narrow[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  std::wstring lowered;
  CUtil::AnsiToUnicode(narrow, lowered);
  return lowered;
}

std::wstring UrlEncode(std::wstring_view text) {
  const UINT code_page = AnsiConversionCodePage();
  std::string narrow(text.size() * 4, '\0');
  const int count =
      WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                          static_cast<int>(narrow.size()), nullptr, nullptr);
  narrow.resize(count > 0 ? count : 0);
  std::wstring encoded;
  encoded.reserve(narrow.size() * 3);
  for (const char c : narrow) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsAsciiLetterOrDigit(byte)) {
      encoded += static_cast<wchar_t>(byte);
    } else if (IsWhiteSpace(byte)) {
      encoded += L'+';
    } else {
      encoded += base::Format(L"%%%02X", byte);
    }
  }
  return encoded;
}

bool IsPathExist(const std::wstring& path, bool want_folder) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == want_folder;
}

int DebugPrint(const wchar_t* format, ...) {
  const size_t length = wcslen(format);
  if (length < kDebugPrintBuffer) {
    va_list arguments;
    va_start(arguments, format);
    std::wstring text = base::FormatV(format, arguments);
    va_end(arguments);
    text.resize(base::CutText(text, kDebugPrintBuffer - 1).size());
    OutputDebugStringW(text.c_str());
  }
  return static_cast<int>(length);
}

}  // namespace ovix::marlet
