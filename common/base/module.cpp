#include "common/base/module.h"

#include "common/base/path.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace ovix::base {

HMODULE ThisModule() {
  return reinterpret_cast<HMODULE>(&__ImageBase);
}

std::wstring ModulePath(HMODULE module) {
  for (std::wstring path(MAX_PATH, L'\0');; path.resize(path.size() * 2)) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) return path.substr(0, length);
  }
}

std::wstring ModuleFolder(HMODULE module) {
  return std::wstring(FolderOf(ModulePath(module)));
}

std::wstring ProgramFolder() {
  return ModuleFolder(nullptr);
}

void PinThisModule() {
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<const wchar_t*>(ThisModule()), &pinned);
}

}  // namespace ovix::base
