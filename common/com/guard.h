#pragma once

#include <windows.h>

#include <new>

namespace ovix::com {

// Runs the body of a COM method, so that no exception reaches the caller.
template <class Body>
HRESULT Guard(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace ovix::com
