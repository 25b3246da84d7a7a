#pragma once

#include "common/com/object.h"
#include "common/interfaces/hubrin.h"
#include "hubrin/data_center.h"

namespace ovix::hubrin {

// The host's entry: connecting makes the data center and hands it to the host's manager as
// `IHubrin`; disconnecting takes it back and keeps this run's values for the next start.
class CVrnPlugin : public com::Object<IVrnPlugin> {
 public:
  CVrnPlugin();

  STDMETHODIMP OnConnection(IVrnPluginManager* manager, LONG* succeeded) override;
  STDMETHODIMP OnDisconnection() override;

 private:
  com::Ptr<CDataCenter> data_center_;
};

}  // namespace ovix::hubrin
