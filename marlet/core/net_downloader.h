#pragma once

#include <map>

#include "common/com/connection_point.h"
#include "common/com/dual.h"
#include "common/com/object.h"
#include "common/com/ptr.h"
#include "common/interfaces/haulder.h"
#include "common/interfaces/marlet.h"
#include "marlet/core/task_records.h"

namespace ovix::marlet {

// Task kinds that callers give to AddTask.
enum TaskKind : long { kCodecTask = 1, kCataloguePackage = 2, kMusicDataPackage = 3 };

// The client of the download service. It lives in the main thread's apartment: the service's
// events arrive there while that thread pumps messages, so the maps need no lock.
class NetDownloader : public com::Object<com::Dual<INetDownloader>, IVrnDownloadEvents> {
 public:
  // Starts and connects to the service. The object exists even when that fails: it then stays
  // unconnected, and every task fails to start.
  HRESULT FinalConstruct();
  // Connects to this service and advises the events; the service may be null.
  void Init(com::Ptr<IVrnDownloadService> service);

  STDMETHODIMP AddTask(BSTR url, BSTR path, long kind, long* task_id) override;
  STDMETHODIMP GetTask(long task_id, IVrnTask** task) override;
  STDMETHODIMP PreRelease() override;

  STDMETHODIMP TasksChanges(long count, VARIANT records, long* alive) override;
  STDMETHODIMP ConfigChanges(long, VARIANT) override { return S_OK; }
  STDMETHODIMP UtilityNotify(long, VARIANT, long) override { return S_OK; }
  STDMETHODIMP DeadTaskNotify(VARIANT list) override;
  STDMETHODIMP ReimportNotify(vrnTaskType type, long progress, long error, VARIANT, long,
                              long* stop) override;

 private:
  void OnCodecRecord(const TaskRecord& record);
  void OnPackageRecord(long kind);

  com::Ptr<IVrnDownloadService> service_;
  com::Ptr<IVrnDownloadManager> m_spDownloadManager;
  // Our own event interface, held for the advise until PreRelease.
  com::Ptr<IVrnDownloadEvents> m_spDownloadEvents;
  com::Connection advise_;
  std::map<long, com::Ptr<IVrnTask>> tasks_;
  std::map<long, long> kinds_;
};

// The process's client, made on first use; null when it cannot be made. A later call after a
// failed creation tries again.
INetDownloader* GetNetDownloaderInstance();
// The client if one was made, without making one.
INetDownloader* ExistingNetDownloader();

}  // namespace ovix::marlet
