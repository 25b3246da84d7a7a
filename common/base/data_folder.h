#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovix::base {

// The suite's data root, ending in a backslash: the folder of the registry value "Path" of the
// suite's key, read only when the key opens for writing too; otherwise "ovix\" in the temporary
// folder. The folder is not made here.
std::wstring DataRootFolder();

// The root that a "Path" value names: its text up to its last backslash. Nothing for a value
// without one or one longer than 260 characters.
std::optional<std::wstring> RootOfPathValue(std::wstring_view value);

}  // namespace ovix::base
