#pragma once

#include "common/com/ptr.h"
#include "common/com_utility/unknown.h"
#include "common/interfaces/engine_plugin.h"
#include "plugins/tallo/vrn_statistic.h"

namespace ovix::tallo {

// Tallo's plug-in object. The engine calls it on its frame thread, InitPlugin once and
// UninitPlugin once.
class CDownloadLibPlugin
    : public com_utility::Implements<com_utility::CUnknownSingleThread, IDownloadLibPlugin> {
 public:
  STDMETHODIMP GetPluginInfo(void** info) override;
  // Wires the host's services and registers the statistics service.
  STDMETHODIMP InitPlugin(IPluginHost* host) override;
  STDMETHODIMP UninitPlugin() override;
  STDMETHODIMP QueryPluginFlag() override { return S_FALSE; }

 private:
  com::Ptr<IPluginHost> host_;
  com::Ptr<IAsynIoFrame> frame_;
  com::Ptr<IConfigService> config_;
  com::Ptr<CVrnStatistic> statistic_;
};

}  // namespace ovix::tallo
