#pragma once

#include <mutex>
#include <set>

#include "plugins/skiffen/Asyn_io_frame/asyn_message_receiver.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_timer_receiver.h"

namespace ovix::skiffen {

class asyn_io_operation;

// The base of what does I/O: it owns its live operations, and destroying it cancels and destroys
// those still there.
class asyn_io_handler : public asyn_timer_receiver, public asyn_message_receiver {
 public:
  asyn_io_handler() = default;
  ~asyn_io_handler() override;

  void on_timer(ULONG) override {}
  virtual void operation_complete(asyn_io_operation*) {}
  virtual void close() = 0;

  void add(asyn_io_operation* operation_ptr);
  void remove(asyn_io_operation* operation_ptr);
  // Cancels the operation when it is pending, and destroys it.
  void release_operation(asyn_io_operation* operation_ptr);

 private:
  std::mutex lock_;
  std::set<asyn_io_operation*> operations_;
};

}  // namespace ovix::skiffen
