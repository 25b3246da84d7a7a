#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "plugins/skiffen/transfer_records.h"

namespace ovix::skiffen {

class skiffen_recv_controller;

// The receive tasks of the process: each task's record by its id, its controller once bound, and
// the task by its save path and by its file. COM callers reach it on their threads, the frame
// thread for everything else; one lock serialises them.
class skiffen_task_mgr {
 public:
  static skiffen_task_mgr& instance();

  // 0 when another task writes the same save path.
  uint32_t create_task(const recv_init_record& record);
  bool set_relay_params(uint32_t task_id, const relay_params& relay);
  bool copy_record(uint32_t task_id, recv_init_record& record) const;
  bool knows(uint32_t task_id) const;
  uint32_t find_task_by_file(const cid_bytes& tcid, uint64_t file_size) const;
  void attach_controller(uint32_t task_id, skiffen_recv_controller* controller);
  // None off the frame thread.
  skiffen_recv_controller* get_controller(uint32_t task_id) const;
  void remove_task(uint32_t task_id);
  void stop_all_tasks();

 private:
  using file_key = std::pair<cid_bytes, uint64_t>;

  mutable std::mutex lock_;
  uint32_t last_id_ = 0;
  std::map<uint32_t, recv_init_record> records_;
  std::map<uint32_t, skiffen_recv_controller*> controllers_;
  std::map<std::string, uint32_t> by_save_path_;
  std::map<file_key, uint32_t> by_file_;
};

}  // namespace ovix::skiffen
