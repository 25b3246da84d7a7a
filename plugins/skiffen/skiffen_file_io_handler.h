#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "plugins/skiffen/Asyn_io_frame/asyn_file_device.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_io_handler.h"
#include "plugins/skiffen/transfer_events.h"

namespace ovix::skiffen {

inline constexpr uint32_t kHashOfBlockHashes = 0xFFFFFFFF;
inline constexpr int kFileOpenFailed = 6;

// One transfer's file: ranges read and written and blocks hashed through the host's file device,
// one operation at a time, each reported to the owner on the frame thread.
class skiffen_file_io_handler : public asyn_io_handler {
 public:
  explicit skiffen_file_io_handler(transfer_events* owner) : owner_(owner) {}
  ~skiffen_file_io_handler() override;

  // 0, or 6 when the file cannot be opened or has no size. A size of 0 takes the file's own.
  int open_file(const std::string& path, int mode, uint64_t size);
  uint32_t set_geometry(uint64_t size);
  // Each throws `file_exception` when the device refuses to start.
  void read_at(uint64_t position, uint32_t length);
  void write_at(uint64_t position, std::span<const uint8_t> data);
  // 0 when a read started or the answer came already; 1 for a block out of range, also answered.
  int hash_block(uint32_t index);
  cid_bytes hash_of_block_hashes() const;
  void close_file();
  void close() override { close_file(); }

  uint64_t file_size() const { return file_size_; }
  uint32_t block_size() const { return block_size_; }
  uint32_t block_count() const { return block_count_; }

  void operation_complete(asyn_io_operation* operation) override;

 private:
  enum kind : ULONG { kRead = 0, kWrite = 1, kHashRead = 2 };

  // The operation for the next transfer, with room for `size` bytes.
  asyn_io_operation* operation_for(kind kind, uint32_t size);
  void release_current();

  transfer_events* const owner_;
  std::string path_;
  std::unique_ptr<asyn_file_device> device_;
  asyn_io_operation* operation_ = nullptr;
  uint64_t file_size_ = 0;
  uint32_t block_size_ = 0;
  uint32_t block_count_ = 0;
  uint32_t hash_index_ = 0;
  std::map<uint32_t, cid_bytes> hashes_;
};

}  // namespace ovix::skiffen
