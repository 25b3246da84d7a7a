#include "platform/plugin_host/host_object.h"

#include <algorithm>

#include "platform/plugin_host/data_node.h"

namespace ovix::plugin_host {

void HostObject::DropAll() {
  auto services = std::move(services_);
  auto sinks = std::move(sinks_);
}

STDMETHODIMP HostObject::Advise(IDownloadLibEvents* sink) {
  if (!sink) return E_POINTER;
  if (!frame_->IsFrameThread()) return RPC_E_WRONG_THREAD;
  return com::Guard([&] {
    if (std::ranges::find(sinks_, com::Ptr<IDownloadLibEvents>(sink)) != sinks_.end()) {
      return S_FALSE;
    }
    sinks_.emplace_back(sink);
    return S_OK;
  });
}

STDMETHODIMP HostObject::Unadvise(IDownloadLibEvents* sink) {
  if (!frame_->IsFrameThread()) return RPC_E_WRONG_THREAD;
  const auto found = std::ranges::find(sinks_, com::Ptr<IDownloadLibEvents>(sink));
  if (found == sinks_.end()) return S_FALSE;
  const com::Ptr<IDownloadLibEvents> released = std::move(*found);
  sinks_.erase(found);
  return S_OK;
}

// Every sink advised at this moment hears it, each held while it runs, even if it unadvises.
template <class Call>
void HostObject::Tell(Call call) {
  const auto sinks = sinks_;
  for (const auto& sink : sinks) call(sink.get());
}

STDMETHODIMP HostObject::RegisterService(REFIID service, IUnknown* object) {
  if (!object) return E_POINTER;
  if (!frame_->IsFrameThread()) return RPC_E_WRONG_THREAD;
  return com::Guard([&] {
    const IID id = service;
    const com::Ptr<IUnknown> held(object);
    com::Ptr<IUnknown> replaced;
    const auto found = std::ranges::find_if(
        services_, [&](const Registered& entry) { return entry.service == id; });
    if (found != services_.end()) {
      replaced = std::exchange(found->object, held);
    } else {
      services_.push_back({id, held});
    }
    if (replaced)
      Tell([&](IDownloadLibEvents* sink) { sink->OnServiceRemoved(id, replaced.get()); });
    Tell([&](IDownloadLibEvents* sink) { sink->OnServiceAdded(id, held.get()); });
    return S_OK;
  });
}

STDMETHODIMP HostObject::UnregisterService(REFIID service) {
  if (!frame_->IsFrameThread()) return RPC_E_WRONG_THREAD;
  return com::Guard([&] {
    const IID id = service;
    const auto found = std::ranges::find_if(
        services_, [&](const Registered& entry) { return entry.service == id; });
    if (found == services_.end()) return S_FALSE;
    const com::Ptr<IUnknown> removed = std::move(found->object);
    services_.erase(found);
    Tell([&](IDownloadLibEvents* sink) { sink->OnServiceRemoved(id, removed.get()); });
    return S_OK;
  });
}

com::Ptr<IUnknown> HostObject::Find(REFIID service) const {
  for (const auto& entry : services_) {
    if (entry.service == service) return entry.object;
  }
  return nullptr;
}

STDMETHODIMP HostObject::QueryService(REFIID service, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const auto found = Find(service);
  if (!found) return E_NOINTERFACE;
  return found->QueryInterface(service, object);
}

STDMETHODIMP HostObject::GetService(REFIID service, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto found = Find(service);
  if (!found) return E_NOINTERFACE;
  *object = found.Detach();
  return S_OK;
}

STDMETHODIMP HostObject::CreateInstance(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_DataNode) return CLASS_E_CLASSNOTAVAILABLE;
  return com::Guard([&] { return com::Make<DataNode>()->QueryInterface(iid, object); });
}

}  // namespace ovix::plugin_host
