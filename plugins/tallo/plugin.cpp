#include "plugins/tallo/plugin.h"

#include "common/com_utility/setting.h"
#include "common/com_utility/timeout_handler.h"
#include "common/com_utility/vrn_data.h"
#include "plugins/tallo/report_handler.h"

namespace ovix::tallo {

STDMETHODIMP CDownloadLibPlugin::GetPluginInfo(void** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  return S_OK;
}

STDMETHODIMP CDownloadLibPlugin::InitPlugin(IPluginHost* host) {
  if (!host) return E_POINTER;
  if (host_) return E_UNEXPECTED;
  return com::Guard([&] {
    host_ = host;
    // A service the host lacks leaves its wrapper empty, and the wrapper then calls nothing.
    com::Ptr<ICommandService> commands;
    com::Ptr<IStatStore> store;
    host->QueryService(IID_IAsynIoFrame, frame_.put_void());
    host->QueryService(IID_IConfigService, config_.put_void());
    host->QueryService(IID_ICommandService, commands.put_void());
    host->QueryService(IID_IStatStore, store.put_void());

    com_utility::timer_holder::Set(frame_.get());
    com_utility::setting::Attach(config_.get());
    com_utility::stat_data::Attach(store.get());
    com_utility::vrn_data::SetHost(host);
    report_handler::Open(host, commands.get());

    statistic_ = com::Ptr<CVrnStatistic>::Adopt(new CVrnStatistic());
    host->RegisterService(IID_IVrnStatistics, static_cast<IVrnStatistics*>(statistic_.get()));
    return S_OK;
  });
}

STDMETHODIMP CDownloadLibPlugin::UninitPlugin() {
  if (!host_) return E_UNEXPECTED;
  return com::Guard([&] {
    host_->UnregisterService(IID_IVrnStatistics);
    statistic_->Shutdown();
    statistic_->KillAllTimers();
    statistic_.reset();

    com_utility::timer_holder::Clear();
    com_utility::setting::Detach();
    com_utility::stat_data::Detach();
    report_handler::Close();
    com_utility::vrn_data::SetHost(nullptr);

    frame_.reset();
    config_.reset();
    host_.reset();
    return S_OK;
  });
}

}  // namespace ovix::tallo
