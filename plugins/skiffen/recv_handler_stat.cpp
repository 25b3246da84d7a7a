/*
 * Takes a receive from its first connection to the running transfer as a chain of states. A direct
 * connection goes through connecting, handshaking and handshake_waiting to idle; a relayed one
 * passes relay_connecting, relay_requesting and relay_waiting first and joins at handshaking. A
 * handler first passes a failure to the controller, then starts the next step and names the state
 * that awaits its result. Data moves in idle, which stays in place and answers events by asking
 * the controller for more work.
 */
#include "plugins/skiffen/recv_handler_stat.h"

#include "common/com_utility/check.h"
#include "plugins/skiffen/skiffen_recv_controller.h"

namespace ovix::skiffen {
namespace {

// On the peer connection: a failure of the exchange before the transfer runs counts as a lost
// connection, which is retried.
bool exchange_prologue(skiffen_recv_controller& c, int result,
                       skiffen_p2p_cmd_handler* connection) {
  // Other codes, such as kCmdBadHeader from the command handler, reach on_error unchanged.
  if (result == kCmdReadFailed || result == kCmdWriteFailed || result == kCmdReadStartFailed ||
      result == kCmdWriteStartFailed)
    result = kCmdConnectFailed;
  if (result == 0) return true;
  c.on_error(result, connection);
  return false;
}

class connecting : public recv_handler_stat {
 public:
  void connect_complete(skiffen_recv_controller& c, int result,
                        skiffen_p2p_cmd_handler* connection) override {
    // The command handler already reports a failed connect as kCmdConnectFailed, so this event
    // needs no mapping by exchange_prologue.
    if (!event_prologue(c, result, connection)) return;
    c.change_state(c.send_handshake() == 0 ? recv_handler_stat_handshaking() : nullptr);
  }
};

class relay_connecting : public recv_handler_stat {
 public:
  void connect_complete(skiffen_recv_controller& c, int result,
                        skiffen_p2p_cmd_handler* connection) override {
    if (!event_prologue(c, result, connection)) return;
    if (c.send_relay_request() == 0) c.change_state(recv_handler_stat_relay_requesting());
  }
};

class relay_requesting : public recv_handler_stat {
 public:
  void write_cmd_complete(skiffen_recv_controller& c, int result,
                          skiffen_p2p_cmd_handler* connection) override {
    if (!exchange_prologue(c, result, connection)) return;
    // The answer is read only after the request is fully written, because the command handler has
    // one operation and one buffer for both directions.
    if (c.start_read(c.peer()) == 0) c.change_state(recv_handler_stat_relay_waiting());
  }
};

class relay_waiting : public recv_handler_stat {
 public:
  void read_cmd_complete(skiffen_recv_controller& c, int result, p2p_cmd* command,
                         skiffen_p2p_cmd_handler* connection) override {
    if (!exchange_prologue(c, result, connection)) return;
    // A null command with result 0 means that the other end closed the connection before a reply
    // came.
    if (!command) return c.on_error(kErrNoCommand, nullptr);
    // The type has to be tested before the cast below, since static_cast checks nothing at run
    // time.
    if (command->type_id() != CMD_TYPEID_RELAY_RESP) return c.on_error(kErrWrongCommand, nullptr);
    if (static_cast<cmd_relay_resp*>(command)->m_result != 0)
      return c.on_error(kErrRelayRefused, nullptr);
    if (c.send_handshake() == 0) c.change_state(recv_handler_stat_handshaking());
  }
};

class handshaking : public recv_handler_stat {
 public:
  void write_cmd_complete(skiffen_recv_controller& c, int result,
                          skiffen_p2p_cmd_handler* connection) override {
    if (!exchange_prologue(c, result, connection)) return;
    if (c.start_read(c.peer()) == 0) c.change_state(recv_handler_stat_handshake_waiting());
  }
};

class handshake_waiting : public recv_handler_stat {
 public:
  void read_cmd_complete(skiffen_recv_controller& c, int result, p2p_cmd* command,
                         skiffen_p2p_cmd_handler* connection) override {
    if (!exchange_prologue(c, result, connection)) return;
    // A sender that closes instead of answering has ended the exchange: that is no lost link.
    if (!command) return c.on_error(kErrNoCommand, nullptr);
    if (command->type_id() != CMD_HAND_SHAKE_RESP) return c.on_error(kErrWrongCommand, nullptr);
    if (static_cast<cmd_hand_shake_resp*>(command)->m_result != 0)
      return c.on_error(kErrHandshakeRefused, nullptr);
    // Idle is set before the transfer starts because only idle expects its events. One reported
    // from inside the call, as skiffen_file_io_handler::hash_block does for a hash it already has,
    // would throw in this state.
    c.change_state(recv_handler_stat_idle());
    if (c.start_transfer() != 0) c.change_state(nullptr);
  }
};

class idle : public recv_handler_stat {
 public:
  void read_cmd_complete(skiffen_recv_controller& c, int result, p2p_cmd* command,
                         skiffen_p2p_cmd_handler* connection) override {
    // Once the transfer runs, a read or write failure keeps its own code instead of becoming a
    // lost connection. A null command from a closed connection passes this test and goes on to
    // on_data_command.
    if (!event_prologue(c, result, connection)) return;
    // The order matters: the data is taken in, then offered to the file, and only then is more
    // work scheduled. A non-zero result from either step ends the chain without scheduling.
    if (c.on_data_command(command, connection) == 0 && c.flush_to_file() == 0) c.schedule();
  }
  void write_cmd_complete(skiffen_recv_controller& c, int result,
                          skiffen_p2p_cmd_handler* connection) override {
    if (!event_prologue(c, result, connection)) return;
    c.schedule();
  }
  void write_file_complete(skiffen_recv_controller& c, int result) override {
    if (!event_prologue(c, result, nullptr)) return;
    // The file handler runs one operation at a time, so the end of a write or of a hash gives
    // flush_to_file another turn.
    if (c.flush_to_file() == 0) c.schedule();
  }
  void tcid_cacul_complete(skiffen_recv_controller& c, int result, const cid_bytes& hash,
                           uint32_t index) override {
    if (!event_prologue(c, result, nullptr)) return;
    // A block that fails the check ends this event in on_error, so neither the flush nor the
    // scheduling below happens for it.
    if (!c.check_block(hash, index)) return c.on_error(kErrBlockMismatch, nullptr);
    if (c.flush_to_file() == 0) c.schedule();
  }
};

}  // namespace

void recv_handler_stat::connect_complete(skiffen_recv_controller&, int, skiffen_p2p_cmd_handler*) {
  unexpected_event("connect_complete");
}
void recv_handler_stat::read_cmd_complete(skiffen_recv_controller&, int, p2p_cmd*,
                                          skiffen_p2p_cmd_handler*) {
  unexpected_event("read_cmd_complete");
}
void recv_handler_stat::write_cmd_complete(skiffen_recv_controller&, int,
                                           skiffen_p2p_cmd_handler*) {
  unexpected_event("write_cmd_complete");
}
void recv_handler_stat::write_file_complete(skiffen_recv_controller&, int) {
  unexpected_event("write_file_complete");
}
// No state here overrides this one, so a file read that completes on a receive task always throws.
void recv_handler_stat::read_file_complete(skiffen_recv_controller&, int) {
  unexpected_event("read_file_complete");
}
void recv_handler_stat::tcid_cacul_complete(skiffen_recv_controller&, int, const cid_bytes&,
                                            uint32_t) {
  unexpected_event("tcid_cacul_complete");
}

bool recv_handler_stat::event_prologue(skiffen_recv_controller& c, int result,
                                       skiffen_p2p_cmd_handler* connection) {
  if (result == 0) return true;
  c.on_error(result, connection);
  return false;
}

// The line number is the same for every caller, so the event's name is what tells one failure from
// another.
void recv_handler_stat::unexpected_event(const char* event) {
  com_utility::ThrowCheckFailure(event, "recv_handler_stat", __LINE__);
}

// The local static is built on the first call and lives until the process ends, so tasks can share
// the pointer and nobody deletes it. Sharing works because the states have no fields.
#define SKIFFEN_STATE(name)                       \
  recv_handler_stat* recv_handler_stat_##name() { \
    static name state;                            \
    return &state;                                \
  }
// Each name must match a class above and a function declared in the header.
SKIFFEN_STATE(connecting)
SKIFFEN_STATE(relay_connecting)
SKIFFEN_STATE(relay_requesting)
SKIFFEN_STATE(relay_waiting)
SKIFFEN_STATE(handshaking)
SKIFFEN_STATE(handshake_waiting)
SKIFFEN_STATE(idle)
#undef SKIFFEN_STATE

}  // namespace ovix::skiffen
