#pragma once

#include "common/com/dual.h"
#include "common/com/object.h"
#include "common/interfaces/marlet.h"

namespace ovix::marlet {

// The download-service client. This build reaches no download service: it stays unconnected, so
// every task fails to start.
class NetDownloader : public com::Object<com::Dual<INetDownloader>> {
 public:
  STDMETHODIMP AddTask(BSTR url, BSTR path, long kind, long* task_id) override;
  STDMETHODIMP GetTask(long task_id, IUnknown** task) override;
  STDMETHODIMP PreRelease() override;
};

// The plug-in manager that the data center's plug-in connects through.
class FakePluginManager : public com::Object<com::Dual<IFakePluginManager>> {};

}  // namespace ovix::marlet
