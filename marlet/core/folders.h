#pragma once

#include <optional>
#include <string>

#include "common/base/data_folder.h"

// Marlet's data folders: every downloaded or generated file lives below the data root.
namespace ovix::marlet {

inline constexpr size_t kLongestPath = 259;

// Each ends in a backslash. The root is the folder of the registry value "Path" of the suite's key,
// read only when the key opens for writing too; otherwise "ovix\" in the temporary folder. The
// others are made when missing.
std::wstring GetDataRootPath();
std::wstring GetVodPath();
std::wstring GetUpdatesPath();
std::wstring GetCodecsPath();

using base::RootOfPathValue;

// Creates every folder of the path up to its last backslash; the rest is a file name. False for a
// path longer than kLongestPath.
bool CreateDirectoryPath(const std::wstring& path);

// Deletes the files of `folder` (ending in a backslash) whose names match the wildcard pattern.
// False when the joined path is longer than kLongestPath.
bool DeleteMatchingFiles(const std::wstring& folder, const std::wstring& pattern);

}  // namespace ovix::marlet
