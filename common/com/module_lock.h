#pragma once

namespace ovix::com {

// Counts what keeps this server loaded: its live objects and its clients' `LockServer` calls.
class ModuleLock {
 public:
  ModuleLock() { Acquire(); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
  ~ModuleLock() { Release(); }

  static void Acquire();
  static void Release();
  static long count();

  // For a local server: called, on the releasing thread, whenever the count falls to zero.
  static void SetIdleHandler(void (*handler)());
};

}  // namespace ovix::com
