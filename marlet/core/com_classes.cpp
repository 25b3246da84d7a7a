#include "marlet/core/com_classes.h"

namespace ovix::marlet {

STDMETHODIMP NetDownloader::AddTask(BSTR, BSTR, long, long* task_id) {
  if (task_id) *task_id = -1;
  return S_FALSE;
}

STDMETHODIMP NetDownloader::GetTask(long, IUnknown** task) {
  if (task) *task = nullptr;
  return S_OK;
}

STDMETHODIMP NetDownloader::PreRelease() {
  return S_OK;
}

STDMETHODIMP FakePluginManager::AddObject(REFGUID id, IUnknown* object) {
  if (id != IID_IHubrin) return S_OK;
  if (!object) return E_POINTER;
  return object->QueryInterface(IID_IHubrin, hubrin_.put_void());
}

STDMETHODIMP FakePluginManager::RemoveObject(REFGUID id) {
  if (id == IID_IHubrin) hubrin_.reset();
  return S_OK;
}

STDMETHODIMP FakePluginManager::QueryObject(REFGUID id, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (id != IID_IHubrin || !hubrin_) return S_FALSE;
  return hubrin_->QueryInterface(IID_IHubrin, object);
}

}  // namespace ovix::marlet
