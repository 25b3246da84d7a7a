#include "common/base/data_folder.h"

#include "common/base/file.h"
#include "common/base/registry.h"

namespace ovix::base {
namespace {

constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;
constexpr size_t kLongestPathValue = 260;

}  // namespace

std::optional<std::wstring> RootOfPathValue(std::wstring_view value) {
  if (value.size() > kLongestPathValue) return std::nullopt;
  const size_t last = value.rfind(L'\\');
  if (last == value.npos) return std::nullopt;
  return std::wstring(value.substr(0, last + 1));
}

std::wstring DataRootFolder() {
  const RegistryKey key = RegistryKey::Open(HKEY_LOCAL_MACHINE, kOvixRegistryKey, kReadWrite);
  const std::optional<std::wstring> value = key ? key.ReadString(L"Path") : std::nullopt;
  const std::optional<std::wstring> root = value ? RootOfPathValue(*value) : std::nullopt;
  return root.value_or(TemporaryFolder() + L"ovix\\");
}

}  // namespace ovix::base
