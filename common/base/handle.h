#pragma once

#include <windows.h>

#include <chrono>

#include "common/base/unique_resource.h"

namespace ovix::base {

using UniqueHandle = UniqueResource<HANDLE, &CloseHandle>;
using UniqueGlobal = UniqueResource<HGLOBAL, &GlobalFree>;

// For functions that report failure as INVALID_HANDLE_VALUE.
inline UniqueHandle AdoptHandle(HANDLE handle) {
  return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// True when the object is signalled now or within `timeout`.
inline bool WaitFor(HANDLE object, std::chrono::milliseconds timeout) {
  const DWORD result = WaitForSingleObject(object, static_cast<DWORD>(timeout.count()));
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

class Event {
 public:
  enum class Kind { kManualReset, kAutoReset };

  explicit Event(Kind kind = Kind::kManualReset, const wchar_t* name = nullptr)
      : handle_(CreateEventW(nullptr, kind == Kind::kManualReset, FALSE, name)) {}

  void Set() const { SetEvent(get()); }
  void Reset() const { ResetEvent(get()); }
  bool Wait(std::chrono::milliseconds timeout) const { return WaitFor(get(), timeout); }
  bool IsSet() const { return Wait({}); }
  HANDLE get() const { return handle_.get(); }

 private:
  UniqueHandle handle_;
};

}  // namespace ovix::base
