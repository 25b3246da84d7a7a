#pragma once

#include <cstdint>
#include <span>

#include "plugins/skiffen/p2p_cmd.h"

namespace ovix::skiffen {

class skiffen_p2p_cmd_handler;
class skiffen_recv_controller;

// A state of a receive task. States hold nothing of their own: each is one object for the process
// and acts on the controller that the event names. An event that a state does not expect is a
// logic error.
class recv_handler_stat {
 public:
  virtual ~recv_handler_stat() = default;

  virtual void connect_complete(skiffen_recv_controller& c, int result,
                                skiffen_p2p_cmd_handler* connection);
  virtual void read_cmd_complete(skiffen_recv_controller& c, int result, p2p_cmd* command,
                                 skiffen_p2p_cmd_handler* connection);
  virtual void write_cmd_complete(skiffen_recv_controller& c, int result,
                                  skiffen_p2p_cmd_handler* connection);
  virtual void write_file_complete(skiffen_recv_controller& c, int result);
  virtual void read_file_complete(skiffen_recv_controller& c, int result);
  virtual void tcid_cacul_complete(skiffen_recv_controller& c, int result, const cid_bytes& hash,
                                   uint32_t index);

 protected:
  // Passes a failure to the controller; true when the event goes on.
  static bool event_prologue(skiffen_recv_controller& c, int result,
                             skiffen_p2p_cmd_handler* connection);
  [[noreturn]] static void unexpected_event(const char* event);
};

recv_handler_stat* recv_handler_stat_connecting();
recv_handler_stat* recv_handler_stat_relay_connecting();
recv_handler_stat* recv_handler_stat_relay_requesting();
recv_handler_stat* recv_handler_stat_relay_waiting();
recv_handler_stat* recv_handler_stat_handshaking();
recv_handler_stat* recv_handler_stat_handshake_waiting();
recv_handler_stat* recv_handler_stat_idle();

}  // namespace ovix::skiffen
