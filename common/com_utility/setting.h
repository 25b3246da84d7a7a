#pragma once

#include <string>
#include <string_view>

#include "common/com/ptr.h"
#include "common/interfaces/engine_plugin.h"

// The plug-ins' views of the host's settings and statistics store. Each holds its service between
// InitPlugin and UninitPlugin; without it, or when a call fails, readers answer their defaults and
// writers drop the value. All calls come on the frame thread.
namespace ovix::com_utility {

class setting {
 public:
  static void Attach(IConfigService* service);
  static void Detach() { Attach(nullptr); }

  static int get_int(std::string_view section, std::string_view key, int fallback);
  // True exactly when the service reads the value 1.
  static bool get_bool(std::string_view section, std::string_view key, bool fallback);
  // A value that the service sets empty stays empty.
  static std::string get_string(std::string_view section, std::string_view key,
                                std::string_view fallback);
};

class stat_data {
 public:
  static void Attach(IStatStore* store);
  static void Detach() { Attach(nullptr); }

  static int get_int(std::string_view section, std::string_view key, int fallback);
  static void set_int64(std::string_view section, std::string_view key, LONGLONG value);
};

}  // namespace ovix::com_utility
