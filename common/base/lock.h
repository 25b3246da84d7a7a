#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace ovix::base {

// A slim lock for std::lock_guard and std::unique_lock, with the condition variable below. The
// toolchain's std::mutex and std::condition_variable wake each other through semaphore objects, a
// round trip to the system for every hand-over; these wait on an address, so a queue that passes
// work between threads thousands of times a second stays cheap. Not recursive.
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }

 private:
  friend class ConditionVariable;
  SRWLOCK lock_ = SRWLOCK_INIT;
};

class ConditionVariable {
 public:
  using Clock = std::chrono::steady_clock;

  ConditionVariable() = default;
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;

  // Releases the held lock while it waits, and holds it again on return. It may return without a
  // notification, as every condition variable may.
  void Wait(std::unique_lock<Lock>& held) { WaitFor(held, INFINITE); }
  template <class Ready>
  void Wait(std::unique_lock<Lock>& held, Ready ready) {
    while (!ready()) Wait(held);
  }
  // The same with a deadline.
  void WaitUntil(std::unique_lock<Lock>& held, Clock::time_point due) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    // Below INFINITE, so that a far deadline is a long wait and not an endless one.
    WaitFor(held, static_cast<DWORD>(std::clamp<decltype(left)>(left, 0, INFINITE - 1)));
  }

  void NotifyOne() { WakeConditionVariable(&variable_); }
  void NotifyAll() { WakeAllConditionVariable(&variable_); }

 private:
  void WaitFor(std::unique_lock<Lock>& held, DWORD milliseconds) {
    SleepConditionVariableSRW(&variable_, &held.mutex()->lock_, milliseconds, 0);
  }

  CONDITION_VARIABLE variable_ = CONDITION_VARIABLE_INIT;
};

}  // namespace ovix::base
