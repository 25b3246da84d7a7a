#pragma once

#include <windows.h>

#include <string>

#include "common/base/unique_resource.h"

namespace ovix::base {

using UniqueModule = UniqueResource<HMODULE, &FreeLibrary>;

// The program or library that this code is linked into.
HMODULE ThisModule();

// Null means the process's program. Empty on failure.
std::wstring ModulePath(HMODULE module);

// Both end in a backslash.
std::wstring ModuleFolder(HMODULE module);
std::wstring ProgramFolder();

// Keeps this library loaded until the process ends, for code that may outlive its last caller.
void PinThisModule();

// Looks an export up; `function` is null afterwards if it is missing.
template <class Function>
bool BindExport(HMODULE module, const char* name, Function*& function) {
  function = reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return function != nullptr;
}

}  // namespace ovix::base
