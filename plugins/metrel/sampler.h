#pragma once

#include <windows.h>

#include <vector>

#include "common/com/ptr.h"
#include "common/com_utility/timeout_handler.h"
#include "common/com_utility/unknown.h"
#include "common/com_utility/vrn_data.h"
#include "common/interfaces/engine_plugin.h"
#include "plugins/metrel/sampling_rules.h"

namespace ovix::metrel {

// The process's performance sampler, reported through the statistics service as one stat object.
// The hub's answer to each report says when it samples next, how often and how long. All its
// entries come on the frame thread.
class CMetrelControlImp
    : public com_utility::Implements<com_utility::CUnknownMultiThread, IMetrel, IStatObject>,
      public com_utility::timeout_handler {
 public:
  // Reads its settings and takes the host's counters.
  explicit CMetrelControlImp(IPluginHost* host);

  // Joins the statistics service, when it is there, and sends the first, empty report.
  void Attach(IPluginHost* host);
  void Detach();

  void OnEngineStatAdded(IUnknown* object);
  void OnServiceRemoved(REFIID service);

  STDMETHODIMP GetName(IStringSetter* name) override;
  STDMETHODIMP GetData(IUnknown** data) override;
  STDMETHODIMP OnReportResult(GUID report_id, LONG error, IDataNode* result) override;

  void on_timeout(ULONG id) override;

 private:
  struct Baseline {
    uint64_t tick = 0;
    uint64_t kernel_ms = 0;
    uint64_t user_ms = 0;
    uint64_t download = 0;
    uint64_t upload = 0;
    IO_COUNTERS io{};
  };

  IStatObject* self() { return this; }
  void RequestReport();
  void StartSampling();
  void TakeSample();
  void BuildReport();
  uint64_t Downloaded() const;
  uint64_t Uploaded() const;

  SamplingPlan plan_;
  int64_t counter_ = 0;
  int64_t retry_limit_ = 0;
  uint32_t retry_interval_ms_ = 0;
  Baseline baseline_;
  std::vector<SampleRecord> samples_;
  com_utility::vrn_data root_;
  com::Ptr<IUploadCounter> upload_counter_;
  com::Ptr<IIoMonitor> io_monitor_;
  com::Ptr<IStatObject> engine_stat_;
  com::Ptr<IVrnStatistics> statistics_;
};

// The report id of Metrel's reports.
GUID MetrelReportId();

}  // namespace ovix::metrel
