#include "common/com_utility/module_name.h"

#include <objbase.h>

#include "common/base/text.h"

namespace ovix::com_utility {
namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kExecutable =
    PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// The region of `address`, when `size` bytes there are committed with one of `protection`.
bool Query(const void* address, size_t size, DWORD protection, MEMORY_BASIC_INFORMATION& region) {
  if (!address || !VirtualQuery(address, &region, sizeof(region))) return false;
  if (region.State != MEM_COMMIT || !(region.Protect & protection) ||
      (region.Protect & PAGE_GUARD)) {
    return false;
  }
  const auto end = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
  return static_cast<const char*>(address) + size <= end;
}

}  // namespace

std::string GetObjectModuleName(const void* object) {
  MEMORY_BASIC_INFORMATION region;
  if (!Query(object, sizeof(void*), kReadable, region)) return {};
  const auto table = *static_cast<const void* const* const*>(object);
  if (!Query(table, sizeof(void*), kReadable, region)) return {};
  const void* entry = table[0];
  if (!Query(entry, 1, kExecutable, region)) return {};

  char path[MAX_PATH + 1] = {};
  const DWORD length =
      GetModuleFileNameA(static_cast<HMODULE>(region.AllocationBase), path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  const std::string_view full(path, length);
  return std::string(full.substr(full.find_last_of('\\') + 1));
}

GUID GuidFromString(const char* text) {
  GUID guid{};
  std::wstring wide = base::ToWide(base::ViewOf(text));
  IIDFromString(wide.data(), &guid);
  return guid;
}

}  // namespace ovix::com_utility
