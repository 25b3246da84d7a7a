#pragma once

#include <memory>
#include <set>

#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"
#include "platform/plugin_host/frame_thread.h"

namespace ovix::plugin_host {

// The frame service over the frame thread: one-shot timers, messages to registered sinks, and the
// asynchronous I/O operations, file devices and TCP connections.
class AsynIoFrame : public com::Object<IAsynIoFrame> {
 public:
  // `file_write_rate` paces the file devices' writes (FileDevice).
  explicit AsynIoFrame(std::shared_ptr<FrameThread> thread, uint64_t file_write_rate = 0)
      : thread_(std::move(thread)), file_write_rate_(file_write_rate) {}

  // Forgets every message sink: on the frame thread, before the plug-ins' code goes.
  void DropSinks();

  STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP SetTimer(IAsynTimerEvents* sink, ULONG id, ULONG milliseconds, BYTE flag) override;
  STDMETHODIMP KillTimer(IAsynTimerEvents* sink, ULONG id) override;
  STDMETHODIMP KillAllTimers(IAsynTimerEvents* sink) override;
  STDMETHODIMP RegisterMessageSink(IAsynMessageEvents* sink) override;
  STDMETHODIMP UnregisterMessageSink(IAsynMessageEvents* sink) override;
  STDMETHODIMP PostMessage(IAsynMessageEvents* sink, ULONG id, ULONG_PTR param1,
                           ULONG_PTR param2) override;
  STDMETHODIMP SendMessage(IAsynMessageEvents* sink, ULONG id, ULONG_PTR param1,
                           ULONG_PTR param2) override;
  STDMETHODIMP IsFrameThread() override { return thread_->IsFrameThread() ? S_OK : S_FALSE; }
  STDMETHODIMP CreateIoOperation(IAsynIoOperationEvents* sink,
                                 IAsynIoOperation** operation) override;
  STDMETHODIMP Reserved14() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved15() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved16() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved17() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved18() override { return E_NOTIMPL; }
  STDMETHODIMP CreateTcpConnection(IAsynTcpConnection** connection) override;
  STDMETHODIMP Reserved20() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved21() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved22() override { return E_NOTIMPL; }
  STDMETHODIMP CreateFileDevice(IAsynFileDevice** device) override;

 private:
  bool Registered(IAsynMessageEvents* sink);

  const std::shared_ptr<FrameThread> thread_;
  const uint64_t file_write_rate_;
  // Touched on the frame thread only.
  std::set<IAsynMessageEvents*> sinks_;
  std::vector<com::Ptr<IAsynMessageEvents>> held_;
};

}  // namespace ovix::plugin_host
