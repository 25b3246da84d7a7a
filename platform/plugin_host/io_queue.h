#pragma once

#include <deque>
#include <functional>
#include <thread>

#include "common/base/handle.h"
#include "common/base/lock.h"

namespace ovix::plugin_host {

// A thread that runs one device's blocking calls in order, so that the frame thread never waits on
// a disk or a socket. The destructor lets the running job end, drops the others and joins.
class IoQueue {
 public:
  using Job = std::function<void()>;

  IoQueue();
  IoQueue(const IoQueue&) = delete;
  IoQueue& operator=(const IoQueue&) = delete;
  ~IoQueue();

  void Push(Job job);
  // From any thread: ends the blocking call that the running job waits in, if any, with an error.
  // A call that the job starts later is not affected, so the device must first make sure that its
  // later calls fail at once.
  void CancelRunning();

 private:
  void Loop();

  base::Lock lock_;
  base::ConditionVariable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  // The queue's own thread, for CancelRunning; set by the thread before its first job.
  base::UniqueHandle self_;
  std::thread thread_;
};

}  // namespace ovix::plugin_host
