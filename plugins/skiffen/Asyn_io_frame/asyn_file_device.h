#pragma once

#include <string>

#include "common/com/ptr.h"
#include "common/interfaces/engine_plugin.h"

namespace ovix::skiffen {

class asyn_io_operation;

// How a file is opened: 1 creates a new one, 2 creates or truncates, 3 reads an existing one, and
// any other value reads and writes an existing one.
enum asyn_file_mode : int { kOpenExisting = 0, kCreateNew = 1, kCreateAlways = 2, kReadOnly = 3 };

// A host file device. Failures throw `file_exception` with code 0.
class asyn_file_device {
 public:
  asyn_file_device() = default;
  asyn_file_device(const asyn_file_device&) = delete;
  asyn_file_device& operator=(const asyn_file_device&) = delete;
  ~asyn_file_device();

  void open(const std::string& path, int mode);
  // At the operation's own position (`asyn_io_operation::set_position`).
  void read(asyn_io_operation* operation, ULONG length, ULONG offset);
  void write(asyn_io_operation* operation, ULONG length, ULONG offset);

 private:
  com::Ptr<IAsynFileDevice> device_;
};

}  // namespace ovix::skiffen
