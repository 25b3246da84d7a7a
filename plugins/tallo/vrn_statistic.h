#pragma once

#include <vector>

#include "common/com/ptr.h"
#include "common/com_utility/mutex.h"
#include "common/com_utility/timeout_handler.h"
#include "common/com_utility/unknown.h"
#include "common/interfaces/engine_plugin.h"
#include "plugins/tallo/report_handler.h"

namespace ovix::tallo {

// The statistics service that other plug-ins find under IID_IVrnStatistics. Stat objects are
// reported when their owner asks; passive providers are gathered into one report at most once per
// run and per configured period.
class CVrnStatistic
    : public com_utility::Implements<com_utility::CUnknownMultiThread, IVrnStatistics>,
      public delivery_center,
      public com_utility::timeout_handler {
 public:
  // Arms the passive-report timer.
  CVrnStatistic();
  ~CVrnStatistic() override;

  // After this, removals only edit the lists, and reports go nowhere.
  void Shutdown();

  STDMETHODIMP AddPassiveProvider(IStatObject* provider) override;
  STDMETHODIMP RemovePassiveProvider(IStatObject* provider) override;
  STDMETHODIMP AddStatObject(IStatObject* object) override;
  STDMETHODIMP RemoveStatObject(IStatObject* object) override;
  STDMETHODIMP ReportStatObject(GUID report_id, IStatObject* object) override;
  STDMETHODIMP ReportData(tagSTRING module, IUnknown* data) override;

  void Deliver(IStatObject* requester, const GUID& report_id, LONG error,
               const std::string& result) override;
  void on_timeout(ULONG id) override;

 private:
  using List = std::vector<com::Ptr<IStatObject>>;

  HRESULT Add(List& list, IStatObject* object);
  HRESULT Remove(List& list, IStatObject* object);
  void SendPassiveReport();

  com_utility::mutex lock_;
  List providers_;
  List objects_;
  bool shut_down_ = false;
};

// The report id of the passive report.
GUID PassiveReportId();

}  // namespace ovix::tallo
