#pragma once

namespace ovix::com {

// Counts what keeps this server loaded: its live objects and its clients' `LockServer` calls.
class ModuleLock {
 public:
  ModuleLock() { Acquire(); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
  ~ModuleLock() {
    if (held_) Release();
  }

  // Gives this lock back before its owner goes, once: for an object that is ended while
  // references to it may remain, which then keep the server no longer.
  void Give() {
    if (!held_) return;
    held_ = false;
    Release();
  }

  static void Acquire();
  static void Release();
  static long count();

  // For a local server: called, on the releasing thread, whenever the count falls to zero.
  static void SetIdleHandler(void (*handler)());

 private:
  bool held_ = true;
};

}  // namespace ovix::com
