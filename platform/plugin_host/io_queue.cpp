#include "platform/plugin_host/io_queue.h"

namespace ovix::plugin_host {

IoQueue::IoQueue() : thread_([this] { Loop(); }) {}

IoQueue::~IoQueue() {
  {
    const std::lock_guard hold(lock_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.NotifyAll();
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

void IoQueue::Push(Job job) {
  {
    const std::lock_guard hold(lock_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.NotifyOne();
}

void IoQueue::CancelRunning() {
  const std::lock_guard hold(lock_);
  if (self_) CancelSynchronousIo(self_.get());
}

void IoQueue::Loop() {
  {
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    const std::lock_guard hold(lock_);
    self_.reset(self);
  }
  for (;;) {
    Job job;
    {
      std::unique_lock hold(lock_);
      wake_.Wait(hold, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace ovix::plugin_host
