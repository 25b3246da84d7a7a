#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "plugins/skiffen/skiffen_file_io_handler.h"
#include "plugins/skiffen/skiffen_p2p_cmd_handler.h"
#include "plugins/skiffen/transfer_events.h"

namespace ovix::skiffen {

inline constexpr UINT kUploadNotifyMessage = 2026;

// Serves one registered file to every receiver that reaches it, one file operation at a time across
// all its connections, on the frame thread. The connections belong to the upload tasks.
class skiffen_upload_controller : public transfer_events {
 public:
  skiffen_upload_controller() = default;
  ~skiffen_upload_controller() override;

  void connect_outbound(uint32_t task_id);
  void connect_relay(uint32_t task_id);
  // 0 when the file is open for reading.
  int open_for_file(const cid_bytes& tcid, uint64_t size);
  void close_file();
  // Forgets what waits for or is served on a connection that goes.
  void forget(skiffen_p2p_cmd_handler* handler);

  void connect_complete(int result, skiffen_p2p_cmd_handler* handler) override;
  void read_cmd_complete(int result, p2p_cmd* command, skiffen_p2p_cmd_handler* handler) override;
  void write_cmd_complete(int result, skiffen_p2p_cmd_handler* handler) override;
  void read_file_complete(int result, uint64_t position, std::span<const uint8_t> data) override;
  void tcid_cacul_complete(int result, const cid_bytes& hash, uint32_t index) override;

 private:
  struct waiting {
    std::unique_ptr<p2p_cmd> command;
    skiffen_p2p_cmd_handler* handler;
  };

  void reconnect(skiffen_p2p_cmd_handler* handler, uint32_t task_id);
  void serve(const p2p_cmd& command, skiffen_p2p_cmd_handler* handler);
  // Serves the requests that wait, oldest first, while the file is free.
  void serve_waiting();
  void refuse(const p2p_cmd& command, skiffen_p2p_cmd_handler* handler, uint8_t result);
  void answer(skiffen_p2p_cmd_handler* handler, const p2p_cmd& command);
  void next_read(skiffen_p2p_cmd_handler* handler);
  void notify(skiffen_p2p_cmd_handler* handler, uint32_t value);
  void on_status(const cmd_notify_status& status, skiffen_p2p_cmd_handler* handler);

  bool busy_ = false;
  std::string path_;
  skiffen_p2p_cmd_handler* current_ = nullptr;
  // The connection whose data or hash answer is being written: only that write frees the file.
  skiffen_p2p_cmd_handler* answering_ = nullptr;
  uint64_t request_position_ = 0;
  std::deque<waiting> waiting_;
  std::unique_ptr<skiffen_file_io_handler> file_;
  std::map<skiffen_p2p_cmd_handler*, uint32_t> outbound_;
  std::map<skiffen_p2p_cmd_handler*, uint32_t> relay_;
  std::map<skiffen_p2p_cmd_handler*, uint32_t> attempts_;
};

}  // namespace ovix::skiffen
