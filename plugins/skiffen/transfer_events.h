#pragma once

#include <cstdint>
#include <span>

#include "plugins/skiffen/p2p_cmd.h"

namespace ovix::skiffen {

class skiffen_p2p_cmd_handler;

// What a controller hears from its command handlers and its file. A result of 0 is success. A
// controller may destroy the handler that calls it from inside the call.
class transfer_events {
 public:
  virtual ~transfer_events() = default;
  virtual void connect_complete(int result, skiffen_p2p_cmd_handler* connection) = 0;
  // No command when the result is not 0, or when the peer closed the stream (result 0).
  virtual void read_cmd_complete(int result, p2p_cmd* command,
                                 skiffen_p2p_cmd_handler* connection) = 0;
  virtual void write_cmd_complete(int result, skiffen_p2p_cmd_handler* connection) = 0;
  virtual void write_file_complete(int, uint64_t, uint32_t) {}
  // The data is valid during the call only.
  virtual void read_file_complete(int, uint64_t, std::span<const uint8_t>) {}
  virtual void tcid_cacul_complete(int, const cid_bytes&, uint32_t) {}
};

}  // namespace ovix::skiffen
