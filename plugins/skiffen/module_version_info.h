#pragma once

#include <string>

namespace ovix::skiffen {

// The product version of the program that loaded the module, "5.0.0.72" when it has none.
const std::string& module_version_text();

}  // namespace ovix::skiffen
