/*
 * Passes timers and messages to the frame thread and creates I/O objects for plug-ins. A message
 * sink is known by its address in sinks_ and kept alive by its reference in held_; both belong to
 * the frame thread and so need no lock. Posted and sent messages check the registration on that
 * thread, just before the sink is called.
 */
#include "platform/plugin_host/asyn_io_frame.h"

#include <algorithm>

#include "platform/plugin_host/file_device.h"
#include "platform/plugin_host/io_operation.h"
#include "platform/plugin_host/tcp_connection.h"

namespace ovix::plugin_host {

void AsynIoFrame::DropSinks() {
  sinks_.clear();
  // The references go when this local does, after both members are emptied, so a sink that calls
  // back while it is released finds no registration.
  auto held = std::move(held_);
}

STDMETHODIMP AsynIoFrame::SetTimer(IAsynTimerEvents* sink, ULONG id, ULONG milliseconds, BYTE) {
  if (!sink) return E_POINTER;
  return com::Guard([&] {
    thread_->SetTimer(sink, id, std::chrono::milliseconds(milliseconds));
    return S_OK;
  });
}

STDMETHODIMP AsynIoFrame::KillTimer(IAsynTimerEvents* sink, ULONG id) {
  thread_->KillTimer(sink, id);
  return S_OK;
}

STDMETHODIMP AsynIoFrame::KillAllTimers(IAsynTimerEvents* sink) {
  thread_->KillAllTimers(sink);
  return S_OK;
}

STDMETHODIMP AsynIoFrame::RegisterMessageSink(IAsynMessageEvents* sink) {
  if (!sink) return E_POINTER;
  if (!thread_->IsFrameThread()) return RPC_E_WRONG_THREAD;
  return com::Guard([&] {
    // A repeated registration adds no reference, so a single unregistration ends it.
    if (!sinks_.insert(sink).second) return S_FALSE;
    held_.emplace_back(sink);
    return S_OK;
  });
}

STDMETHODIMP AsynIoFrame::UnregisterMessageSink(IAsynMessageEvents* sink) {
  if (!thread_->IsFrameThread()) return RPC_E_WRONG_THREAD;
  if (!sinks_.erase(sink)) return S_FALSE;
  const auto found = std::find(held_.begin(), held_.end(), com::Ptr<IAsynMessageEvents>(sink));
  // Moved out before the erase, so the sink is released at the return, when held_ is whole again.
  const com::Ptr<IAsynMessageEvents> released = std::move(*found);
  held_.erase(found);
  return S_OK;
}

bool AsynIoFrame::Registered(IAsynMessageEvents* sink) {
  // Compares addresses without touching the sink, so one that is already destroyed can be looked
  // up.
  return sinks_.contains(sink);
}

STDMETHODIMP AsynIoFrame::PostMessage(IAsynMessageEvents* sink, ULONG id, ULONG_PTR param1,
                                      ULONG_PTR param2) {
  if (!sink) return E_POINTER;
  return com::Guard([&] {
    // The sink is looked up again when the message runs: one unregistered meanwhile hears nothing.
    const com::Ptr<AsynIoFrame> self(this);
    // The closure keeps the frame alive but holds the sink as a bare address. What the parameters
    // point to must last until the message runs.
    const bool posted = thread_->Post([self, sink, id, param1, param2] {
      if (!self->Registered(sink)) return;
      // Keeps the sink alive if it unregisters itself inside OnMessage.
      const com::Ptr<IAsynMessageEvents> held(sink);
      held->OnMessage(id, param1, param2);
    });
    return posted ? S_OK : E_ABORT;
  });
}

STDMETHODIMP AsynIoFrame::SendMessage(IAsynMessageEvents* sink, ULONG id, ULONG_PTR param1,
                                      ULONG_PTR param2) {
  if (!sink) return E_POINTER;
  return com::Guard([&] {
    // Remains the answer when the thread does not run the closure. The closure writes to this
    // local, so Run must not return while it is still running.
    HRESULT result = E_ABORT;
    thread_->Run([&] {
      if (!Registered(sink)) {
        result = E_INVALIDARG;
        return;
      }
      const com::Ptr<IAsynMessageEvents> held(sink);
      result = held->OnMessage(id, param1, param2);
    });
    return result;
  });
}

STDMETHODIMP AsynIoFrame::CreateIoOperation(IAsynIoOperationEvents* sink,
                                            IAsynIoOperation** operation) {
  if (!operation) return E_POINTER;
  *operation = nullptr;
  if (!sink) return E_INVALIDARG;
  const com::Ptr<IAsynIoOperationEvents> events(sink);
  return com::Guard([&] {
    *operation = static_cast<IAsynIoOperation*>(com::Make<IoOperation>(thread_, events).Detach());
    return S_OK;
  });
}

// Detach hands the reference to the caller, who must release it; the frame keeps none.
STDMETHODIMP AsynIoFrame::CreateTcpConnection(IAsynTcpConnection** connection) {
  if (!connection) return E_POINTER;
  return com::Guard([&] {
    *connection = static_cast<IAsynTcpConnection*>(com::Make<TcpConnection>().Detach());
    return S_OK;
  });
}

STDMETHODIMP AsynIoFrame::CreateFileDevice(IAsynFileDevice** device) {
  if (!device) return E_POINTER;
  return com::Guard([&] {
    *device = static_cast<IAsynFileDevice*>(com::Make<FileDevice>(file_write_rate_).Detach());
    return S_OK;
  });
}

}  // namespace ovix::plugin_host
