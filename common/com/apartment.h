#pragma once

#include <windows.h>

#include <objbase.h>

namespace ovix::com {

// COM on the calling thread for the length of a scope.
class Apartment {
 public:
  explicit Apartment(COINIT kind = COINIT_APARTMENTTHREADED)
      : entered_(SUCCEEDED(CoInitializeEx(nullptr, kind))) {}
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  ~Apartment() {
    if (entered_) CoUninitialize();
  }

 private:
  bool entered_;
};

}  // namespace ovix::com
