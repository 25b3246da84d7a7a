/*
 * Picks the next step of one receive from three counters: the position requested, the position
 * written without a gap, and the number of verified blocks. next_action hands out requests and
 * hash queries, while data_written and block_verified move the counters on and so open the next
 * hash query. Once the last block is verified it asks for a final status, and status_answered then
 * turns the answer to complete.
 */
#include "plugins/skiffen/recv_handler_dispatcher.h"

#include <algorithm>

#include "common/com_utility/check.h"
#include "plugins/skiffen/block_size.h"

namespace ovix::skiffen {
namespace {

constexpr uint32_t kRateBuckets = 50;
constexpr uint32_t kRateInterval = 100;
constexpr int64_t kStatusPeriodSeconds = 5;

}  // namespace

recv_handler_dispatcher::recv_handler_dispatcher(const transfer_clock& clock)
    : clock_(clock),
      meter_(kRateBuckets, kRateInterval, clock),
      last_status_time_(clock.seconds()) {}

int recv_handler_dispatcher::set_file_size(uint64_t size, bool force) {
  if (size >> 32 != 0 || size > kMaxReceiveSize || (sized_ && !force)) return -1;
  sized_ = true;
  file_size_ = size;
  block_size_ = calc_block_size(size);
  blocks_.assign(calc_block_count(size), block{static_cast<uint32_t>(block_size_)});
  // The last block takes the remainder: if blocks were 300 bytes, a file of 1000 would end in one
  // of 100.
  if (!blocks_.empty() && size % block_size_ != 0)
    blocks_.back().length = static_cast<uint32_t>(size % block_size_);
  return 0;
}

// Ranges beyond the gap are forgotten and requested again; if they stayed listed, their second
// arrival would fail the overlap check in data_written.
void recv_handler_dispatcher::reset_requests() {
  requested_position_ = finished_position_;
  hash_query_ = false;
  out_of_order_.clear();
}

// With 2 blocks verified, the third counts as written from 3 * block_size_ on. The end of the file
// is tested apart because a short last block never reaches a full multiple.
bool recv_handler_dispatcher::next_block_written() const {
  return finished_position_ / block_size_ > verified_count_ || finished_position_ == file_size_;
}

recv_action recv_handler_dispatcher::next_action(uint64_t& position, uint32_t& length,
                                                 uint32_t& block_index) {
  if (complete_) return ACTION_COMPLETE;
  if (status_due_ && send_status_) {
    status_due_ = false;
    last_status_time_ = clock_.seconds();
    return ACTION_STATUS;
  }
  if (verified_count_ == blocks_.size()) return ACTION_FINAL_STATUS;
  // One hash query is open at a time, but data requests go on while it waits for block_verified.
  if (!hash_query_ && next_block_written()) {
    hash_query_ = true;
    block_index = verified_count_;
    return ACTION_GET_BCID;
  }
  COM_UTILITY_CHECK(requested_position_ <= file_size_);
  if (requested_position_ == file_size_) return ACTION_NONE;
  position = requested_position_;
  length = static_cast<uint32_t>(std::min<uint64_t>(kRequestLength, file_size_ - position));
  requested_position_ += length;
  return ACTION_REQUEST;
}

void recv_handler_dispatcher::get_status(uint32_t& percent, uint32_t& bytes_per_second) {
  COM_UTILITY_CHECK(send_status_);
  percent = last_percent_;
  bytes_per_second = current_speed();
}

void recv_handler_dispatcher::block_verified(uint32_t block_index, const cid_bytes& hash) {
  COM_UTILITY_CHECK(block_index == verified_count_ && block_index < blocks_.size());
  blocks_[block_index].hash = hash;
  verified_count_ = block_index + 1;
  hash_query_ = false;
}

void recv_handler_dispatcher::data_written(uint64_t position, uint32_t length) {
  meter_.add(length);
  COM_UTILITY_CHECK(file_size_ != 0);
  // The percent lags by one range: a status sent now tells what was through before this one.
  last_percent_ = static_cast<uint32_t>(finished_position_ * 100 / file_size_);
  // A difference of 5 is not yet due, 6 is. The flag then stays set until next_action hands the
  // status out.
  if (clock_.seconds() - last_status_time_ > kStatusPeriodSeconds) status_due_ = true;
  COM_UTILITY_CHECK(position >= finished_position_);

  if (position == finished_position_) {
    finished_position_ += length;
    // For example, with 100-149 and 200-249 waiting, writing 0-99 moves the finished position to
    // 150 and leaves the second range listed.
    while (!out_of_order_.empty() && out_of_order_.front().position == finished_position_) {
      finished_position_ += out_of_order_.front().length;
      out_of_order_.pop_front();
    }
    COM_UTILITY_CHECK(out_of_order_.empty() || out_of_order_.front().position > finished_position_);
    return;
  }

  // Inserting before the first later range keeps the list sorted, so closing a gap needs to look
  // only at the front.
  const auto next = std::ranges::find_if(
      out_of_order_, [&](const written_range& range) { return range.position >= position; });
  COM_UTILITY_CHECK(next == out_of_order_.end() ||
                    (next->position != position && position + length <= next->position));
  out_of_order_.insert(next, {position, length});
}

void recv_handler_dispatcher::status_answered() {
  if (verified_count_ == blocks_.size()) complete_ = true;
}

bool recv_handler_dispatcher::check_block_hash(const cid_bytes& hash, uint32_t block_index) const {
  if (block_index >= verified_count_) return false;
  return blocks_[block_index].hash == hash;
}

}  // namespace ovix::skiffen
