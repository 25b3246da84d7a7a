#pragma once

#include <windows.h>

#include "common/com/ptr.h"
#include "plugins/skiffen/comwrapper/event_sinks.h"

namespace ovix::skiffen {

// The base of a class that hears the frame's messages, on the frame thread.
class asyn_message_receiver {
 public:
  asyn_message_receiver();
  asyn_message_receiver(const asyn_message_receiver&) = delete;
  asyn_message_receiver& operator=(const asyn_message_receiver&) = delete;
  virtual ~asyn_message_receiver();

  // The frame's first and second message callbacks.
  virtual LONG_PTR on_message(ULONG, ULONG_PTR, ULONG_PTR) { return 0; }
  virtual void on_second_message(ULONG, ULONG_PTR, ULONG_PTR) {}

  AsynMessageEvents* message_sink() const { return message_sink_.get(); }

 private:
  com::Ptr<AsynMessageEvents> message_sink_;
};

// Registers its owner's sink with the frame for its own life, and carries messages to it: at once
// on the frame thread, through the frame from any other.
class asyn_message_sender {
 public:
  explicit asyn_message_sender(asyn_message_receiver* owner);
  asyn_message_sender(const asyn_message_sender&) = delete;
  asyn_message_sender& operator=(const asyn_message_sender&) = delete;
  ~asyn_message_sender();

  LONG_PTR send(ULONG id, ULONG_PTR param1, ULONG_PTR param2);
  void post(ULONG id, ULONG_PTR param1, ULONG_PTR param2);

 private:
  asyn_message_receiver* const m_events_ptr;
};

}  // namespace ovix::skiffen
