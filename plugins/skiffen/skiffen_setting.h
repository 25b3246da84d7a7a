#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace ovix::skiffen {

// The plug-in's settings for the process. SetConfig changes the user name from any thread.
class skiffen_setting {
 public:
  static skiffen_setting& instance();

  std::string user_name() const;
  void set_user_name(std::string name);
  uint32_t speed_check_period() const { return 8000; }
  // At or above it a direct transfer is fast enough to go on without a relay.
  uint32_t speed_threshold() const { return 512; }

 private:
  mutable std::mutex lock_;
  std::string user_name_;
};

}  // namespace ovix::skiffen
