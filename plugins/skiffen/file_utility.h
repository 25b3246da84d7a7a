#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

#include "common/base/handle.h"
#include "plugins/skiffen/dc_exception.h"
#include "plugins/skiffen/p2p_cmd.h"

// Synchronous file and hash utilities of the transfer. Paths are narrow, in the ANSI code page, as
// the host passes them.
namespace ovix::skiffen {

inline constexpr uint64_t kNoFileSize = ~uint64_t{0};

enum class file_mode { create_new = 1, create_always = 2, read_existing = 3, write_existing = 0 };

// One Win32 file. Every failure throws `file_exception` with the system's error code.
class win32_file {
 public:
  void open(const std::string& path, file_mode mode);
  // Exactly `buffer.size()` bytes.
  void read(std::span<uint8_t> buffer);
  void seek(uint64_t offset);
  uint64_t size() const;
  void close() { handle_.reset(); }
  bool is_open() const { return static_cast<bool>(handle_); }

 private:
  base::UniqueHandle handle_;
};

// The content id of a file by its whole 64-bit size: the SHA-1 of a file of at most 61439 bytes, or
// of three 20480-byte samples of a larger one.
cid_bytes calc_file_tcid(const std::string& path);

cid_bytes sha1_of_buffer(std::span<const uint8_t> bytes);

// `kNoFileSize` when nothing of that name is found.
uint64_t get_file_size_by_name(const std::string& path);

}  // namespace ovix::skiffen
