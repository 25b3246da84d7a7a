#pragma once

#include "common/interfaces/seekra.h"

namespace ovix::seekra {

// ThreadManager: one worker thread for each request, and the result handed back by an APC to the
// thread that made the manager, run when that thread dispatches its hidden window's WM_NULL. A
// worker that outlives EndThread's wait keeps what it uses, and its result reaches no one once the
// manager is gone.
HRESULT ConstructThreadManager(REFIID iid, void** out) noexcept;

}  // namespace ovix::seekra
