// The plug-ins' internal checks without the debugger output of Windows.
#include "common/com_utility/check.h"

#include <stdexcept>
#include <string>

namespace ovix::com_utility {

void ThrowCheckFailure(const char* expression, const char* file, int line) {
  throw std::logic_error(std::string(expression) + " " + file + ":" + std::to_string(line));
}

}  // namespace ovix::com_utility
