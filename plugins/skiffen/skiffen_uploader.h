#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plugins/skiffen/skiffen_p2p_cmd_handler.h"
#include "plugins/skiffen/transfer_records.h"

namespace ovix::skiffen {

class accept_controller;
class skiffen_upload_controller;

// What Connect and StartUploadRelay tell of one upload task.
struct upload_connect_record {
  std::string receiver_ip;
  uint16_t receiver_port = 0;
  std::string receiver_peerid;
  uint32_t receiver_peer_ability = 0;
  std::string super_node_host;
  uint16_t super_node_port = 0;
  relay_params relay;
  uint32_t task_id = 0;
};

using file_key = std::pair<cid_bytes, uint64_t>;

// The sending side of the process: the registered tasks with their connections, one upload
// controller for each distinct file, and the accepted connections waiting for a handshake. COM
// callers reach it on their threads, the frame thread for everything else; one lock guards it.
class skiffen_uploader {
 public:
  struct task_view {
    uint32_t task_id = 0;
    uint32_t notify_hwnd = 0;
    std::string path;
    file_key key;
  };

  static skiffen_uploader& instance();

  // E_INVALIDARG for a file that is missing or cannot be read. From any thread: the file is read
  // on the caller's, the table changes on the frame thread.
  HRESULT register_task(const std::string& path, uint32_t notify_hwnd, uint32_t task_id,
                        const std::string& user_name, cid_bytes& tcid, uint64_t& size);
  // On the frame thread only.
  HRESULT unregister_task(uint32_t task_id);
  void set_connect_record(const upload_connect_record& record);
  bool set_upload_relay(uint32_t task_id, const relay_params& relay);
  bool get_connect_record(uint32_t task_id, upload_connect_record& record) const;
  std::optional<task_view> task(uint32_t task_id) const;

  skiffen_upload_controller* controller_for_file(const file_key& key) const;
  skiffen_upload_controller* controller_for_task(uint32_t task_id) const;
  std::string path_for_file(const file_key& key) const;
  // True when a task of that file expects a receiver of that user name.
  bool expects(const file_key& key, const std::string& user_name) const;
  // Hands the connection to the first such task; false, keeping nothing, when there is none.
  bool attach_accepted(const file_key& key, const std::string& user_name,
                       std::unique_ptr<skiffen_p2p_cmd_handler>& handler);
  std::optional<task_view> task_by_connection(const skiffen_p2p_cmd_handler* handler) const;
  void set_outbound(uint32_t task_id, std::unique_ptr<skiffen_p2p_cmd_handler> handler);
  void set_relay(uint32_t task_id, std::unique_ptr<skiffen_p2p_cmd_handler> handler);
  // Closes and drops one connection of a task.
  void drop_connection(const skiffen_p2p_cmd_handler* handler);
  void close_task_direct(uint32_t task_id);

  void add_accept(accept_controller* controller);
  void remove_accept(accept_controller* controller);
  void stop_all_uploads();

 private:
  // A connection that a later one took the place of: it is still served until it ends or its
  // task goes, and a relay start closes it with the other direct ones.
  struct replaced_connection {
    bool direct = true;
    std::unique_ptr<skiffen_p2p_cmd_handler> handler;
  };
  struct upload_task_record {
    std::unique_ptr<skiffen_p2p_cmd_handler> accepted;
    std::unique_ptr<skiffen_p2p_cmd_handler> outbound;
    std::unique_ptr<skiffen_p2p_cmd_handler> relay;
    std::vector<replaced_connection> earlier;
    std::string user_name;
    uint32_t notify_hwnd = 0;
    std::string path;
    file_key key;
  };
  struct upload_file_entry {
    uint32_t reference_count = 0;
    std::unique_ptr<skiffen_upload_controller> controller;
    std::string path;
  };

  static void close_handler(std::unique_ptr<skiffen_p2p_cmd_handler>& handler);
  // Closes one of a task's connections, after its file's controller has forgotten it.
  void close_served(const upload_task_record& task,
                    std::unique_ptr<skiffen_p2p_cmd_handler>& handler);
  void drop_task_connections(upload_task_record& task);

  mutable std::recursive_mutex lock_;
  std::map<uint32_t, upload_connect_record> connect_records_;
  std::map<uint32_t, upload_task_record> tasks_;
  std::map<file_key, upload_file_entry> files_;
  std::set<accept_controller*> accepts_;
};

}  // namespace ovix::skiffen
