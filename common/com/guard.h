#pragma once

#include <windows.h>

#include <new>

#include "common/base/fault_guard.h"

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

// The same, and a structured exception inside the body (an access violation) goes to the process's
// unhandled-exception filter and answers E_FAIL, the caller living on.
template <class Body>
HRESULT GuardFaults(Body&& body) noexcept {
  return Guard([&] { return base::FaultGuard(body); });
}

}  // namespace ovix::com
