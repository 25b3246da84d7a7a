#pragma once

#include <windows.h>

#include "common/com/ptr.h"
#include "plugins/skiffen/comwrapper/event_sinks.h"

namespace ovix::skiffen {

// The base of a class with timers. They fire once each, on the frame thread; the destructor kills
// them, so none reaches an owner that is gone.
class asyn_timer_receiver {
 public:
  asyn_timer_receiver();
  asyn_timer_receiver(const asyn_timer_receiver&) = delete;
  asyn_timer_receiver& operator=(const asyn_timer_receiver&) = delete;
  virtual ~asyn_timer_receiver();

  virtual void on_timer(ULONG) {}

  AsynTimerEvents* timer_sink() const { return timer_sink_.get(); }

 private:
  com::Ptr<AsynTimerEvents> timer_sink_;
};

}  // namespace ovix::skiffen
