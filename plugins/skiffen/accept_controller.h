#pragma once

#include <memory>

#include "common/com/ptr.h"
#include "common/interfaces/engine_plugin.h"
#include "plugins/skiffen/skiffen_p2p_cmd_handler.h"
#include "plugins/skiffen/transfer_events.h"

namespace ovix::skiffen {

// Holds a connection that a peer opened until its handshake has been read and answered, then hands
// it to the receive task or the file that the handshake names. A refused one is closed once the
// refusal is written. It deletes itself when it is done.
class accept_controller : public transfer_events {
 public:
  explicit accept_controller(com::Ptr<IP2pConnection> stream);

  int start_accept();
  // For the stop at UninitPlugin: closes and deletes it.
  void close_accept();

  void connect_complete(int, skiffen_p2p_cmd_handler*) override {}
  void read_cmd_complete(int result, p2p_cmd* command, skiffen_p2p_cmd_handler* handler) override;
  void write_cmd_complete(int result, skiffen_p2p_cmd_handler* handler) override;

 private:
  ~accept_controller() override;

  bool receive_path(const cmd_hand_shake& handshake);
  bool upload_path(const cmd_hand_shake& handshake);
  void finish();

  std::unique_ptr<p2p_connection> connection_;
  std::unique_ptr<skiffen_p2p_cmd_handler> handler_;
  bool answered_ = false;
};

// The sink that the transfer layer offers inbound streams: it claims those that begin with the
// protocol's magic. One object for the process, never destroyed.
IUnknown* skiffen_accept_sink();

}  // namespace ovix::skiffen
