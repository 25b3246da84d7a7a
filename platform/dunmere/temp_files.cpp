#include "platform/dunmere/temp_files.h"

#include <windows.h>

#include "common/base/file.h"
#include "common/base/strings.h"
#include "platform/dunmere/state_record.h"

namespace ovix::dunmere {
namespace {

// A name that is nothing but the suffix does not count.
bool HasSuffix(std::wstring_view text, std::wstring_view suffix) {
  return text.size() > suffix.size() && base::EndsWithNoCase(text, suffix);
}

bool DeleteIfThere(const std::wstring& path) {
  return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::optional<std::wstring> FinalFileName(std::wstring_view temporary_path) {
  for (const std::wstring_view suffix : {kStateSuffix, kDataSuffix}) {
    if (!HasSuffix(temporary_path, suffix)) continue;
    const std::wstring_view final_path =
        temporary_path.substr(0, temporary_path.size() - suffix.size());
    // The name itself must be left.
    if (final_path.ends_with(L'\\') || final_path.ends_with(L'/')) return std::nullopt;
    return std::wstring(final_path);
  }
  return std::nullopt;
}

std::optional<std::string> DownloadAddress(const std::wstring& final_path) {
  const auto bytes = base::LoadFile(final_path + std::wstring(kStateSuffix), kLongestStateFile);
  if (!bytes) return std::nullopt;
  const auto record = DecodeStateRecord(*bytes);
  if (!record) return std::nullopt;
  return record->url;
}

bool TempFilesExist(const std::wstring& final_path) {
  return base::FileExists(final_path + std::wstring(kDataSuffix)) &&
         base::FileExists(final_path + std::wstring(kStateSuffix));
}

bool DeleteTempFiles(const std::wstring& final_path) {
  const bool data = DeleteIfThere(final_path + std::wstring(kDataSuffix));
  const bool state = DeleteIfThere(final_path + std::wstring(kStateSuffix));
  return data && state;
}

}  // namespace ovix::dunmere
