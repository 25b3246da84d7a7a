#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "plugins/skiffen/Asyn_io_frame/asyn_timer_receiver.h"
#include "plugins/skiffen/recv_handler_dispatcher.h"
#include "plugins/skiffen/skiffen_file_io_handler.h"
#include "plugins/skiffen/skiffen_p2p_cmd_handler.h"
#include "plugins/skiffen/transfer_events.h"
#include "plugins/skiffen/transfer_records.h"

namespace ovix::skiffen {

class recv_handler_stat;

inline constexpr UINT kReceiveNotifyMessage = 2025;

enum recv_event : uint32_t {
  kRecvComplete = 0,
  kRecvFailed = 1,
  kRecvPercent = 3,
  kRecvSpeed = 4,
  kRecvAskRelay = 5,
};

// The controller's own error codes; the command handler's results pass through as they are.
enum recv_error : int {
  kErrConnectStart = 1,
  kErrWriteStart = 2,
  kErrReadStart = 3,
  kErrWrongCommand = 4,
  kErrHandshakeRefused = 5,
  kErrOpenFile = 6,
  kErrFileWrite = 7,
  kErrBlockHash = 8,
  kErrRequestRefused = 9,
  kErrHashRefused = 10,
  kErrNoCommand = 16,
  kErrRelayRefused = 17,
  kErrTooLarge = 18,
  kErrBlockMismatch = 19,
};

// One receive task from its start to its end, on the frame thread. It pulls the file over its own
// connection and the one the sender may open to it, into the save path with ".wxq" appended, and
// moves that to the save path once every block is verified. The task ends only through
// `destroy_task`, run by the TerminateRecv message, never inside one of its own callbacks.
class skiffen_recv_controller : public transfer_events, public asyn_timer_receiver {
 public:
  enum timer_id : ULONG {
    C_WAIT_ACTIVE_CONNECTION_TIMER = 0,
    C_SOCK_ERROR_RETRY_TIMER = 1,
    C_START_RELAY_WAIT_TIMER = 2,
    C_START_RELAY_TIMER = 3,
  };

  skiffen_recv_controller();
  ~skiffen_recv_controller() override;

  void init_task(uint32_t task_id);
  void start_direct();
  void start_relay();
  void pause_task();
  void destroy_task();
  // The sender's own connection, whose handshake answer is being written.
  void attach_active_connection(std::unique_ptr<skiffen_p2p_cmd_handler> handler);
  bool has_active_connection() const { return active_ != nullptr; }

  void connect_complete(int result, skiffen_p2p_cmd_handler* connection) override;
  void read_cmd_complete(int result, p2p_cmd* command,
                         skiffen_p2p_cmd_handler* connection) override;
  void write_cmd_complete(int result, skiffen_p2p_cmd_handler* connection) override;
  void write_file_complete(int result, uint64_t position, uint32_t length) override;
  void read_file_complete(int result, uint64_t position, std::span<const uint8_t> data) override;
  void tcid_cacul_complete(int result, const cid_bytes& hash, uint32_t index) override;
  void on_timer(ULONG id) override;

  // For the states.
  recv_handler_stat* change_state(recv_handler_stat* state);
  void on_error(int code, skiffen_p2p_cmd_handler* connection);
  int send_relay_request();
  int send_handshake();
  int start_read(skiffen_p2p_cmd_handler* connection);
  int start_transfer();
  int on_data_command(p2p_cmd* command, skiffen_p2p_cmd_handler* connection);
  int flush_to_file();
  int schedule();
  bool check_block(const cid_bytes& hash, uint32_t index);
  skiffen_p2p_cmd_handler* peer() const { return peer_.get(); }

 private:
  struct link {
    std::unique_ptr<skiffen_p2p_cmd_handler> handler;
    bool idle = true;
    uint32_t unanswered = 0;
    std::deque<std::unique_ptr<p2p_cmd>> sent;
    // The sender's answer to its handshake is being written on this connection.
    bool answering = false;
  };

  link* link_of(skiffen_p2p_cmd_handler* connection);
  int schedule_connection(link& connection);
  int write_on(link& connection, std::unique_ptr<p2p_cmd> command);
  void close_link(link& connection);
  void requeue_unanswered(link& connection);
  void close_save_file();
  void reset_connection();
  void reset_all();
  int start_on_active();
  int complete_task();
  // Every terminal event goes through here, so that a task ends with exactly one.
  void fail();
  void notify(recv_event event, uint32_t value);
  void end_task();
  std::string temporary_path() const { return record_.save_path + ".wxq"; }

  recv_handler_stat* state_ = nullptr;
  link peer_link_;
  link active_link_;
  std::unique_ptr<skiffen_p2p_cmd_handler>& peer_ = peer_link_.handler;
  std::unique_ptr<skiffen_p2p_cmd_handler>& active_ = active_link_.handler;
  std::deque<std::unique_ptr<p2p_cmd>> resend_;
  std::unique_ptr<skiffen_file_io_handler> save_file_;
  std::deque<std::unique_ptr<p2p_cmd>> file_queue_;
  bool file_idle_ = true;
  // The sender's hash of the block being hashed here.
  cid_bytes expected_hash_{};
  std::unique_ptr<recv_handler_dispatcher> dispatcher_;
  uint32_t task_id_ = 0;
  recv_init_record record_;
  bool started_ = false;
  bool relay_mode_ = false;
  bool relay_asked_ = false;
  bool opened_before_ = false;
  bool ended_ = false;
  uint32_t timer_count_ = 0;
};

}  // namespace ovix::skiffen
