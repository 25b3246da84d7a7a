#pragma once

#include <windows.h>

#include <type_traits>

namespace ovix::base {

// A structured exception (an access violation, a division by zero, an exception raised by the
// system) that escapes the body of a guarded call is handed to the process's unhandled-exception
// filter, the crash reporter's when one is set, and the call answers E_FAIL; the thread goes on.
// C++ exceptions pass through untouched, for the caller's own handlers.
//
// GCC has no __try. The guard is a frame-based handler of its own, registered the way each
// target's system walks handlers, so that handlers further in (the system's own, which catch
// faults on purpose) are asked first:
// - x86: a registration record on the thread's handler chain (fs:[0]), linked and unlinked
//   around the body. On a fault it unwinds the chain down to itself, which runs the termination
//   handlers of the skipped system frames, and jumps back with __builtin_setjmp's buffer.
// - x64: a small routine whose unwind data names the guard's handler. On a fault it unwinds to
//   that routine with RtlUnwindEx, which restores the non-volatile registers from the unwind
//   tables, and the routine returns E_FAIL.
// Destructors of the C++ frames skipped by a fault do not run, as with __except: what they held
// stays held. The guard keeps the process serving; it does not make the faulting code sound.
using GuardedCall = HRESULT (*)(void* context);
HRESULT CallGuarded(GuardedCall call, void* context);

template <class Body>
HRESULT FaultGuard(Body&& body) {
  using Stored = std::remove_reference_t<Body>;
  return CallGuarded([](void* context) -> HRESULT { return (*static_cast<Stored*>(context))(); },
                     const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace ovix::base
