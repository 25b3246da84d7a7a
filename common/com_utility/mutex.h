#pragma once

#include <windows.h>

namespace ovix::com_utility {

// A re-entrant lock: the thread that holds it may enter again.
class mutex {
 public:
  mutex() { InitializeCriticalSection(&section_); }
  mutex(const mutex&) = delete;
  mutex& operator=(const mutex&) = delete;
  ~mutex() { DeleteCriticalSection(&section_); }

  void lock() { EnterCriticalSection(&section_); }
  void unlock() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

class scoped_lock {
 public:
  explicit scoped_lock(mutex& lock) : lock_(lock) { lock_.lock(); }
  scoped_lock(const scoped_lock&) = delete;
  scoped_lock& operator=(const scoped_lock&) = delete;
  ~scoped_lock() { lock_.unlock(); }

 private:
  mutex& lock_;
};

}  // namespace ovix::com_utility
