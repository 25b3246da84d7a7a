#include "plugins/skiffen/skiffen_upload_controller.h"

#include <windows.h>

#include "common/com_utility/check.h"
#include "plugins/skiffen/p2p_transfer_layer.h"
#include "plugins/skiffen/skiffen_uploader.h"

namespace ovix::skiffen {
namespace {

constexpr uint32_t kMaxConnectAttempts = 3;
constexpr uint32_t kDone = 0;
constexpr uint32_t kFailed = 0x10000000;
constexpr uint32_t kPercent = 0x30000000;
constexpr uint32_t kSpeed = 0x40000000;
constexpr uint8_t kRefused = 1;

}  // namespace

skiffen_upload_controller::~skiffen_upload_controller() {
  close_file();
}

void skiffen_upload_controller::close_file() {
  if (file_) {
    file_->close_file();
    file_.reset();
  }
  busy_ = false;
  current_ = answering_ = nullptr;
  waiting_.clear();
}

void skiffen_upload_controller::forget(skiffen_p2p_cmd_handler* handler) {
  std::erase_if(waiting_, [&](const waiting& w) { return w.handler == handler; });
  outbound_.erase(handler);
  relay_.erase(handler);
  attempts_.erase(handler);
  if (answering_ == handler) {
    // Its answer's write is cancelled and never completes: the file is free for the others.
    answering_ = nullptr;
    busy_ = false;
  }
  if (current_ == handler) {
    // The file operation under way still completes; its answer then goes nowhere, and the next
    // waiting request is served from there.
    current_ = nullptr;
  }
}

void skiffen_upload_controller::serve_waiting() {
  while (!busy_ && !waiting_.empty()) {
    waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    serve(*next.command, next.handler);
  }
}

void skiffen_upload_controller::connect_outbound(uint32_t task_id) {
  auto handler = std::make_unique<skiffen_p2p_cmd_handler>(this);
  skiffen_p2p_cmd_handler* const raw = handler.get();
  outbound_[raw] = task_id;
  skiffen_uploader::instance().set_outbound(task_id, std::move(handler));
  reconnect(raw, task_id);
}

void skiffen_upload_controller::reconnect(skiffen_p2p_cmd_handler* handler, uint32_t task_id) {
  handler->close();
  upload_connect_record record;
  const auto task = skiffen_uploader::instance().task(task_id);
  if (!task || !skiffen_uploader::instance().get_connect_record(task_id, record)) return;
  const peer_address receiver{record.receiver_peerid, record.receiver_peer_ability,
                              record.super_node_host, record.super_node_port,
                              record.relay.host,      record.relay.port};
  // A connect that cannot start is not tried again.
  handler->connect_p2p(receiver, record.receiver_ip, record.receiver_port, task->key.second, 0);
}

void skiffen_upload_controller::connect_relay(uint32_t task_id) {
  upload_connect_record record;
  if (!skiffen_uploader::instance().get_connect_record(task_id, record)) return;
  auto handler = std::make_unique<skiffen_p2p_cmd_handler>(this);
  skiffen_p2p_cmd_handler* const raw = handler.get();
  relay_[raw] = task_id;
  skiffen_uploader::instance().set_relay(task_id, std::move(handler));
  skiffen_uploader::instance().close_task_direct(task_id);
  if (raw->connect_tcp(record.relay.host, record.relay.port, 0) != 0) {
    notify(raw, kFailed);
    skiffen_uploader::instance().drop_connection(raw);
  }
  // A direct connection that was being answered may have gone with the others.
  serve_waiting();
}

int skiffen_upload_controller::open_for_file(const cid_bytes& tcid, uint64_t size) {
  if (file_) return 0;
  const std::string path = skiffen_uploader::instance().path_for_file({tcid, size});
  if (path.empty()) return -1;
  auto file = std::make_unique<skiffen_file_io_handler>(this);
  if (file->open_file(path, kReadOnly, 0) != 0) return -1;
  path_ = path;
  file_ = std::move(file);
  return 0;
}

void skiffen_upload_controller::notify(skiffen_p2p_cmd_handler* handler, uint32_t value) {
  const auto task = skiffen_uploader::instance().task_by_connection(handler);
  if (!task || task->notify_hwnd == 0) return;
  // Posted, so that the frame thread never waits on the caller's window.
  PostMessageW(static_cast<HWND>(LongToHandle(static_cast<LONG>(task->notify_hwnd))),
               kUploadNotifyMessage, task->task_id, static_cast<LPARAM>(value));
}

void skiffen_upload_controller::answer(skiffen_p2p_cmd_handler* handler, const p2p_cmd& command) {
  if (handler->write(&command) != 0) skiffen_uploader::instance().drop_connection(handler);
}

void skiffen_upload_controller::next_read(skiffen_p2p_cmd_handler* handler) {
  if (handler->start_read() != 0) skiffen_uploader::instance().drop_connection(handler);
}

void skiffen_upload_controller::connect_complete(int result, skiffen_p2p_cmd_handler* handler) {
  if (const auto relay = relay_.find(handler); relay != relay_.end()) {
    if (result != 0) {
      notify(handler, kFailed);
      skiffen_uploader::instance().drop_connection(handler);
      return;
    }
    upload_connect_record record;
    const auto task = skiffen_uploader::instance().task(relay->second);
    if (!task || !skiffen_uploader::instance().get_connect_record(relay->second, record)) return;
    path_ = task->path;
    cmd_relay_request request;
    request.m_rPeerID = record.relay.remote_peer_id;
    request.m_rSessionKey = record.relay.remote_session_key;
    request.m_lPeerID = record.relay.local_peer_id;
    request.m_lSessionKey = record.relay.local_session_key;
    request.m_expectData = task->key.second;
    return answer(handler, request);
  }
  const auto outbound = outbound_.find(handler);
  if (outbound == outbound_.end()) return;
  const uint32_t task_id = outbound->second;
  if (result != 0) {
    if (++attempts_[handler] >= kMaxConnectAttempts) {
      skiffen_uploader::instance().drop_connection(handler);
      return;
    }
    return reconnect(handler, task_id);
  }
  attempts_.erase(handler);
  const auto task = skiffen_uploader::instance().task(task_id);
  if (!task) return;
  cmd_hand_shake handshake;
  handshake.m_role = kRoleUploader;
  handshake.m_tcid = task->key.first;
  handshake.m_filesize = task->key.second;
  handshake.m_peer_id = p2p_transfer_layer::local_peer_id();
  handshake.m_listen_port = p2p_transfer_layer::listen_port();
  answer(handler, handshake);
}

void skiffen_upload_controller::refuse(const p2p_cmd& command, skiffen_p2p_cmd_handler* handler,
                                       uint8_t result) {
  answering_ = handler;
  if (command.type_id() == CMD_REQUEST) {
    cmd_request_resp refusal;
    refusal.m_result = result;
    refusal.m_position = static_cast<const cmd_request&>(command).m_file_postion;
    return answer(handler, refusal);
  }
  cmd_get_bcid_resp refusal;
  refusal.m_result = result;
  refusal.m_block_index = static_cast<const cmd_get_bcid&>(command).m_block_index;
  answer(handler, refusal);
}

void skiffen_upload_controller::serve(const p2p_cmd& command, skiffen_p2p_cmd_handler* handler) {
  busy_ = true;
  current_ = handler;
  if (!file_) return refuse(command, handler, kRefused);
  try {
    if (command.type_id() == CMD_REQUEST) {
      const auto& request = static_cast<const cmd_request&>(command);
      request_position_ = request.m_file_postion;
      // Clamped to the file's end first; what is still too long, or starts beyond it, is refused.
      const uint64_t left = request.m_file_postion < file_->file_size()
                                ? file_->file_size() - request.m_file_postion
                                : 0;
      const uint64_t length = std::min<uint64_t>(request.m_file_lenth, left);
      if (length == 0 || length > kMaxRequestData) return refuse(command, handler, kRefused);
      file_->read_at(request.m_file_postion, static_cast<uint32_t>(length));
    } else {
      file_->hash_block(static_cast<const cmd_get_bcid&>(command).m_block_index);
    }
  } catch (const dc_exception&) {
    refuse(command, handler, kRefused);
  }
}

void skiffen_upload_controller::on_status(const cmd_notify_status& status,
                                          skiffen_p2p_cmd_handler* handler) {
  cmd_notify_status_resp reply;
  reply.m_need_next_status = status.m_status == 0 ? 1 : 0;
  answer(handler, reply);
  switch (status.m_status) {
    case 0:
      notify(handler, kPercent + status.m_percent);
      notify(handler, kSpeed | (status.m_speed & 0x0FFFFFFF));
      break;
    case 1:
      notify(handler, kDone);
      break;
    case 2:
      notify(handler, kFailed);
      break;
  }
}

void skiffen_upload_controller::read_cmd_complete(int result, p2p_cmd* command,
                                                  skiffen_p2p_cmd_handler* handler) {
  if (result != 0) return;
  if (!command) return skiffen_uploader::instance().drop_connection(handler);
  switch (command->type_id()) {
    case CMD_HAND_SHAKE: {
      // A receiver's handshake through a relay: only a receiver that a task of this file expects.
      const auto& handshake = static_cast<const cmd_hand_shake&>(*command);
      const auto task = skiffen_uploader::instance().task_by_connection(handler);
      const file_key key{handshake.m_tcid, handshake.m_filesize};
      const bool accepted = handshake.m_role == kRoleReceiver && task && task->key == key &&
                            skiffen_uploader::instance().expects(key, handshake.m_user_name) &&
                            open_for_file(handshake.m_tcid, handshake.m_filesize) == 0;
      cmd_hand_shake_resp reply;
      reply.m_result = accepted ? 0 : kRefused;
      answer(handler, reply);
      if (!accepted) relay_.erase(handler);
      return;
    }
    case CMD_HAND_SHAKE_RESP: {
      if (static_cast<const cmd_hand_shake_resp&>(*command).m_result != 0)
        return skiffen_uploader::instance().drop_connection(handler);
      const auto task = skiffen_uploader::instance().task_by_connection(handler);
      if (!file_ && task) open_for_file(task->key.first, task->key.second);
      return next_read(handler);
    }
    case CMD_NOTIFY_STATUS:
      return on_status(static_cast<const cmd_notify_status&>(*command), handler);
    case CMD_TYPEID_RELAY_RESP:
      if (static_cast<const cmd_relay_resp&>(*command).m_result != 0)
        return notify(handler, kFailed);
      return next_read(handler);
    case CMD_REQUEST:
    case CMD_GET_BCID: {
      // Served only on a connection whose handshake was accepted.
      if (!outbound_.contains(handler) && !relay_.contains(handler) &&
          !skiffen_uploader::instance().task_by_connection(handler))
        return skiffen_uploader::instance().drop_connection(handler);
      if (busy_) {
        std::unique_ptr<p2p_cmd> copy =
            command->type_id() == CMD_REQUEST
                ? std::unique_ptr<p2p_cmd>(
                      std::make_unique<cmd_request>(static_cast<const cmd_request&>(*command)))
                : std::make_unique<cmd_get_bcid>(static_cast<const cmd_get_bcid&>(*command));
        waiting_.push_back({std::move(copy), handler});
        return;
      }
      serve(*command, handler);
      // A refusal whose write could not start leaves the file free at once.
      return serve_waiting();
    }
  }
}

void skiffen_upload_controller::write_cmd_complete(int result, skiffen_p2p_cmd_handler* handler) {
  const bool served = handler == answering_;
  if (served) answering_ = nullptr;
  if (result != 0) {
    if (served) busy_ = false;
    skiffen_uploader::instance().drop_connection(handler);
  } else {
    next_read(handler);
    if (served) busy_ = false;
  }
  serve_waiting();
}

void skiffen_upload_controller::read_file_complete(int result, uint64_t position,
                                                   std::span<const uint8_t> data) {
  skiffen_p2p_cmd_handler* const handler = std::exchange(current_, nullptr);
  if (!handler) {
    busy_ = false;
    return serve_waiting();
  }
  cmd_request_resp reply;
  reply.m_position = position;
  // A failure is never answered as 0.
  reply.m_result = result == 0 ? 0 : static_cast<uint8_t>(result & 0xFF ? result & 0xFF : kRefused);
  if (result == 0) reply.m_data.assign(data.begin(), data.end());
  answering_ = handler;
  answer(handler, reply);
  serve_waiting();
}

void skiffen_upload_controller::tcid_cacul_complete(int result, const cid_bytes& hash,
                                                    uint32_t index) {
  skiffen_p2p_cmd_handler* const handler = std::exchange(current_, nullptr);
  if (!handler) {
    busy_ = false;
    return serve_waiting();
  }
  cmd_get_bcid_resp reply;
  reply.m_result = result == 0 ? 0 : static_cast<uint8_t>(result & 0xFF ? result & 0xFF : kRefused);
  reply.m_block_index = index;
  if (result == 0) reply.m_hash = hash;
  answering_ = handler;
  answer(handler, reply);
  serve_waiting();
}

}  // namespace ovix::skiffen
