#include "hubrin/setting.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <vector>

#include "common/base/ini_file.h"

namespace ovix::hubrin::CSetting {
namespace {

constexpr DWORD kFirstBufferSize = 4096;

struct Cache {
  std::recursive_mutex lock;
  std::wstring path;
  // Section and key run together: "CommonLastStaticFile".
  std::map<std::wstring, std::wstring> values;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// A list of strings that each end in a zero, and a zero after the last. The buffer grows until the
// list fits, so no long section is cut.
template <class Read>
std::vector<std::wstring> ReadList(Read read) {
  for (DWORD size = kFirstBufferSize;; size *= 2) {
    std::vector<wchar_t> buffer(size, L'\0');
    const DWORD length = read(buffer.data(), size);
    if (length + 2 >= size && size < (1u << 24)) continue;
    std::vector<std::wstring> list;
    for (const wchar_t* at = buffer.data(); *at && at < buffer.data() + length;
         at += wcslen(at) + 1) {
      list.emplace_back(at);
    }
    return list;
  }
}

}  // namespace

void Load(const std::wstring& path) {
  Cache& cache = TheCache();
  const std::scoped_lock lock(cache.lock);
  cache.path = path;
  const auto sections = ReadList([&](wchar_t* buffer, DWORD size) {
    return GetPrivateProfileSectionNamesW(buffer, size, path.c_str());
  });
  for (const std::wstring& section : sections) {
    const auto lines = ReadList([&](wchar_t* buffer, DWORD size) {
      return GetPrivateProfileSectionW(section.c_str(), buffer, size, path.c_str());
    });
    for (const std::wstring& line : lines) {
      const size_t equals = line.find(L'=');
      if (equals == std::wstring::npos) continue;
      cache.values.try_emplace(section + line.substr(0, equals), line.substr(equals + 1));
    }
  }
}

std::wstring GetString(const wchar_t* section, const wchar_t* key, const std::wstring& fallback) {
  Cache& cache = TheCache();
  const std::scoped_lock lock(cache.lock);
  const auto found = cache.values.find(std::wstring(section) + key);
  return found == cache.values.end() ? fallback : found->second;
}

long GetInt(const wchar_t* section, const wchar_t* key, long fallback) {
  Cache& cache = TheCache();
  const std::scoped_lock lock(cache.lock);
  const auto found = cache.values.find(std::wstring(section) + key);
  return found == cache.values.end() ? fallback : _wtol(found->second.c_str());
}

bool WriteString(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
  Cache& cache = TheCache();
  const std::scoped_lock lock(cache.lock);
  cache.values[std::wstring(section) + key] = value;
  return base::IniFile(cache.path).SetString(section, key, value);
}

}  // namespace ovix::hubrin::CSetting
