#include "hubrin/vrn_plugin.h"

#include "hubrin/log_wrapper.h"
#include "hubrin/utility.h"

namespace ovix::hubrin {

CVrnPlugin::CVrnPlugin() {
  SetPluginManager(nullptr);
}

STDMETHODIMP CVrnPlugin::OnConnection(IVrnPluginManager* manager, LONG* succeeded) {
  if (!succeeded) return E_POINTER;
  *succeeded = 0;
  if (!manager || data_center_) return E_FAIL;
  const HRESULT result = com::Guard([&] {
    com::Ptr<CDataCenter> data_center = com::Make<CDataCenter>();
    // The thread that `Init` starts may ask the manager for the task manager at once.
    SetPluginManager(manager);
    if (!data_center->Init(manager)) return E_FAIL;
    data_center_ = std::move(data_center);
    *succeeded = 1;
    manager->AddObject(IID_IHubrin, static_cast<IHubrin*>(data_center_.get()));
    return S_OK;
  });
  // Whatever went wrong, even a data center that could not be made, the host is told E_FAIL.
  if (FAILED(result)) {
    SetPluginManager(nullptr);
    return E_FAIL;
  }
  return result;
}

STDMETHODIMP CVrnPlugin::OnDisconnection() {
  return com::Guard([&] {
    Log(kLogInfo, "[INFO]CVrnPlugin::OnDisconnection");
    if (const com::Ptr<IVrnPluginManager> manager = PluginManager()) {
      manager->RemoveObject(IID_IHubrin);
    }
    if (const com::Ptr<CDataCenter> data_center = std::exchange(data_center_, nullptr)) {
      data_center->Uninit();
    }
    return S_OK;
  });
}

}  // namespace ovix::hubrin
