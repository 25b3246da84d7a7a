#pragma once

#include <stdexcept>
#include <string>

namespace ovix::hubrin {

// How the frame, the encoders and the value checks report a failure. The code is a Winsock or
// system error, or 0.
class io_exception : public std::runtime_error {
 public:
  explicit io_exception(const std::string& text, int error_code = 0)
      : std::runtime_error(text), error_code_(error_code) {}

  int error_code() const { return error_code_; }

 private:
  int error_code_;
};

}  // namespace ovix::hubrin
