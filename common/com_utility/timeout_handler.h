#pragma once

#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"

namespace ovix::com_utility {

// The host's frame, which the timer users of this library read. The plug-in entry sets it in
// InitPlugin and clears it in UninitPlugin; outside that window no timer is set or killed.
class timer_holder {
 public:
  static void Set(IAsynIoFrame* frame);
  static void Clear() { Set(nullptr); }
  static com::Ptr<IAsynIoFrame> Get();
};

class timeout_handler;

// The sink that the host calls when a timer fires; it passes the call to its handler.
class CAsynTimerEvents : public com::Object<IAsynTimerEvents> {
 public:
  explicit CAsynTimerEvents(timeout_handler* owner) : owner_(owner) {}

  STDMETHODIMP OnTimer(ULONG id) override;

  // The host may keep the sink after its owner has gone; it then forwards nothing.
  void Disconnect() { owner_ = nullptr; }

 private:
  timeout_handler* owner_;
};

// The base of every timer user. Its timers fire once each, on the frame thread.
class timeout_handler {
 public:
  timeout_handler();
  timeout_handler(const timeout_handler&) = delete;
  timeout_handler& operator=(const timeout_handler&) = delete;
  virtual ~timeout_handler();

  virtual void on_timeout(ULONG id) = 0;

  IAsynTimerEvents* timer_sink() const { return sink_.get(); }

  // False without a frame or a sink, or when the frame refuses.
  bool SetTimer(ULONG id, ULONG milliseconds);
  void KillTimer(ULONG id);
  void KillAllTimers();

 private:
  com::Ptr<CAsynTimerEvents> sink_;
};

}  // namespace ovix::com_utility
