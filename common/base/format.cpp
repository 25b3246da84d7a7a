#include "common/base/format.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace ovix::base {
namespace {

template <class Char, class Measure, class Print>
std::basic_string<Char> Formatted(const Char* format, va_list arguments, Measure measure,
                                  Print print) {
  va_list copy;
  va_copy(copy, arguments);
  std::basic_string<Char> text(std::max(measure(format, copy), 0), Char{});
  va_end(copy);
  print(text.data(), text.size(), format, arguments);
  return text;
}

}  // namespace

std::string FormatV(const char* format, va_list arguments) {
  return Formatted(format, arguments, _vscprintf, _vsnprintf);
}

std::wstring FormatV(const wchar_t* format, va_list arguments) {
  return Formatted(format, arguments, _vscwprintf, _vsnwprintf);
}

std::string detail::FormatList(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatV(format, arguments);
  va_end(arguments);
  return text;
}

std::wstring detail::FormatList(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::wstring text = FormatV(format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace ovix::base
