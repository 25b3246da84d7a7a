#include "plugins/skiffen/skiffen_task_msg.h"

#include <exception>
#include <memory>

#include "common/com_utility/check.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_message_receiver.h"
#include "plugins/skiffen/skiffen_recv_controller.h"
#include "plugins/skiffen/skiffen_task_mgr.h"
#include "plugins/skiffen/skiffen_upload_controller.h"
#include "plugins/skiffen/skiffen_uploader.h"

namespace ovix::skiffen {
namespace {

class task_msg {
 public:
  virtual ~task_msg() = default;
  virtual void execute(uint32_t task_id, uintptr_t param) = 0;
};

// The receive messages act on the task's controller and do nothing for a task without one.
template <void (skiffen_recv_controller::*Step)()>
class recv_msg : public task_msg {
 public:
  void execute(uint32_t task_id, uintptr_t) override {
    if (skiffen_recv_controller* controller = skiffen_task_mgr::instance().get_controller(task_id))
      (controller->*Step)();
  }
};

class init_recv_msg : public task_msg {
 public:
  void execute(uint32_t task_id, uintptr_t) override {
    COM_UTILITY_CHECK(0 != task_id);
    auto controller = std::make_unique<skiffen_recv_controller>();
    controller->init_task(task_id);
    skiffen_task_mgr::instance().attach_controller(task_id, controller.release());
  }
};

// The upload messages act on the controller of the task's file, and do nothing without one.
template <void (skiffen_upload_controller::*Step)(uint32_t)>
class upload_msg : public task_msg {
 public:
  void execute(uint32_t task_id, uintptr_t) override {
    if (skiffen_upload_controller* controller =
            skiffen_uploader::instance().controller_for_task(task_id))
      (controller->*Step)(task_id);
  }
};

std::unique_ptr<task_msg> create_task_msg(uint32_t id) {
  switch (id) {
    case TM_INIT_RECV:
      return std::make_unique<init_recv_msg>();
    case TM_START_RECV:
      return std::make_unique<recv_msg<&skiffen_recv_controller::start_direct>>();
    case TM_PAUSE_RECV:
      return std::make_unique<recv_msg<&skiffen_recv_controller::pause_task>>();
    case TM_TERMINATE_RECV:
      return std::make_unique<recv_msg<&skiffen_recv_controller::destroy_task>>();
    case TM_RECV_RELAY:
      return std::make_unique<recv_msg<&skiffen_recv_controller::start_relay>>();
    case TM_UPLOAD_CONNECT:
      return std::make_unique<upload_msg<&skiffen_upload_controller::connect_outbound>>();
    case TM_UPLOAD_RELAY:
      return std::make_unique<upload_msg<&skiffen_upload_controller::connect_relay>>();
  }
  return nullptr;
}

class skiffen_msg_sender : public asyn_message_receiver {
 public:
  skiffen_msg_sender() : sender_(this) {}

  LONG_PTR on_message(ULONG id, ULONG_PTR task_id, ULONG_PTR param) override {
    run_task_msg(id, static_cast<uint32_t>(task_id), param);
    return 0;
  }

  asyn_message_sender& sender() { return sender_; }

 private:
  asyn_message_sender sender_;
};

skiffen_msg_sender* s_sender = nullptr;

// Carries a caller's work to the frame thread. Its one message holds a pointer to the work, which
// lives on the sending thread's stack until the send returns.
class frame_call : public asyn_message_receiver {
 public:
  frame_call() : sender_(this) {}

  LONG_PTR on_message(ULONG, ULONG_PTR work, ULONG_PTR) override {
    (*reinterpret_cast<const std::function<void()>*>(work))();
    return 0;
  }

  asyn_message_sender& sender() { return sender_; }

 private:
  asyn_message_sender sender_;
};

frame_call* s_frame_call = nullptr;

}  // namespace

void create_msg_sender() {
  if (!s_sender) s_sender = new skiffen_msg_sender();
  if (!s_frame_call) s_frame_call = new frame_call();
}

void destroy_msg_sender_for_testing() {
  delete std::exchange(s_frame_call, nullptr);
  delete std::exchange(s_sender, nullptr);
}

void send_task_msg(uint32_t id, uint32_t task_id) {
  COM_UTILITY_CHECK(0 != s_sender);
  s_sender->sender().send(id, task_id, 0);
}

void post_terminate_recv(uint32_t task_id) {
  COM_UTILITY_CHECK(0 != s_sender);
  s_sender->sender().post(TM_TERMINATE_RECV, task_id, 0);
}

void run_task_msg(uint32_t id, uint32_t task_id, uintptr_t param) {
  // Nothing that a task raises reaches the host.
  try {
    if (const auto message = create_task_msg(id)) message->execute(task_id, param);
  } catch (const std::exception&) {
  }
}

void run_on_frame(const std::function<void()>& work) {
  COM_UTILITY_CHECK(0 != s_frame_call);
  // The frame's sink lets nothing escape, so a failure comes back to the caller by hand.
  std::exception_ptr failure;
  const std::function<void()> guarded = [&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  s_frame_call->sender().send(0, reinterpret_cast<ULONG_PTR>(&guarded), 0);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ovix::skiffen
