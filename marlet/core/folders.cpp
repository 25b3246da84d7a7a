#include "marlet/core/folders.h"

#include <mutex>

#include "common/base/data_folder.h"
#include "common/base/file.h"

namespace ovix::marlet {
namespace {

// A folder below the root, made when it is missing.
std::wstring BuildBelow(const std::wstring& parent, const wchar_t* name) {
  std::wstring folder = parent + name;
  if (!base::FolderExists(folder)) CreateDirectoryPath(folder);
  return folder;
}

// Built on first use and again while empty.
std::wstring Cached(std::wstring& slot, std::wstring (*build)()) {
  static std::recursive_mutex mutex;
  const std::lock_guard lock(mutex);
  if (slot.empty()) slot = build();
  return slot;
}

std::wstring g_root, g_vod, g_updates, g_codecs;

}  // namespace

std::wstring GetDataRootPath() {
  return Cached(g_root, base::DataRootFolder);
}

std::wstring GetVodPath() {
  return Cached(g_vod, [] { return BuildBelow(GetDataRootPath(), L"vod\\"); });
}

std::wstring GetUpdatesPath() {
  return Cached(g_updates, [] { return BuildBelow(GetDataRootPath(), L"updates\\"); });
}

std::wstring GetCodecsPath() {
  return Cached(g_codecs, [] { return BuildBelow(GetUpdatesPath(), L"codecs\\"); });
}

bool CreateDirectoryPath(const std::wstring& path) {
  if (path.size() > kLongestPath) return false;
  const size_t last = path.rfind(L'\\');
  if (last == path.npos || last == 0) return true;
  for (size_t i = 1; i <= last; ++i) {
    if (path[i] == L'\\' && path[i - 1] != L'\\') {
      CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    }
  }
  return true;
}

bool DeleteMatchingFiles(const std::wstring& folder, const std::wstring& pattern) {
  if (folder.size() + pattern.size() > kLongestPath) return false;
  for (const base::FolderEntry& entry : base::ListFolder(folder, pattern)) {
    if (!entry.is_folder) DeleteFileW((folder + entry.name).c_str());
  }
  return true;
}

}  // namespace ovix::marlet
