#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

#include "common/com/ptr.h"
#include "common/interfaces/engine_plugin.h"
#include "plugins/skiffen/comwrapper/event_sinks.h"

namespace ovix::skiffen {

class asyn_io_handler;

// One host operation with its buffer. It reports its completion to its handler, which owns it and
// alone destroys it (`asyn_io_handler::release_operation`). Frame thread only.
class asyn_io_operation {
 public:
  asyn_io_operation(asyn_io_handler* handler, ULONG size);
  asyn_io_operation(const asyn_io_operation&) = delete;
  asyn_io_operation& operator=(const asyn_io_operation&) = delete;
  ~asyn_io_operation();

  void set_tag(ULONG tag);
  ULONG tag() const;
  std::span<uint8_t> buffer() const;
  // Never shrinks it.
  uint8_t* grow_buffer(ULONG size);
  // Success (error 0) and the bytes moved.
  bool result(ULONG& bytes, ULONG* error = nullptr) const;
  uint64_t position() const;
  void set_position(uint64_t position);
  // No completion follows.
  void cancel();

  // Called by the devices when they start a transfer with it.
  void set_pending() { pending_ = true; }
  bool pending() const { return pending_; }
  asyn_io_handler* handler_ptr() const { return handler_; }
  IAsynIoOperation* host_operation() const { return m_spAsynIoOperation.get(); }
  // Sets the part of the buffer that the next transfer moves.
  void set_window(ULONG offset, ULONG length);

  // From the sink.
  void completion(IAsynIoOperation* asynIoOperation_ptr);

 private:
  com::Ptr<AsynIoOperationEvents> sink_;
  com::Ptr<IAsynIoOperation> m_spAsynIoOperation;
  asyn_io_handler* handler_;
  bool pending_ = false;
};

}  // namespace ovix::skiffen
