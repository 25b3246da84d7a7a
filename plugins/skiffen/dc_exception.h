#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// The exceptions of expected run-time failures. Code that guards a connection or a file operation
// catches `dc_exception`, so every kind below is handled alike.
namespace ovix::skiffen {

class dc_exception : public std::runtime_error {
 public:
  explicit dc_exception(const std::string& message) : std::runtime_error(message) {}
};

// A Win32 file failure; the code is 0 when none is known.
class file_exception : public dc_exception {
 public:
  explicit file_exception(const std::string& message, uint32_t code = 0)
      : dc_exception(message + ", error code: " + std::to_string(code)), code_(code) {}
  uint32_t code() const { return code_; }

 private:
  uint32_t code_;
};

// A connection failure. The host gives no code for these, so it is always 0.
class socket_exception : public dc_exception {
 public:
  explicit socket_exception(const std::string& message)
      : dc_exception(message + ", error code: 0") {}
  uint32_t code() const { return 0; }
};

}  // namespace ovix::skiffen
