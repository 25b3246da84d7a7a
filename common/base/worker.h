#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "common/base/handle.h"

namespace ovix::base {

// Dispatches every message that waits for this thread, for a long wait that keeps the thread's
// windows answering. False when one was the quit message, which is posted again so that the
// thread's own loop ends.
bool DispatchWaitingMessages();

// What a worker and its owner share of a stop. The flag answers a worker that asks for every piece
// of its work without a system call: under Wine a look at an event is a round trip to its server,
// and a wait that times out yields the thread. The event, set after the flag, ends the waits.
struct StopSignal {
  void Request() const {
    requested.store(true, std::memory_order_release);
    event.Set();
  }

  Event event;
  mutable std::atomic<bool> requested = false;
};

// A worker's view of its owner's wish that it stop.
class StopToken {
 public:
  explicit StopToken(std::shared_ptr<const StopSignal> signal) : signal_(std::move(signal)) {}

  bool stop_requested() const { return signal_->requested.load(std::memory_order_acquire); }

  // Both answer false as soon as a stop is requested.
  bool Sleep(std::chrono::milliseconds duration) const { return !signal_->event.Wait(duration); }
  bool WaitFor(HANDLE object) const;

  // Signalled once a stop is requested, for waits of the worker's own.
  HANDLE event() const { return signal_->event.get(); }

 private:
  std::shared_ptr<const StopSignal> signal_;
};

// A thread that stops on request and is joined, at the latest by the destructor. Its methods belong
// to one owning thread. The thread holds a reference on its library, so its code cannot be unloaded
// under it, and a worker in a static object is therefore never joined under the loader lock.
class Worker {
 public:
  using Body = std::function<void(const StopToken&)>;

  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() { Stop(); }

  // Stops an earlier run first. False when no thread could be made.
  bool Start(Body body);

  bool running() const;
  void RequestStop() const;

  // Requests a stop and waits for the end. Messages that the worker sends to this thread's windows
  // are answered meanwhile. Called from the worker itself, it lets the thread run out.
  void Stop();

  // The same with a bound. On false the thread is left to end by itself, so its body must own or
  // share everything it uses.
  bool StopWithin(std::chrono::milliseconds timeout);

  HANDLE thread() const { return thread_.get(); }
  DWORD thread_id() const { return thread_id_; }

 private:
  std::shared_ptr<const StopSignal> stop_;
  UniqueHandle thread_;
  DWORD thread_id_ = 0;
};

}  // namespace ovix::base
