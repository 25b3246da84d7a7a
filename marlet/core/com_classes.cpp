#include "marlet/core/com_classes.h"

namespace ovix::marlet {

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
