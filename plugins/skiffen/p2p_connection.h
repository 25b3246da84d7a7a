#pragma once

#include <memory>
#include <string>

#include "common/com/ptr.h"
#include "common/interfaces/engine_plugin.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_tcp_device.h"

namespace ovix::skiffen {

inline constexpr int C_TYPE_TCP = 0;

// The parameters by which the transfer layer finds a peer.
struct peer_address {
  std::string peer_id;
  uint32_t peer_ability = 0;
  std::string super_node_host;
  uint16_t super_node_port = 0;
  std::string relay_host;
  uint16_t relay_port = 0;
};

// One byte stream to a peer or a relay: a peer stream of the host's transfer layer, or a plain TCP
// connection. Failures throw `socket_exception`.
class p2p_connection {
 public:
  // Over `connection`, or a new one when none is given.
  p2p_connection(com::Ptr<IAsynTcpConnection> connection, int tcp_flag);
  // Over a stream that the layer made or handed over.
  explicit p2p_connection(com::Ptr<IP2pConnection> stream);

  // A new stream of the transfer layer, or none when the layer refuses one.
  static std::unique_ptr<p2p_connection> over_transfer_layer(const peer_address& peer,
                                                             uint32_t expected_data);

  void connect(const std::string& host, uint16_t port, asyn_io_operation* operation, ULONG flags);
  void read(asyn_io_operation* operation, ULONG length, ULONG offset);
  void write(asyn_io_operation* operation, ULONG length, ULONG offset);
  void close();

 private:
  com::Ptr<IP2pConnection> stream_;
  std::unique_ptr<asyn_tcp_device> m_asynTcpConnection;
};

}  // namespace ovix::skiffen
