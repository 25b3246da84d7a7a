#pragma once

#include <windows.h>

namespace ovix::skiffen {

class asyn_timer_receiver;

// The host frame's timers and its thread test. A failed host call is a logic error.
namespace asyn_io_frame {

// Replaces a timer of the same id. It fires once.
void set_timer(asyn_timer_receiver* receiver, ULONG milliseconds, ULONG id);
void kill_timer(asyn_timer_receiver* receiver, ULONG id);
void kill_all_timers(asyn_timer_receiver* receiver);
bool is_frame_thread();

}  // namespace asyn_io_frame
}  // namespace ovix::skiffen
