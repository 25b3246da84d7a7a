#pragma once

#include <string>

#include "common/com/ptr.h"
#include "common/interfaces/engine_plugin.h"

namespace ovix::skiffen {

class asyn_io_operation;

// A host TCP connection. Failures throw `socket_exception`.
class asyn_tcp_device {
 public:
  // Over a connection that exists, or a new one.
  explicit asyn_tcp_device(com::Ptr<IAsynTcpConnection> connection = nullptr);
  asyn_tcp_device(const asyn_tcp_device&) = delete;
  asyn_tcp_device& operator=(const asyn_tcp_device&) = delete;
  virtual ~asyn_tcp_device() = default;

  virtual void connect(const std::string& host, uint16_t port, asyn_io_operation* operation,
                       ULONG flags);
  virtual void read(asyn_io_operation* operation, ULONG length, ULONG offset);
  virtual void write(asyn_io_operation* operation, ULONG length, ULONG offset);
  virtual void close();

 private:
  com::Ptr<IAsynTcpConnection> connection_;
};

}  // namespace ovix::skiffen
