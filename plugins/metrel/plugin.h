#pragma once

#include "common/com/ptr.h"
#include "common/com_utility/unknown.h"
#include "common/interfaces/engine_plugin.h"
#include "plugins/metrel/sampler.h"

namespace ovix::metrel {

// Metrel's plug-in object: it makes the sampler and follows the host's services as they come and
// go. The engine calls it on its frame thread.
class CDownloadLibPlugin : public com_utility::Implements<com_utility::CUnknownSingleThread,
                                                          IDownloadLibPlugin, IDownloadLibEvents> {
 public:
  STDMETHODIMP GetPluginInfo(void** info) override;
  // Fails on a system that is not Windows NT.
  STDMETHODIMP InitPlugin(IPluginHost* host) override;
  STDMETHODIMP UninitPlugin() override;
  STDMETHODIMP QueryPluginFlag() override { return S_FALSE; }

  STDMETHODIMP OnServiceAdded(REFIID service, IUnknown* object) override;
  STDMETHODIMP OnServiceRemoved(REFIID service, IUnknown* object) override;
  STDMETHODIMP OnHostEventA() override { return 0; }
  STDMETHODIMP OnHostEventB() override { return 0; }

 private:
  com::Ptr<IPluginHost> host_;
  com::Ptr<IAsynIoFrame> frame_;
  com::Ptr<CMetrelControlImp> sampler_;
};

}  // namespace ovix::metrel
