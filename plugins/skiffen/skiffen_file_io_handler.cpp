/*
 * Opens a transfer's file on the host's device and runs range reads, range writes and block hashes
 * on it. Each start tags the operation with its kind, and operation_complete goes by that tag to
 * choose the owner's callback. Block hashes are kept by index, which spares a second read of the
 * block and supplies the hash over all of them. open_file has to succeed before a read or write,
 * and close_file has to run before the next open_file.
 */
#include "plugins/skiffen/skiffen_file_io_handler.h"

#include <algorithm>

#include "common/com_utility/check.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_io_operation.h"
#include "plugins/skiffen/block_size.h"
#include "plugins/skiffen/file_utility.h"

namespace ovix::skiffen {

skiffen_file_io_handler::~skiffen_file_io_handler() {
  close_file();
  path_.clear();
  hashes_.clear();
}

int skiffen_file_io_handler::open_file(const std::string& path, int mode, uint64_t size) {
  COM_UTILITY_CHECK(0 == device_);
  path_ = path;
  try {
    auto device = std::make_unique<asyn_file_device>();
    device->open(path, mode);
    // Stored only once the open has succeeded, so a failed open leaves device_ null.
    device_ = std::move(device);
  } catch (const file_exception&) {
    return kFileOpenFailed;
  }
  const uint64_t on_disk = get_file_size_by_name(path);
  // A file made for a receive may still be empty, so the caller's size must then supply the block
  // geometry. With neither size there is nothing to divide into blocks.
  if ((on_disk != kNoFileSize && on_disk != 0) || size != 0) {
    set_geometry(size);
    return 0;
  }
  device_.reset();
  return kFileOpenFailed;
}

uint32_t skiffen_file_io_handler::set_geometry(uint64_t size) {
  if (size == 0) size = get_file_size_by_name(path_);
  COM_UTILITY_CHECK(size != 0 && size != kNoFileSize);
  file_size_ = size;
  block_size_ = static_cast<uint32_t>(calc_block_size(size));
  block_count_ = static_cast<uint32_t>(calc_block_count(size));
  return block_count_;
}

void skiffen_file_io_handler::release_current() {
  if (operation_) release_operation(std::exchange(operation_, nullptr));
}

asyn_io_operation* skiffen_file_io_handler::operation_for(kind kind, uint32_t size) {
  if (operation_ && !operation_->pending()) {
    // The finished operation carries the next transfer: a file is moved in thousands of pieces,
    // and each new one would cost a sink, a host operation and a buffer.
    operation_->grow_buffer(size);
  } else {
    // Starting a transfer while one is pending lets the pending one go, so a caller that needs its
    // result must wait for the report first.
    release_current();
    operation_ = new asyn_io_operation(this, size);
  }
  operation_->set_tag(kind);
  return operation_;
}

void skiffen_file_io_handler::read_at(uint64_t position, uint32_t length) {
  if (!device_) throw file_exception("read error");
  asyn_io_operation* const operation = operation_for(kRead, std::max<uint32_t>(length, 1));
  operation->set_position(position);
  device_->read(operation, length, 0);
}

void skiffen_file_io_handler::write_at(uint64_t position, std::span<const uint8_t> data) {
  if (!device_) throw file_exception("write error");
  asyn_io_operation* const operation =
      operation_for(kWrite, static_cast<uint32_t>(std::max<size_t>(data.size(), 1)));
  // The bytes are copied into the operation's buffer, so the caller's span need not outlive this
  // call.
  std::copy_n(data.data(), data.size(), operation->buffer().data());
  operation->set_position(position);
  device_->write(operation, static_cast<ULONG>(data.size()), 0);
}

// Except for a started read, the answer reaches the owner before this returns, so the owner must
// be ready for its callback inside the call.
int skiffen_file_io_handler::hash_block(uint32_t index) {
  hash_index_ = index;
  if (const auto cached = hashes_.find(index); cached != hashes_.end()) {
    owner_->tcid_cacul_complete(0, cached->second, index);
    return 0;
  }
  // This has to precede the range test, which would refuse the index as too high.
  if (index == kHashOfBlockHashes) {
    owner_->tcid_cacul_complete(0, hash_of_block_hashes(), index);
    return 0;
  }
  if (index >= block_count_ || !device_) {
    owner_->tcid_cacul_complete(1, cid_bytes{}, index);
    return 1;
  }
  asyn_io_operation* const operation = operation_for(kHashRead, block_size_);
  // The product is widened to 64 bits: block 5000 of 1 MiB blocks would start at 5242880000,
  // beyond 32 bits.
  operation->set_position(uint64_t{index} * block_size_);
  device_->read(operation, block_size_, 0);
  return 0;
}

cid_bytes skiffen_file_io_handler::hash_of_block_hashes() const {
  std::vector<uint8_t> all;
  // The map iterates by ascending index, which gives block order. Only blocks hashed so far take
  // part, so the result covers the file only after each block was hashed.
  for (const auto& [index, hash] : hashes_) all.insert(all.end(), hash.begin(), hash.end());
  return sha1_of_buffer(all);
}

void skiffen_file_io_handler::close_file() {
  release_current();
  device_.reset();
}

void skiffen_file_io_handler::operation_complete(asyn_io_operation* operation) {
  COM_UTILITY_CHECK(operation == operation_);
  ULONG moved = 0;
  ULONG error = 0;
  const bool ok = operation->result(moved, &error);
  const int result = static_cast<int>(error);
  const uint64_t position = operation->position();
  switch (operation->tag()) {
    case kRead:
      return owner_->read_file_complete(result, position, operation->buffer().first(moved));
    case kWrite:
      return owner_->write_file_complete(result, position, moved);
    case kHashRead: {
      // A failed read stores nothing, so asking for the block again reads it again.
      if (!ok) return owner_->tcid_cacul_complete(result, cid_bytes{}, hash_index_);
      const cid_bytes hash = sha1_of_buffer(operation->buffer().first(moved));
      // Stored before the callback, so a hash over all blocks asked for from there includes this
      // one.
      hashes_[hash_index_] = hash;
      return owner_->tcid_cacul_complete(0, hash, hash_index_);
    }
    default:
      COM_UTILITY_CHECK(false);
  }
}

}  // namespace ovix::skiffen
