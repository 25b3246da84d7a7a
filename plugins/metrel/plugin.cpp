#include "plugins/metrel/plugin.h"

#include "common/com_utility/check.h"
#include "common/com_utility/setting.h"
#include "common/com_utility/timeout_handler.h"
#include "common/com_utility/vrn_data.h"

namespace ovix::metrel {
namespace {

bool IsWindowsNt() {
  OSVERSIONINFOEXA extended = {.dwOSVersionInfoSize = sizeof extended};
  if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) {
    return extended.dwPlatformId == VER_PLATFORM_WIN32_NT;
  }
  OSVERSIONINFOA plain = {.dwOSVersionInfoSize = sizeof plain};
  return GetVersionExA(&plain) && plain.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

STDMETHODIMP CDownloadLibPlugin::GetPluginInfo(void** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  return S_OK;
}

STDMETHODIMP CDownloadLibPlugin::InitPlugin(IPluginHost* host) {
  if (!host) return E_POINTER;
  if (host_) return E_UNEXPECTED;
  return com::Guard([&] {
    if (!IsWindowsNt()) return E_FAIL;
    host_ = host;
    host->Advise(static_cast<IDownloadLibEvents*>(this));

    com::Ptr<IStatStore> store;
    com::Ptr<IConfigService> config;
    host->QueryService(IID_IAsynIoFrame, frame_.put_void());
    host->QueryService(IID_IStatStore, store.put_void());
    host->QueryService(IID_IConfigService, config.put_void());
    com_utility::timer_holder::Set(frame_.get());
    com_utility::stat_data::Attach(store.get());
    com_utility::setting::Attach(config.get());
    com_utility::vrn_data::SetHost(host);

    sampler_ = com::Ptr<CMetrelControlImp>::Adopt(new CMetrelControlImp(host));
    host->RegisterService(IID_IMetrel, static_cast<IMetrel*>(sampler_.get()));
    sampler_->Attach(host);
    return S_OK;
  });
}

STDMETHODIMP CDownloadLibPlugin::UninitPlugin() {
  return com::Guard([&] {
    if (!sampler_) com_utility::ThrowCheckFailure("(0 != _pStat)", __FILE_NAME__, __LINE__);
    sampler_->Detach();
    host_->UnregisterService(IID_IMetrel);
    sampler_.reset();

    com_utility::setting::Detach();
    com_utility::stat_data::Detach();
    com_utility::timer_holder::Clear();
    com_utility::vrn_data::SetHost(nullptr);

    host_->Unadvise(static_cast<IDownloadLibEvents*>(this));
    frame_.reset();
    host_.reset();
    return S_OK;
  });
}

STDMETHODIMP CDownloadLibPlugin::OnServiceAdded(REFIID service, IUnknown* object) {
  // A statistics service that comes later is not joined: Metrel stays silent in that run.
  if (sampler_ && service == IID_IEngineStat) sampler_->OnEngineStatAdded(object);
  return 0;
}

STDMETHODIMP CDownloadLibPlugin::OnServiceRemoved(REFIID service, IUnknown*) {
  if (sampler_) sampler_->OnServiceRemoved(service);
  return 0;
}

}  // namespace ovix::metrel
