#pragma once

#include "common/com/dual.h"
#include "common/com/object.h"
#include "common/interfaces/hubrin.h"
#include "common/interfaces/marlet.h"
#include "marlet/core/net_downloader.h"

namespace ovix::marlet {

// The plug-in manager that the data center's plug-in connects through. The one object it serves is
// the data center, under the id of `IHubrin`. The plug-in asks for other ids from its own thread;
// those answers touch no state, so no lock is needed.
class FakePluginManager : public com::Object<com::Dual<IFakePluginManager>, IVrnPluginManager> {
 public:
  STDMETHODIMP AddObject(REFGUID id, IUnknown* object) override;
  STDMETHODIMP RemoveObject(REFGUID id) override;
  // S_FALSE and null for any other id, and while no data center is held.
  STDMETHODIMP QueryObject(REFGUID id, void** object) override;

 private:
  com::Ptr<IHubrin> hubrin_;
};

}  // namespace ovix::marlet
