#include "plugins/skiffen/Asyn_io_frame/asyn_io_frame.h"

#include "common/com_utility/check.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_message_receiver.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_timer_receiver.h"
#include "plugins/skiffen/comwrapper/com_instance_factory.h"

namespace ovix::skiffen {
namespace {

IAsynIoFrame* frame() {
  return ComInstanceFactory::instance().frame();
}

}  // namespace

void asyn_io_frame::set_timer(asyn_timer_receiver* receiver, ULONG milliseconds, ULONG id) {
  frame()->KillTimer(receiver->timer_sink(), id);
  const HRESULT lr1 = frame()->SetTimer(receiver->timer_sink(), id, milliseconds, 0);
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
}

void asyn_io_frame::kill_timer(asyn_timer_receiver* receiver, ULONG id) {
  frame()->KillTimer(receiver->timer_sink(), id);
}

void asyn_io_frame::kill_all_timers(asyn_timer_receiver* receiver) {
  frame()->KillAllTimers(receiver->timer_sink());
}

bool asyn_io_frame::is_frame_thread() {
  const HRESULT lr1 = frame()->IsFrameThread();
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
  return lr1 == S_OK;
}

asyn_timer_receiver::asyn_timer_receiver()
    : timer_sink_(ComInstanceFactory::instance().timer_sink(this)) {}

asyn_timer_receiver::~asyn_timer_receiver() {
  timer_sink_->disconnect();
  try {
    asyn_io_frame::kill_all_timers(this);
  } catch (const std::exception&) {
  }
}

asyn_message_receiver::asyn_message_receiver()
    : message_sink_(ComInstanceFactory::instance().message_sink(this)) {}

asyn_message_receiver::~asyn_message_receiver() {
  message_sink_->disconnect();
}

asyn_message_sender::asyn_message_sender(asyn_message_receiver* owner) : m_events_ptr(owner) {
  COM_UTILITY_CHECK(0 != m_events_ptr);
  const HRESULT lr1 = frame()->RegisterMessageSink(m_events_ptr->message_sink());
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
}

asyn_message_sender::~asyn_message_sender() {
  try {
    frame()->UnregisterMessageSink(m_events_ptr->message_sink());
  } catch (const std::exception&) {
  }
}

LONG_PTR asyn_message_sender::send(ULONG id, ULONG_PTR param1, ULONG_PTR param2) {
  if (asyn_io_frame::is_frame_thread()) return m_events_ptr->on_message(id, param1, param2);
  const HRESULT lr1 = frame()->SendMessage(m_events_ptr->message_sink(), id, param1, param2);
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
  return 0;
}

void asyn_message_sender::post(ULONG id, ULONG_PTR param1, ULONG_PTR param2) {
  const HRESULT lr1 = frame()->PostMessage(m_events_ptr->message_sink(), id, param1, param2);
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
}

}  // namespace ovix::skiffen
