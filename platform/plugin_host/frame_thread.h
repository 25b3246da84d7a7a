#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <thread>

#include "common/base/lock.h"
#include "common/com/ptr.h"
#include "common/interfaces/engine_plugin.h"

namespace ovix::plugin_host {

// The one thread on which every plug-in entry, timer and completion runs. Work comes as tasks,
// posted from any thread; timers fire once each.
class FrameThread {
 public:
  using Task = std::function<void()>;
  using Clock = std::chrono::steady_clock;

  FrameThread();
  FrameThread(const FrameThread&) = delete;
  FrameThread& operator=(const FrameThread&) = delete;
  // Stops the thread; tasks that have not run are dropped.
  ~FrameThread();

  bool IsFrameThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  // False once the thread is stopping, and then the task is dropped.
  bool Post(Task task);
  // Runs the task on the frame thread and returns after it. On the frame thread itself it runs at
  // once. False when it could not run.
  bool Run(const Task& task);

  // A timer with the same sink and id is moved to the new time.
  void SetTimer(IAsynTimerEvents* sink, ULONG id, std::chrono::milliseconds delay);
  void KillTimer(IAsynTimerEvents* sink, ULONG id);
  void KillAllTimers(IAsynTimerEvents* sink);
  // Drops every timer and every task that waits, with the references they hold: on the frame
  // thread, before the plug-ins' code goes.
  void DropAll();

  // Runs what waits, then ends the thread. From any thread but the frame thread.
  void Stop();

 private:
  using TimerKey = std::pair<IAsynTimerEvents*, ULONG>;
  struct Timer {
    com::Ptr<IAsynTimerEvents> sink;
    Clock::time_point due;
  };

  void Loop();

  base::Lock lock_;
  base::ConditionVariable wake_;
  std::deque<Task> tasks_;
  std::map<TimerKey, Timer> timers_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ovix::plugin_host
