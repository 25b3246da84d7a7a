#pragma once

#include <memory>
#include <string>

#include "plugins/skiffen/Asyn_io_frame/asyn_io_handler.h"
#include "plugins/skiffen/p2p_connection.h"
#include "plugins/skiffen/transfer_events.h"

namespace ovix::skiffen {

// Result codes that reach a controller from a command handler.
enum cmd_handler_result : int {
  kCmdOk = 0,
  kCmdWriteStartFailed = 2,
  kCmdReadStartFailed = 3,
  kCmdReadFailed = 11,
  kCmdWriteFailed = 12,
  kCmdBadBody = 13,
  kCmdBadHeader = 14,
  kCmdConnectFailed = 15,
};

// Whole commands over one connection: one connect, write or frame read at a time, each reported to
// the controller. After a command has arrived nothing more is read until the controller asks.
class skiffen_p2p_cmd_handler : public asyn_io_handler {
 public:
  enum class state { idle = 0, connecting = 1, writing = 2, reading_header = 3, reading_body = 4 };

  explicit skiffen_p2p_cmd_handler(transfer_events* controller);
  ~skiffen_p2p_cmd_handler() override;

  void set_controller(transfer_events* controller) { _controller = controller; }
  // Takes a connection that was accepted.
  void attach(std::unique_ptr<p2p_connection> conn);
  // 0 when the connect started, -1 otherwise. Over the transfer layer only the low 32 bits of
  // the file size travel as its hint.
  int connect_p2p(const peer_address& peer, const std::string& ip, uint16_t port,
                  uint64_t file_size, ULONG flags);
  int connect_tcp(const std::string& host, uint16_t port, ULONG flags);
  int start_read();
  // The caller keeps the command.
  int write(const p2p_cmd* cmd);
  void close() override;

  void operation_complete(asyn_io_operation* operation_ptr) override;

 private:
  int start_connect(std::unique_ptr<p2p_connection> connection, const std::string& host,
                    uint16_t port, ULONG flags);
  void grow_buffer(uint32_t size);
  void on_header();
  void on_frame();

  transfer_events* _controller;
  std::unique_ptr<p2p_connection> _connection;
  asyn_io_operation* _operation = nullptr;
  uint32_t capacity_ = 0;
  uint32_t _last_opt_buff_len = 0;
  uint32_t remaining_ = 0;
  state state_ = state::idle;
};

}  // namespace ovix::skiffen
