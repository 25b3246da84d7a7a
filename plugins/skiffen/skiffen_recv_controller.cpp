#include "plugins/skiffen/skiffen_recv_controller.h"

#include <windows.h>

#include "common/base/text.h"
#include "common/com_utility/check.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_io_frame.h"
#include "plugins/skiffen/file_utility.h"
#include "plugins/skiffen/p2p_transfer_layer.h"
#include "plugins/skiffen/recv_handler_stat.h"
#include "plugins/skiffen/skiffen_setting.h"
#include "plugins/skiffen/skiffen_task_mgr.h"
#include "plugins/skiffen/skiffen_task_msg.h"

namespace ovix::skiffen {
namespace {

constexpr ULONG kRetryPeriod = 5000;
constexpr ULONG kActiveWait = 1;
constexpr ULONG kRelayWait = 300000;
constexpr uint8_t kRequestFlag = 1;
// Answers that wait for the disk. While there are this many nothing more is asked for, so that a
// slow disk holds the sender back instead of filling memory.
constexpr size_t kMaxQueuedWrites = 64;

// The handler destroys its command once the callback returns, so what is kept is taken from it.
template <class Command>
std::unique_ptr<p2p_cmd> taken_from(p2p_cmd* command) {
  return std::make_unique<Command>(std::move(*static_cast<Command*>(command)));
}

}  // namespace

skiffen_recv_controller::skiffen_recv_controller() = default;

skiffen_recv_controller::~skiffen_recv_controller() {
  close_link(active_link_);
  close_link(peer_link_);
  close_save_file();
}

void skiffen_recv_controller::init_task(uint32_t task_id) {
  COM_UTILITY_CHECK(0 == task_id_);
  COM_UTILITY_CHECK(skiffen_task_mgr::instance().copy_record(task_id, record_));
  task_id_ = task_id;
}

void skiffen_recv_controller::start_direct() {
  COM_UTILITY_CHECK(0 != task_id_);
  // A second start while one runs changes nothing; a start while a retry waits cuts the wait.
  if (started_ || peer_) return;
  asyn_io_frame::kill_timer(this, C_SOCK_ERROR_RETRY_TIMER);
  asyn_io_frame::kill_timer(this, C_WAIT_ACTIVE_CONNECTION_TIMER);
  peer_ = std::make_unique<skiffen_p2p_cmd_handler>(this);
  const peer_address sender{record_.sender_peerid,   record_.sender_peer_ability,
                            record_.super_node_host, record_.super_node_port,
                            record_.relay_host,      record_.relay_port};
  if (peer_->connect_p2p(sender, record_.sender_ip, static_cast<uint16_t>(record_.sender_port),
                         record_.file_size, 0) != 0)
    return on_error(kErrConnectStart, nullptr);
  change_state(recv_handler_stat_connecting());
  started_ = true;
  asyn_io_frame::set_timer(this, skiffen_setting::instance().speed_check_period(),
                           C_START_RELAY_TIMER);
}

void skiffen_recv_controller::start_relay() {
  if (relay_mode_ || ended_) return;
  reset_all();
  skiffen_task_mgr::instance().copy_record(task_id_, record_);
  peer_ = std::make_unique<skiffen_p2p_cmd_handler>(this);
  relay_mode_ = true;
  if (peer_->connect_tcp(record_.relay_host, record_.relay_port, 0) != 0)
    return on_error(kErrConnectStart, nullptr);
  change_state(recv_handler_stat_relay_connecting());
  started_ = true;
}

void skiffen_recv_controller::pause_task() {
  reset_all();
}

void skiffen_recv_controller::destroy_task() {
  close_link(active_link_);
  close_link(peer_link_);
  close_save_file();
  dispatcher_.reset();
  skiffen_task_mgr::instance().remove_task(task_id_);
  resend_.clear();
  started_ = false;
  state_ = nullptr;
  asyn_io_frame::kill_all_timers(this);
  delete this;
}

void skiffen_recv_controller::attach_active_connection(
    std::unique_ptr<skiffen_p2p_cmd_handler> handler) {
  COM_UTILITY_CHECK(0 == active_);
  active_ = std::move(handler);
  active_->set_controller(this);
  active_link_.idle = false;
  active_link_.answering = true;
}

skiffen_recv_controller::link* skiffen_recv_controller::link_of(
    skiffen_p2p_cmd_handler* connection) {
  if (connection && connection == peer_.get()) return &peer_link_;
  if (connection && connection == active_.get()) return &active_link_;
  return nullptr;
}

recv_handler_stat* skiffen_recv_controller::change_state(recv_handler_stat* state) {
  return std::exchange(state_, state);
}

void skiffen_recv_controller::connect_complete(int result, skiffen_p2p_cmd_handler* connection) {
  COM_UTILITY_CHECK(0 != state_);
  COM_UTILITY_CHECK(connection == peer_.get());
  state_->connect_complete(*this, result, connection);
}

void skiffen_recv_controller::read_cmd_complete(int result, p2p_cmd* command,
                                                skiffen_p2p_cmd_handler* connection) {
  link* const on = link_of(connection);
  COM_UTILITY_CHECK(0 != on);
  COM_UTILITY_CHECK(0 != state_);
  if (result != 0) requeue_unanswered(*on);
  on->idle = true;
  if (on->unanswered > 0) --on->unanswered;
  // Data and answers are kept against the oldest request until the state has judged them.
  state_->read_cmd_complete(*this, result, command, connection);
}

void skiffen_recv_controller::write_cmd_complete(int result, skiffen_p2p_cmd_handler* connection) {
  link* const on = link_of(connection);
  COM_UTILITY_CHECK(0 != on);
  if (on->answering) {
    // The answer to the sender's handshake: no request of ours.
    on->answering = false;
    on->idle = true;
    if (result != 0) return close_link(*on);
    if (state_ == recv_handler_stat_idle()) schedule();
    return;
  }
  COM_UTILITY_CHECK(0 != state_);
  on->idle = true;
  ++on->unanswered;
  state_->write_cmd_complete(*this, result, connection);
}

void skiffen_recv_controller::write_file_complete(int result, uint64_t position, uint32_t length) {
  COM_UTILITY_CHECK(0 != state_);
  COM_UTILITY_CHECK(!file_idle_);
  file_idle_ = true;
  if (result == 0) dispatcher_->data_written(position, length);
  // A file's error codes must not read as the connection's.
  state_->write_file_complete(*this, result == 0 ? 0 : kErrFileWrite);
}

void skiffen_recv_controller::read_file_complete(int result, uint64_t, std::span<const uint8_t>) {
  COM_UTILITY_CHECK(0 != state_);
  file_idle_ = true;
  state_->read_file_complete(*this, result);
}

void skiffen_recv_controller::tcid_cacul_complete(int result, const cid_bytes& hash,
                                                  uint32_t index) {
  COM_UTILITY_CHECK(0 != state_);
  COM_UTILITY_CHECK(!file_idle_);
  file_idle_ = true;
  if (result == 0) dispatcher_->block_verified(index, hash);
  state_->tcid_cacul_complete(*this, result == 0 ? 0 : kErrBlockHash, hash, index);
}

bool skiffen_recv_controller::check_block(const cid_bytes&, uint32_t index) {
  // The block as written here against the hash the sender gave for it.
  return dispatcher_->check_block_hash(expected_hash_, index);
}

int skiffen_recv_controller::send_relay_request() {
  auto request = std::make_unique<cmd_relay_request>();
  request->m_rPeerID = record_.relay_remote_peer_id;
  request->m_rSessionKey = record_.remote_session_key;
  request->m_lPeerID = record_.relay_local_peer_id;
  request->m_lSessionKey = record_.local_session_key;
  request->m_expectData = record_.file_size;
  if (peer_->write(request.get()) != 0) {
    on_error(kErrWriteStart, nullptr);
    return 1;
  }
  peer_link_.idle = false;
  return 0;
}

int skiffen_recv_controller::send_handshake() {
  cmd_hand_shake handshake;
  handshake.m_role = kRoleReceiver;
  handshake.m_tcid = record_.tcid;
  handshake.m_filesize = record_.file_size;
  handshake.m_peer_id = p2p_transfer_layer::local_peer_id();
  handshake.m_user_name = skiffen_setting::instance().user_name();
  if (peer_->write(&handshake) != 0) {
    on_error(kErrWriteStart, nullptr);
    return 1;
  }
  peer_link_.idle = false;
  return 0;
}

int skiffen_recv_controller::start_read(skiffen_p2p_cmd_handler* connection) {
  link* const on = link_of(connection);
  if (!on || connection->start_read() != 0) {
    on_error(kErrReadStart, nullptr);
    return 1;
  }
  on->idle = false;
  return 0;
}

int skiffen_recv_controller::start_transfer() {
  if (!dispatcher_) {
    dispatcher_ = std::make_unique<recv_handler_dispatcher>();
    // Refused before any file is made.
    if (dispatcher_->set_file_size(record_.file_size) != 0 || record_.file_size == 0) {
      on_error(kErrTooLarge, nullptr);
      return 1;
    }
  }
  save_file_ = std::make_unique<skiffen_file_io_handler>(this);
  // The task's first open starts the file afresh; a later one continues what it wrote.
  const int mode = opened_before_ ? kOpenExisting : kCreateAlways;
  if (save_file_->open_file(temporary_path(), mode, record_.file_size) != 0) {
    save_file_.reset();
    on_error(kErrOpenFile, nullptr);
    return 1;
  }
  opened_before_ = true;
  file_idle_ = true;
  return schedule();
}

int skiffen_recv_controller::start_on_active() {
  change_state(recv_handler_stat_idle());
  return start_transfer();
}

int skiffen_recv_controller::on_data_command(p2p_cmd* command,
                                             skiffen_p2p_cmd_handler* connection) {
  link* const on = link_of(connection);
  if (!command) {
    on_error(kErrNoCommand, nullptr);
    return 1;
  }
  const std::unique_ptr<p2p_cmd> asked =
      on && !on->sent.empty() ? std::move(on->sent.front()) : nullptr;
  if (on && !on->sent.empty()) on->sent.pop_front();
  switch (command->type_id()) {
    case CMD_REQUEST_RESP: {
      const auto* answer = static_cast<const cmd_request_resp*>(command);
      const auto* request = dynamic_cast<const cmd_request*>(asked.get());
      // Only the data of this connection's oldest request is taken.
      if (answer->m_result != 0 || !request || answer->m_position != request->m_file_postion ||
          answer->m_data.size() != request->m_file_lenth) {
        on_error(kErrRequestRefused, nullptr);
        return 1;
      }
      file_queue_.push_back(taken_from<cmd_request_resp>(command));
      return 0;
    }
    case CMD_GET_BCID_RESP: {
      const auto* answer = static_cast<const cmd_get_bcid_resp*>(command);
      if (answer->m_result != 0 || answer->m_block_index != dispatcher_->verified_count() ||
          !dynamic_cast<const cmd_get_bcid*>(asked.get())) {
        on_error(kErrHashRefused, nullptr);
        return 1;
      }
      file_queue_.push_back(taken_from<cmd_get_bcid_resp>(command));
      return 0;
    }
    case CMD_NOTIFY_STATUS_RESP:
      dispatcher_->status_answered();
      dispatcher_->set_send_status(
          static_cast<const cmd_notify_status_resp*>(command)->m_need_next_status != 0);
      return 0;
  }
  on_error(kErrWrongCommand, nullptr);
  return 1;
}

int skiffen_recv_controller::flush_to_file() {
  if (!file_idle_ || file_queue_.empty() || !save_file_) return 0;
  const std::unique_ptr<p2p_cmd> next = std::move(file_queue_.front());
  file_queue_.pop_front();
  file_idle_ = false;
  if (next->type_id() == CMD_REQUEST_RESP) {
    const auto* data = static_cast<const cmd_request_resp*>(next.get());
    try {
      save_file_->write_at(data->m_position, data->m_data);
    } catch (const file_exception&) {
      file_idle_ = true;
      on_error(kErrFileWrite, nullptr);
      return 1;
    }
    return 0;
  }
  const auto* hash = static_cast<const cmd_get_bcid_resp*>(next.get());
  expected_hash_ = hash->m_hash;
  try {
    // May answer from inside the call; then the state has already gone on.
    save_file_->hash_block(hash->m_block_index);
  } catch (const file_exception&) {
    file_idle_ = true;
    on_error(kErrBlockHash, nullptr);
    return 1;
  }
  return 0;
}

int skiffen_recv_controller::schedule() {
  if (ended_) return 1;
  const int result = schedule_connection(peer_link_);
  if (result != 0 || ended_) return result;
  return schedule_connection(active_link_);
}

int skiffen_recv_controller::write_on(link& connection, std::unique_ptr<p2p_cmd> command) {
  if (connection.handler->write(command.get()) != 0) {
    on_error(kErrWriteStart, nullptr);
    return 1;
  }
  connection.sent.push_back(std::move(command));
  connection.idle = false;
  return 0;
}

int skiffen_recv_controller::schedule_connection(link& connection) {
  if (!connection.handler || !connection.idle) return 0;
  if (connection.unanswered >= 2) return start_read(connection.handler.get());
  // The answers still due are read; the next request waits for the disk.
  if (file_queue_.size() >= kMaxQueuedWrites)
    return connection.unanswered > 0 ? start_read(connection.handler.get()) : 0;
  if (!resend_.empty()) {
    auto command = std::move(resend_.front());
    resend_.pop_front();
    return write_on(connection, std::move(command));
  }
  uint64_t position = 0;
  uint32_t length = 0;
  uint32_t block = 0;
  switch (dispatcher_->next_action(position, length, block)) {
    case ACTION_NONE:
      return connection.unanswered > 0 ? start_read(connection.handler.get()) : 0;
    case ACTION_REQUEST: {
      auto request = std::make_unique<cmd_request>();
      request->m_flag = kRequestFlag;
      request->m_file_postion = position;
      request->m_file_lenth = length;
      request->m_limit = kRequestLength;
      return write_on(connection, std::move(request));
    }
    case ACTION_GET_BCID: {
      auto query = std::make_unique<cmd_get_bcid>();
      query->m_block_index = block;
      return write_on(connection, std::move(query));
    }
    case ACTION_FINAL_STATUS:
      // A sender that wants no more statuses has the file complete once every block is verified.
      if (!dispatcher_->sends_status()) return complete_task();
      [[fallthrough]];
    case ACTION_STATUS: {
      uint32_t percent = 0;
      uint32_t speed = 0;
      dispatcher_->get_status(percent, speed);
      notify(kRecvPercent, percent);
      notify(kRecvSpeed, speed);
      auto status = std::make_unique<cmd_notify_status>();
      status->m_percent = static_cast<uint8_t>(percent);
      status->m_speed = speed;
      return write_on(connection, std::move(status));
    }
    case ACTION_COMPLETE:
      return complete_task();
  }
  COM_UTILITY_CHECK(false);
  return 1;
}

void skiffen_recv_controller::close_link(link& connection) {
  if (connection.handler) {
    connection.handler->close();
    connection.handler.reset();
  }
  connection.sent.clear();
  connection.unanswered = 0;
  connection.idle = true;
  connection.answering = false;
}

void skiffen_recv_controller::requeue_unanswered(link& connection) {
  for (auto& command : connection.sent) resend_.push_back(std::move(command));
  connection.sent.clear();
}

void skiffen_recv_controller::close_save_file() {
  if (save_file_) {
    save_file_->close_file();
    save_file_.reset();
  }
  file_queue_.clear();
  file_idle_ = true;
}

void skiffen_recv_controller::reset_connection() {
  close_link(peer_link_);
  close_save_file();
  resend_.clear();
  if (dispatcher_) dispatcher_->reset_requests();
  started_ = false;
  state_ = nullptr;
}

void skiffen_recv_controller::reset_all() {
  close_link(active_link_);
  reset_connection();
  asyn_io_frame::kill_all_timers(this);
}

namespace {

// The block hashes only show that the bytes are the sender's: they must also be the file asked for.
bool is_file_of(const std::string& path, const cid_bytes& tcid) {
  try {
    return calc_file_tcid(path) == tcid;
  } catch (const dc_exception&) {
    return false;
  }
}

}  // namespace

int skiffen_recv_controller::complete_task() {
  close_save_file();
  if (!is_file_of(temporary_path(), record_.tcid)) {
    fail();
    return 1;
  }
  const std::wstring from = base::ToWide(temporary_path());
  const std::wstring to = base::ToWide(record_.save_path);
  // Never over a file that is there: the temporary file then keeps its name, and the task fails.
  if (!MoveFileW(from.c_str(), to.c_str())) {
    fail();
    return 1;
  }
  ended_ = true;
  notify(kRecvComplete, 0);
  end_task();
  return 1;
}

void skiffen_recv_controller::fail() {
  if (ended_) return;
  ended_ = true;
  notify(kRecvFailed, 0);
  end_task();
}

void skiffen_recv_controller::end_task() {
  // The connections stop here; the controller goes when the message runs.
  close_link(active_link_);
  close_link(peer_link_);
  close_save_file();
  state_ = nullptr;
  asyn_io_frame::kill_all_timers(this);
  post_terminate_recv(task_id_);
}

void skiffen_recv_controller::notify(recv_event event, uint32_t value) {
  if (record_.notify_hwnd == 0) return;
  const HWND window = static_cast<HWND>(LongToHandle(static_cast<LONG>(record_.notify_hwnd)));
  PostMessageW(window, kReceiveNotifyMessage, task_id_,
               static_cast<LPARAM>(event << 28 | (value & 0x0FFFFFFF)));
}

void skiffen_recv_controller::on_error(int code, skiffen_p2p_cmd_handler* connection) {
  if (ended_) return;
  if (relay_mode_) return fail();
  if (code == kCmdConnectFailed) {
    reset_connection();
    asyn_io_frame::set_timer(this, kRetryPeriod, C_SOCK_ERROR_RETRY_TIMER);
    return;
  }
  if ((code == kCmdReadFailed || code == kCmdWriteFailed) && state_ == recv_handler_stat_idle()) {
    if (link* const on = link_of(connection)) {
      requeue_unanswered(*on);
      close_link(*on);
    }
    if (peer_ || active_) {
      // The other connection carries on, with what the lost one had asked first.
      schedule();
      return;
    }
    reset_all();
    asyn_io_frame::set_timer(this, kRetryPeriod, C_SOCK_ERROR_RETRY_TIMER);
    return;
  }
  fail();
}

void skiffen_recv_controller::on_timer(ULONG id) {
  if (ended_) return;
  if (id == C_START_RELAY_TIMER) {
    if (relay_mode_ || relay_asked_) return;
    if (dispatcher_ &&
        dispatcher_->current_speed() >= skiffen_setting::instance().speed_threshold()) {
      asyn_io_frame::set_timer(this, skiffen_setting::instance().speed_check_period(),
                               C_START_RELAY_TIMER);
      return;
    }
    notify(kRecvAskRelay, 0);
    relay_asked_ = true;
    return;
  }
  COM_UTILITY_CHECK(id <= C_START_RELAY_WAIT_TIMER);
  if (relay_mode_) {
    if (timer_count_++ == 0) {
      relay_mode_ = false;
      start_relay();
    } else {
      fail();
    }
    return;
  }
  if (id == C_START_RELAY_WAIT_TIMER) return fail();
  const uint32_t count = timer_count_++;
  if (active_) {
    if (start_on_active() != 0) fail();
    return;
  }
  if (id == C_SOCK_ERROR_RETRY_TIMER) {
    if (count == 0)
      start_direct();
    else
      asyn_io_frame::set_timer(this, kActiveWait, C_WAIT_ACTIVE_CONNECTION_TIMER);
    return;
  }
  notify(kRecvAskRelay, 0);
  asyn_io_frame::set_timer(this, kRelayWait, C_START_RELAY_WAIT_TIMER);
}

}  // namespace ovix::skiffen
