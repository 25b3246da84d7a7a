#include "plugins/skiffen/skiffen_uploader.h"

#include <algorithm>

#include "common/com_utility/check.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_io_frame.h"
#include "plugins/skiffen/accept_controller.h"
#include "plugins/skiffen/file_utility.h"
#include "plugins/skiffen/skiffen_task_msg.h"
#include "plugins/skiffen/skiffen_upload_controller.h"

namespace ovix::skiffen {

skiffen_uploader& skiffen_uploader::instance() {
  static skiffen_uploader uploader;
  return uploader;
}

void skiffen_uploader::close_handler(std::unique_ptr<skiffen_p2p_cmd_handler>& handler) {
  if (!handler) return;
  handler->close();
  handler.reset();
}

HRESULT skiffen_uploader::register_task(const std::string& path, uint32_t notify_hwnd,
                                        uint32_t task_id, const std::string& user_name,
                                        cid_bytes& tcid, uint64_t& size) {
  size = get_file_size_by_name(path);
  if (size == kNoFileSize) return E_INVALIDARG;
  try {
    tcid = calc_file_tcid(path);
  } catch (const dc_exception&) {
    return E_INVALIDARG;
  }
  const file_key key{tcid, size};
  // An id registered again lets go of its earlier file and connections first, which the frame
  // thread may be serving.
  run_on_frame([&] {
    const std::lock_guard hold(lock_);
    if (tasks_.contains(task_id)) unregister_task(task_id);
    upload_file_entry& file = files_[key];
    if (!file.controller) {
      file.controller = std::make_unique<skiffen_upload_controller>();
      file.path = path;
    }
    ++file.reference_count;
    upload_task_record& task = tasks_[task_id];
    task = upload_task_record{};
    task.user_name = user_name;
    task.notify_hwnd = notify_hwnd;
    task.path = path;
    task.key = key;
  });
  return S_OK;
}

void skiffen_uploader::close_served(const upload_task_record& task,
                                    std::unique_ptr<skiffen_p2p_cmd_handler>& handler) {
  if (!handler) return;
  if (const auto file = files_.find(task.key); file != files_.end() && file->second.controller)
    file->second.controller->forget(handler.get());
  close_handler(handler);
}

void skiffen_uploader::drop_task_connections(upload_task_record& task) {
  for (auto& earlier : task.earlier) close_served(task, earlier.handler);
  task.earlier.clear();
  for (auto* handler : {&task.accepted, &task.outbound, &task.relay}) close_served(task, *handler);
}

HRESULT skiffen_uploader::unregister_task(uint32_t task_id) {
  // Its connections and its file's controller may be inside a completion on the frame thread.
  COM_UTILITY_CHECK(asyn_io_frame::is_frame_thread());
  const std::lock_guard hold(lock_);
  const auto found = tasks_.find(task_id);
  if (found == tasks_.end()) return E_UNEXPECTED;
  drop_task_connections(found->second);
  // By the task's own key: a file withdrawn by its last task is on offer no more.
  if (const auto file = files_.find(found->second.key);
      file != files_.end() && --file->second.reference_count == 0)
    files_.erase(file);
  tasks_.erase(found);
  connect_records_.erase(task_id);
  return S_OK;
}

void skiffen_uploader::set_connect_record(const upload_connect_record& record) {
  const std::lock_guard hold(lock_);
  // Connect names the relay server too; the peers and keys that a StartUploadRelay gave stay, as
  // a relay connection under way still sends them.
  upload_connect_record& stored = connect_records_[record.task_id];
  const relay_params earlier = stored.relay;
  stored = record;
  stored.relay.remote_peer_id = earlier.remote_peer_id;
  stored.relay.remote_session_key = earlier.remote_session_key;
  stored.relay.local_peer_id = earlier.local_peer_id;
  stored.relay.local_session_key = earlier.local_session_key;
}

bool skiffen_uploader::set_upload_relay(uint32_t task_id, const relay_params& relay) {
  const std::lock_guard hold(lock_);
  upload_connect_record& record = connect_records_[task_id];
  record.task_id = task_id;
  record.relay = relay;
  return true;
}

bool skiffen_uploader::get_connect_record(uint32_t task_id, upload_connect_record& record) const {
  const std::lock_guard hold(lock_);
  const auto found = connect_records_.find(task_id);
  if (found == connect_records_.end()) return false;
  record = found->second;
  return true;
}

std::optional<skiffen_uploader::task_view> skiffen_uploader::task(uint32_t task_id) const {
  const std::lock_guard hold(lock_);
  const auto found = tasks_.find(task_id);
  if (found == tasks_.end()) return std::nullopt;
  return task_view{task_id, found->second.notify_hwnd, found->second.path, found->second.key};
}

skiffen_upload_controller* skiffen_uploader::controller_for_file(const file_key& key) const {
  const std::lock_guard hold(lock_);
  const auto found = files_.find(key);
  return found == files_.end() ? nullptr : found->second.controller.get();
}

skiffen_upload_controller* skiffen_uploader::controller_for_task(uint32_t task_id) const {
  const std::lock_guard hold(lock_);
  const auto found = tasks_.find(task_id);
  return found == tasks_.end() ? nullptr : controller_for_file(found->second.key);
}

std::string skiffen_uploader::path_for_file(const file_key& key) const {
  const std::lock_guard hold(lock_);
  const auto found = files_.find(key);
  return found == files_.end() ? std::string() : found->second.path;
}

bool skiffen_uploader::expects(const file_key& key, const std::string& user_name) const {
  const std::lock_guard hold(lock_);
  for (const auto& [id, task] : tasks_)
    if (task.key == key && task.user_name == user_name) return true;
  return false;
}

bool skiffen_uploader::attach_accepted(const file_key& key, const std::string& user_name,
                                       std::unique_ptr<skiffen_p2p_cmd_handler>& handler) {
  const std::lock_guard hold(lock_);
  for (auto& [id, task] : tasks_) {
    if (task.key != key || task.user_name != user_name) continue;
    // A second receiver of the same name takes the task's place; the earlier one is still served
    // and goes with the task.
    if (task.accepted) task.earlier.push_back({true, std::move(task.accepted)});
    task.accepted = std::move(handler);
    return true;
  }
  return false;
}

std::optional<skiffen_uploader::task_view> skiffen_uploader::task_by_connection(
    const skiffen_p2p_cmd_handler* handler) const {
  const std::lock_guard hold(lock_);
  for (const auto& [id, task] : tasks_) {
    const bool earlier = std::ranges::any_of(
        task.earlier, [&](const auto& owned) { return owned.handler.get() == handler; });
    if (task.accepted.get() == handler || task.outbound.get() == handler ||
        task.relay.get() == handler || earlier)
      return task_view{id, task.notify_hwnd, task.path, task.key};
  }
  return std::nullopt;
}

// A second Connect or StartUploadRelay does not cut the receiver that the first one serves: the
// earlier connection goes on, and goes when it ends or with its task.
void skiffen_uploader::set_outbound(uint32_t task_id,
                                    std::unique_ptr<skiffen_p2p_cmd_handler> handler) {
  const std::lock_guard hold(lock_);
  const auto found = tasks_.find(task_id);
  if (found == tasks_.end()) return;
  upload_task_record& task = found->second;
  if (task.outbound) task.earlier.push_back({true, std::move(task.outbound)});
  task.outbound = std::move(handler);
}

void skiffen_uploader::set_relay(uint32_t task_id,
                                 std::unique_ptr<skiffen_p2p_cmd_handler> handler) {
  const std::lock_guard hold(lock_);
  const auto found = tasks_.find(task_id);
  if (found == tasks_.end()) return;
  upload_task_record& task = found->second;
  if (task.relay) task.earlier.push_back({false, std::move(task.relay)});
  task.relay = std::move(handler);
}

void skiffen_uploader::drop_connection(const skiffen_p2p_cmd_handler* handler) {
  const std::lock_guard hold(lock_);
  for (auto& [id, task] : tasks_) {
    for (auto* owned : {&task.accepted, &task.outbound, &task.relay}) {
      if (owned->get() != handler) continue;
      close_served(task, *owned);
      return;
    }
    for (auto owned = task.earlier.begin(); owned != task.earlier.end(); ++owned) {
      if (owned->handler.get() != handler) continue;
      close_served(task, owned->handler);
      task.earlier.erase(owned);
      return;
    }
  }
}

void skiffen_uploader::close_task_direct(uint32_t task_id) {
  const std::lock_guard hold(lock_);
  const auto found = tasks_.find(task_id);
  if (found == tasks_.end()) return;
  upload_task_record& task = found->second;
  for (auto* owned : {&task.accepted, &task.outbound}) close_served(task, *owned);
  std::erase_if(task.earlier, [&](replaced_connection& earlier) {
    if (earlier.direct) close_served(task, earlier.handler);
    return earlier.direct;
  });
}

void skiffen_uploader::add_accept(accept_controller* controller) {
  COM_UTILITY_CHECK(0 != controller);
  const std::lock_guard hold(lock_);
  accepts_.insert(controller);
}

void skiffen_uploader::remove_accept(accept_controller* controller) {
  COM_UTILITY_CHECK(0 != controller);
  const std::lock_guard hold(lock_);
  accepts_.erase(controller);
}

void skiffen_uploader::stop_all_uploads() {
  const std::lock_guard hold(lock_);
  for (auto& [id, task] : tasks_) drop_task_connections(task);
  for (auto& [key, file] : files_) file.controller->close_file();
  const std::set<accept_controller*> accepts = std::move(accepts_);
  accepts_.clear();
  for (accept_controller* controller : accepts) controller->close_accept();
}

}  // namespace ovix::skiffen
