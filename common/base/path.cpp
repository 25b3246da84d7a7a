#include "common/base/path.h"

#include <algorithm>

#include "common/base/strings.h"

namespace ovix::base {
namespace {

constexpr std::wstring_view kSeparators = L"\\/";

// These name a device in every folder, with any extension.
bool IsDeviceName(std::wstring_view name) {
  const std::wstring stem = ToLowerAscii(Trim(name.substr(0, name.find(L'.'))));
  if (stem == L"con" || stem == L"prn" || stem == L"aux" || stem == L"nul") return true;
  return stem.size() == 4 && (stem.starts_with(L"com") || stem.starts_with(L"lpt")) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

}  // namespace

std::wstring_view FolderOf(std::wstring_view path) {
  return path.substr(0, path.find_last_of(kSeparators) + 1);
}

std::wstring_view FileNameOf(std::wstring_view path) {
  return path.substr(FolderOf(path).size());
}

std::wstring_view ExtensionOf(std::wstring_view path) {
  const std::wstring_view name = FileNameOf(path);
  return name.substr(std::min(name.rfind(L'.'), name.size()));
}

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
  std::wstring path(folder);
  if (!FileNameOf(folder).empty()) path += L'\\';
  return path += name;
}

bool IsBareFileName(std::wstring_view name) {
  // Windows drops trailing dots and blanks, so ".. " is as much the parent folder as "..".
  return name.find_first_not_of(L". ") != name.npos &&
         name.find_first_of(L"\\/:*?\"<>|") == name.npos &&
         std::ranges::none_of(name, [](wchar_t c) { return c < L' '; }) && !IsDeviceName(name);
}

bool IsPathBelowFolder(std::wstring_view relative_path) {
  for (;;) {
    const size_t end = relative_path.find_first_of(kSeparators);
    if (!IsBareFileName(relative_path.substr(0, end))) return false;
    if (end == relative_path.npos) return true;
    relative_path.remove_prefix(end + 1);
  }
}

}  // namespace ovix::base
