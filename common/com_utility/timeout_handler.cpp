#include "common/com_utility/timeout_handler.h"

#include <new>

namespace ovix::com_utility {
namespace {

// Only the frame thread sets, reads and clears it.
IAsynIoFrame* held_frame = nullptr;

}  // namespace

void timer_holder::Set(IAsynIoFrame* frame) {
  if (frame) frame->AddRef();
  if (held_frame) held_frame->Release();
  held_frame = frame;
}

com::Ptr<IAsynIoFrame> timer_holder::Get() {
  return held_frame;
}

STDMETHODIMP CAsynTimerEvents::OnTimer(ULONG id) {
  return com::Guard([&] {
    if (owner_) owner_->on_timeout(id);
    return S_OK;
  });
}

timeout_handler::timeout_handler() {
  // Without memory the handler simply has no timers.
  sink_ = com::Ptr<CAsynTimerEvents>::Adopt(new (std::nothrow) CAsynTimerEvents(this));
}

timeout_handler::~timeout_handler() {
  KillAllTimers();
  if (sink_) sink_->Disconnect();
}

bool timeout_handler::SetTimer(ULONG id, ULONG milliseconds) {
  const auto frame = timer_holder::Get();
  return frame && sink_ && SUCCEEDED(frame->SetTimer(sink_.get(), id, milliseconds, 0));
}

void timeout_handler::KillTimer(ULONG id) {
  if (const auto frame = timer_holder::Get(); frame && sink_) frame->KillTimer(sink_.get(), id);
}

void timeout_handler::KillAllTimers() {
  if (const auto frame = timer_holder::Get(); frame && sink_) frame->KillAllTimers(sink_.get());
}

}  // namespace ovix::com_utility
