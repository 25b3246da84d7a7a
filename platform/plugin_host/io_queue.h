#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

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

 private:
  void Loop();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ovix::plugin_host
