#pragma once

#include <memory>
#include <vector>

#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"
#include "platform/plugin_host/frame_thread.h"

namespace ovix::plugin_host {

// The IPluginHost that plug-ins are given: the service registry with its events, and the node
// class. Its methods come on the frame thread.
class HostObject : public com::Object<IPluginHost> {
 public:
  explicit HostObject(std::shared_ptr<FrameThread> frame) : frame_(std::move(frame)) {}

  // Forgets every registered service and advised sink, without events: at the end.
  void DropAll();

  STDMETHODIMP Advise(IDownloadLibEvents* sink) override;
  STDMETHODIMP Unadvise(IDownloadLibEvents* sink) override;
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
  // A service registered again replaces the earlier object.
  STDMETHODIMP RegisterService(REFIID service, IUnknown* object) override;
  STDMETHODIMP UnregisterService(REFIID service) override;
  STDMETHODIMP QueryService(REFIID service, void** object) override;
  STDMETHODIMP GetService(REFIID service, void** object) override;
  // Only the data node class.
  STDMETHODIMP CreateInstance(REFCLSID clsid, REFIID iid, void** object) override;

 private:
  struct Registered {
    IID service;
    com::Ptr<IUnknown> object;
  };

  com::Ptr<IUnknown> Find(REFIID service) const;
  template <class Call>
  void Tell(Call call);

  const std::shared_ptr<FrameThread> frame_;
  std::vector<Registered> services_;
  std::vector<com::Ptr<IDownloadLibEvents>> sinks_;
};

}  // namespace ovix::plugin_host
