#pragma once

#include <optional>
#include <string>
#include <string_view>

// The engine's own temporary files of an unfinished download: `<file>.wxq` with the data and
// `<file>.wxq.cfg` with its state.
namespace ovix::dunmere {

inline constexpr std::wstring_view kDataSuffix = L".wxq";
inline constexpr std::wstring_view kStateSuffix = L".wxq.cfg";

// The file that a data or state file becomes once the download is whole; nothing for another name.
std::optional<std::wstring> FinalFileName(std::wstring_view temporary_path);

// The address that the state file of `final_path` keeps; nothing without a readable state file.
std::optional<std::string> DownloadAddress(const std::wstring& final_path);

// Whether both files of `final_path` are there.
bool TempFilesExist(const std::wstring& final_path);

// Deletes both files; false when one of them stays.
bool DeleteTempFiles(const std::wstring& final_path);

}  // namespace ovix::dunmere
