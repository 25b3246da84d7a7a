#pragma once

#include <stdexcept>
#include <string>

// The plug-ins' internal checks. A failed one throws std::logic_error with the expression in
// parentheses, the file and the line; COM methods turn it into E_FAIL.
namespace ovix::com_utility {

std::string CheckFailureText(const char* expression, const char* file, int line);

[[noreturn]] void ThrowCheckFailure(const char* expression, const char* file, int line);

// For destructors, which must not throw: the failure goes to the debugger output and the process
// goes on.
void ReportCheckFailure(const char* expression, const char* file, int line);

}  // namespace ovix::com_utility

#define COM_UTILITY_CHECK(expression)                                                       \
  do {                                                                                      \
    if (!(expression))                                                                      \
      ::ovix::com_utility::ThrowCheckFailure("(" #expression ")", __FILE_NAME__, __LINE__); \
  } while (false)
