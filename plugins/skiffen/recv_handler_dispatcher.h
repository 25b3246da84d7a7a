#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "plugins/skiffen/p2p_cmd.h"
#include "plugins/skiffen/rate_meter.h"
#include "plugins/skiffen/transfer_clock.h"

namespace ovix::skiffen {

enum recv_action : uint32_t {
  ACTION_NONE = 0,
  ACTION_REQUEST = 1,
  ACTION_GET_BCID = 2,
  ACTION_COMPLETE = 3,
  ACTION_STATUS = 7,
  ACTION_FINAL_STATUS = 8,
};

inline constexpr uint64_t kMaxReceiveSize = 0x40000000;
inline constexpr uint32_t kRequestLength = kMaxRequestData;

// What one receive task asks its sender for next: the file in consecutive requests, the hash of
// each block once it is written through, and a status every few seconds. It keeps the ranges that
// were written out of order until the gap before them closes. Called on the frame thread only;
// a broken rule of its callers is a logic error.
class recv_handler_dispatcher {
 public:
  explicit recv_handler_dispatcher(const transfer_clock& clock = system_transfer_clock());

  // -1, leaving no blocks, for a file above 1 GiB and for a second call without `force`.
  int set_file_size(uint64_t size, bool force = false);

  // After the connections were reset: requesting starts again at the finished position.
  void reset_requests();
  recv_action next_action(uint64_t& position, uint32_t& length, uint32_t& block_index);
  void set_send_status(bool flag) { send_status_ = flag; }
  bool sends_status() const { return send_status_; }
  void get_status(uint32_t& percent, uint32_t& bytes_per_second);
  uint32_t current_speed() { return meter_.bytes_per_second(); }
  // The hash computed over the written block.
  void block_verified(uint32_t block_index, const cid_bytes& hash);
  void data_written(uint64_t position, uint32_t length);
  void status_answered();
  // True when `hash` equals the recorded hash of a block that is verified.
  bool check_block_hash(const cid_bytes& hash, uint32_t block_index) const;

  uint64_t file_size() const { return file_size_; }
  uint32_t block_count() const { return static_cast<uint32_t>(blocks_.size()); }
  uint32_t verified_count() const { return verified_count_; }
  uint64_t finished_position() const { return finished_position_; }
  size_t out_of_order_count() const { return out_of_order_.size(); }

 private:
  struct block {
    uint32_t length = 0;
    cid_bytes hash{};
  };
  struct written_range {
    uint64_t position;
    uint32_t length;
  };

  bool next_block_written() const;

  const transfer_clock& clock_;
  std::vector<block> blocks_;
  bool sized_ = false;
  uint64_t file_size_ = 0;
  uint64_t block_size_ = 0;
  bool send_status_ = true;
  uint32_t last_percent_ = 0;
  rate_meter meter_;
  uint64_t finished_position_ = 0;
  uint32_t verified_count_ = 0;
  bool complete_ = false;
  std::list<written_range> out_of_order_;
  bool hash_query_ = false;
  uint64_t requested_position_ = 0;
  bool status_due_ = false;
  int64_t last_status_time_;
};

}  // namespace ovix::skiffen
