#pragma once

#include <string>
#include <string_view>

// Windows paths as text. Nothing here touches the disk.
namespace ovix::base {

// Up to and including the last separator; empty when there is none.
std::wstring_view FolderOf(std::wstring_view path);
std::wstring_view FileNameOf(std::wstring_view path);

// With its dot; empty when the file name has none.
std::wstring_view ExtensionOf(std::wstring_view path);

// Puts a backslash between the two when `folder` lacks one.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);

// Whether a name from outside, joined to a folder, can only mean a file directly in that folder:
// no separator, drive, stream, wildcard, control character, device name or name of dots.
bool IsBareFileName(std::wstring_view name);

// The same for a path that may name sub-folders: every level is a bare name.
bool IsPathBelowFolder(std::wstring_view relative_path);

}  // namespace ovix::base
