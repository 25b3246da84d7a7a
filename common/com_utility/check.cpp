#include "common/com_utility/check.h"

#include <windows.h>

namespace ovix::com_utility {

std::string CheckFailureText(const char* expression, const char* file, int line) {
  return std::string(expression) + " not true, file: " + file + " line: " + std::to_string(line);
}

void ThrowCheckFailure(const char* expression, const char* file, int line) {
  throw std::logic_error(CheckFailureText(expression, file, line));
}

void ReportCheckFailure(const char* expression, const char* file, int line) {
  OutputDebugStringA((CheckFailureText(expression, file, line) + "\n").c_str());
}

}  // namespace ovix::com_utility
