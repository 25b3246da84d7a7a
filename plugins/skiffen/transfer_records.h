#pragma once

#include <cstdint>
#include <string>

#include "plugins/skiffen/p2p_cmd.h"

namespace ovix::skiffen {

// What InitRecv and StartDownloadRelay tell of one receive task.
struct recv_init_record {
  uint32_t sender_port = 0;
  std::string sender_peerid;
  uint32_t sender_peer_ability = 0;
  std::string super_node_host;
  uint16_t super_node_port = 0;
  std::string relay_host;
  uint16_t relay_port = 0;
  std::string relay_remote_peer_id;
  uint32_t remote_session_key = 0;
  std::string relay_local_peer_id;
  uint32_t local_session_key = 0;
  cid_bytes tcid{};
  uint64_t file_size = 0;
  std::string save_path;
  uint32_t notify_hwnd = 0;
  std::string sender_ip;
};

// The relay of a receive or an upload task, as StartDownloadRelay and StartUploadRelay give it.
struct relay_params {
  std::string host;
  uint16_t port = 0;
  std::string remote_peer_id;
  uint32_t remote_session_key = 0;
  std::string local_peer_id;
  uint32_t local_session_key = 0;
};

}  // namespace ovix::skiffen
