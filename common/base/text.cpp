#include "common/base/text.h"

#include <algorithm>

namespace ovix::base {
namespace {

bool IsUtf8Continuation(char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

std::wstring ToWide(std::string_view text, UINT code_page) {
  // No code page gives more than one UTF-16 unit for a byte.
  std::wstring wide(text.size(), L'\0');
  const int size = static_cast<int>(text.size());
  wide.resize(MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), size));
  return wide;
}

std::string ToNarrow(std::wstring_view text, UINT code_page) {
  const auto convert = [&](char* out, size_t room) {
    return WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), out,
                               static_cast<int>(room), nullptr, nullptr);
  };
  std::string narrow(convert(nullptr, 0), '\0');
  convert(narrow.data(), narrow.size());
  return narrow;
}

std::string_view CutText(std::string_view text, size_t limit, UINT code_page) {
  if (text.size() <= limit) return text;
  if (code_page == CP_UTF8 || (code_page == CP_ACP && GetACP() == CP_UTF8)) {
    while (limit > 0 && IsUtf8Continuation(text[limit])) --limit;
    return text.substr(0, limit);
  }
  // A trail byte can look like a lead byte, so only a walk from the start finds the boundaries.
  size_t end = 0;
  for (;;) {
    const size_t width = IsDBCSLeadByteEx(code_page, static_cast<BYTE>(text[end])) ? 2 : 1;
    if (end + width > limit) return text.substr(0, end);
    end += width;
  }
}

std::wstring_view CutText(std::wstring_view text, size_t limit) {
  if (text.size() > limit && limit > 0 && IS_HIGH_SURROGATE(text[limit - 1])) --limit;
  return text.substr(0, limit);
}

bool CopyText(std::span<char> field, std::string_view text, UINT code_page) {
  if (field.empty()) return false;
  const std::string_view cut = CutText(text, field.size() - 1, code_page);
  *std::ranges::copy(cut, field.begin()).out = '\0';
  return cut.size() == text.size();
}

bool CopyText(std::span<wchar_t> field, std::wstring_view text) {
  if (field.empty()) return false;
  const std::wstring_view cut = CutText(text, field.size() - 1);
  *std::ranges::copy(cut, field.begin()).out = L'\0';
  return cut.size() == text.size();
}

std::string_view FieldText(std::span<const char> field) {
  return {field.begin(), std::ranges::find(field, '\0')};
}

std::wstring_view FieldText(std::span<const wchar_t> field) {
  return {field.begin(), std::ranges::find(field, L'\0')};
}

}  // namespace ovix::base
