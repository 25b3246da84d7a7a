#pragma once

#include <cstdint>
#include <functional>

namespace ovix::skiffen {

// The numbered messages by which the transfer methods hand their work to the frame thread.
enum task_msg_id : uint32_t {
  TM_INIT_RECV = 3,
  TM_START_RECV = 4,
  TM_PAUSE_RECV = 5,
  TM_TERMINATE_RECV = 6,
  TM_UPLOAD_CONNECT = 7,
  TM_UPLOAD_RELAY = 8,
  TM_RECV_RELAY = 9,
};

// Made at InitPlugin, on the frame thread; it lives until the module unloads.
void create_msg_sender();
// For tests, which make a host of their own for each case.
void destroy_msg_sender_for_testing();
// On the frame thread the message runs at once; from any other it is carried there.
void send_task_msg(uint32_t id, uint32_t task_id);
// Runs later on the frame thread.
void post_terminate_recv(uint32_t task_id);
// Runs the message here.
void run_task_msg(uint32_t id, uint32_t task_id, uintptr_t param);
// Runs `work` on the frame thread and returns once it has run, with what it raised: at once on the
// frame thread, through the frame's send from any other. For a caller's change to what the frame
// thread serves, which must not happen while a completion is using it.
void run_on_frame(const std::function<void()>& work);

}  // namespace ovix::skiffen
