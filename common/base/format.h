#pragma once

#include <cstdarg>
#include <string>
#include <type_traits>

// printf-style formatting of any length, by Microsoft's rules: %s is a string of the format's own
// width, %hs a narrow one, %ls a wide one and %I64d a 64-bit number. Standard strings may be passed
// as they are.
namespace ovix::base {

std::string FormatV(const char* format, va_list arguments);
std::wstring FormatV(const wchar_t* format, va_list arguments);

namespace detail {

std::string FormatList(const char* format, ...);
std::wstring FormatList(const wchar_t* format, ...);

}  // namespace detail

// A value as a printf-style function must receive it.
template <class T>
auto FormatArgument(const T& value) {
  if constexpr (requires { value.c_str(); }) {
    return value.c_str();
  } else {
    static_assert(std::is_scalar_v<std::decay_t<T>>, "a string view has no terminator");
    return value;
  }
}

template <class Char, class... Arguments>
std::basic_string<Char> Format(const Char* format, const Arguments&... arguments) {
  return detail::FormatList(format, FormatArgument(arguments)...);
}

}  // namespace ovix::base
