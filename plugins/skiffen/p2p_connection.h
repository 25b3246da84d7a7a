#pragma once

#include <memory>
#include <string>

#include "plugins/skiffen/Asyn_io_frame/asyn_tcp_device.h"

namespace ovix::skiffen {

inline constexpr int C_TYPE_TCP = 0;

// One byte stream to a peer or a relay: a plain TCP connection, opened by Skiffen or accepted.
class p2p_connection {
 public:
  // Over `connection`, or a new one when none is given.
  p2p_connection(com::Ptr<IAsynTcpConnection> connection, int tcp_flag);

  void connect(const std::string& host, uint16_t port, asyn_io_operation* operation, ULONG flags);
  void read(asyn_io_operation* operation, ULONG length, ULONG offset);
  void write(asyn_io_operation* operation, ULONG length, ULONG offset);
  void close();

 private:
  std::unique_ptr<asyn_tcp_device> m_asynTcpConnection;
};

}  // namespace ovix::skiffen
