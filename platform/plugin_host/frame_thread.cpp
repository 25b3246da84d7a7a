#include "platform/plugin_host/frame_thread.h"

#include <objbase.h>

#include <future>

namespace ovix::plugin_host {

FrameThread::FrameThread() : thread_([this] { Loop(); }) {}

FrameThread::~FrameThread() {
  Stop();
}

bool FrameThread::Post(Task task) {
  {
    const std::lock_guard guard(lock_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
  }
  wake_.NotifyOne();
  return true;
}

bool FrameThread::Run(const Task& task) {
  if (IsFrameThread()) {
    task();
    return true;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  if (!Post([&] {
        task();
        done.set_value();
      })) {
    return false;
  }
  // A task dropped at the end breaks the promise, which also ends the wait.
  try {
    finished.get();
    return true;
  } catch (const std::future_error&) {
    return false;
  }
}

void FrameThread::SetTimer(IAsynTimerEvents* sink, ULONG id, std::chrono::milliseconds delay) {
  {
    const std::lock_guard guard(lock_);
    timers_[{sink, id}] = {sink, Clock::now() + delay};
  }
  wake_.NotifyOne();
}

void FrameThread::KillTimer(IAsynTimerEvents* sink, ULONG id) {
  com::Ptr<IAsynTimerEvents> released;
  const std::lock_guard guard(lock_);
  if (const auto found = timers_.find({sink, id}); found != timers_.end()) {
    released = std::move(found->second.sink);
    timers_.erase(found);
  }
}

void FrameThread::KillAllTimers(IAsynTimerEvents* sink) {
  std::vector<com::Ptr<IAsynTimerEvents>> released;
  const std::lock_guard guard(lock_);
  for (auto it = timers_.lower_bound({sink, 0}); it != timers_.end() && it->first.first == sink;) {
    released.push_back(std::move(it->second.sink));
    it = timers_.erase(it);
  }
}

void FrameThread::DropAll() {
  std::map<TimerKey, Timer> timers;
  std::deque<Task> tasks;
  {
    const std::lock_guard guard(lock_);
    timers.swap(timers_);
    tasks.swap(tasks_);
  }
}

void FrameThread::Stop() {
  {
    const std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.NotifyOne();
  if (thread_.joinable()) thread_.join();
  DropAll();
}

void FrameThread::Loop() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::unique_lock guard(lock_);
  for (;;) {
    if (!tasks_.empty()) {
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      guard.unlock();
      task();
      task = nullptr;
      guard.lock();
      continue;
    }
    if (stopping_) break;

    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (next == timers_.end() || it->second.due < next->second.due) next = it;
    }
    if (next == timers_.end()) {
      wake_.Wait(guard);
      continue;
    }
    if (next->second.due > Clock::now()) {
      wake_.WaitUntil(guard, next->second.due);
      continue;
    }
    // One shot: the timer is gone before its sink hears of it, so the sink may set it again.
    const ULONG id = next->first.second;
    com::Ptr<IAsynTimerEvents> sink = std::move(next->second.sink);
    timers_.erase(next);
    guard.unlock();
    sink->OnTimer(id);
    sink.reset();
    guard.lock();
  }
  guard.unlock();
  CoUninitialize();
}

}  // namespace ovix::plugin_host
