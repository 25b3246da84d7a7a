#include "plugins/skiffen/skiffen_task_mgr.h"

#include <vector>

#include "common/com_utility/check.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_io_frame.h"
#include "plugins/skiffen/skiffen_recv_controller.h"

namespace ovix::skiffen {

skiffen_task_mgr& skiffen_task_mgr::instance() {
  static skiffen_task_mgr manager;
  return manager;
}

uint32_t skiffen_task_mgr::create_task(const recv_init_record& record) {
  const std::lock_guard hold(lock_);
  // Two tasks writing one file would corrupt it.
  if (by_save_path_.contains(record.save_path)) return 0;
  // Ids come from a counter: never 0, never one of a live task.
  do {
    ++last_id_;
  } while (last_id_ == 0 || records_.contains(last_id_));
  const uint32_t id = last_id_;
  records_[id] = record;
  by_save_path_[record.save_path] = id;
  by_file_.try_emplace({record.tcid, record.file_size}, id);
  return id;
}

bool skiffen_task_mgr::set_relay_params(uint32_t task_id, const relay_params& relay) {
  const std::lock_guard hold(lock_);
  const auto found = records_.find(task_id);
  if (found == records_.end()) return false;
  recv_init_record& record = found->second;
  record.relay_host = relay.host;
  record.relay_port = relay.port;
  record.relay_remote_peer_id = relay.remote_peer_id;
  record.remote_session_key = relay.remote_session_key;
  record.relay_local_peer_id = relay.local_peer_id;
  record.local_session_key = relay.local_session_key;
  return true;
}

bool skiffen_task_mgr::copy_record(uint32_t task_id, recv_init_record& record) const {
  const std::lock_guard hold(lock_);
  const auto found = records_.find(task_id);
  if (found == records_.end()) return false;
  record = found->second;
  return true;
}

bool skiffen_task_mgr::knows(uint32_t task_id) const {
  const std::lock_guard hold(lock_);
  return records_.contains(task_id);
}

uint32_t skiffen_task_mgr::find_task_by_file(const cid_bytes& tcid, uint64_t file_size) const {
  const std::lock_guard hold(lock_);
  const auto found = by_file_.find({tcid, file_size});
  return found == by_file_.end() ? 0 : found->second;
}

void skiffen_task_mgr::attach_controller(uint32_t task_id, skiffen_recv_controller* controller) {
  const std::lock_guard hold(lock_);
  COM_UTILITY_CHECK(records_.contains(task_id));
  COM_UTILITY_CHECK(!controllers_.contains(task_id));
  controllers_[task_id] = controller;
}

skiffen_recv_controller* skiffen_task_mgr::get_controller(uint32_t task_id) const {
  if (!asyn_io_frame::is_frame_thread()) return nullptr;
  const std::lock_guard hold(lock_);
  const auto found = controllers_.find(task_id);
  return found == controllers_.end() ? nullptr : found->second;
}

void skiffen_task_mgr::remove_task(uint32_t task_id) {
  const std::lock_guard hold(lock_);
  records_.erase(task_id);
  controllers_.erase(task_id);
  std::erase_if(by_save_path_, [&](const auto& entry) { return entry.second == task_id; });
  std::erase_if(by_file_, [&](const auto& entry) { return entry.second == task_id; });
}

void skiffen_task_mgr::stop_all_tasks() {
  std::map<uint32_t, skiffen_recv_controller*> controllers;
  {
    const std::lock_guard hold(lock_);
    controllers = controllers_;
  }
  for (const auto& [id, controller] : controllers) controller->destroy_task();
  const std::lock_guard hold(lock_);
  records_.clear();
  by_save_path_.clear();
  by_file_.clear();
}

}  // namespace ovix::skiffen
