#pragma once

#include <vector>

#include "common/com/object.h"
#include "common/com/ptr.h"
#include "common/interfaces/haulder.h"

namespace ovix::haulder {

class CVrnDownloadManager;

// The object behind VrnDownloadService: each client makes one and connects through it.
class CVrnDownloadService : public com::Object<IVrnDownloadService> {
 public:
  CVrnDownloadService();
  ~CVrnDownloadService() override;

  STDMETHODIMP Connect(long product_id, VARIANT verify, IVrnDownloadManager** manager) override;
  STDMETHODIMP Disconnect(IVrnDownloadManager* manager) override;

  void ForceDestroy();

 private:
  uint32_t product_id_ = 0;
};

// The process-wide lists of the service. They belong to the main thread.
struct ServiceLists {
  // In order of connection; each entry holds a reference.
  std::vector<com::Ptr<CVrnDownloadManager>> clients;
  std::vector<CVrnDownloadService*> services;
  // Set when a client was removed because it stopped answering.
  bool forced_removal = false;
};
ServiceLists& Lists();

// Ends an object for the clients in other processes at once (CoDisconnectObject); false when
// that fails.
bool DisconnectObject(IUnknown* object);

void RemoveLeavingClient(size_t index);
void RemoveDeadService(CVrnDownloadService* service);
void BroadcastConfigChange(CVrnDownloadManager* sender, long key, const VARIANT& value);

// The 1-second heartbeat: a thread timer of the main thread while a client is connected.
void StartHeartbeat();
void StopHeartbeat();

}  // namespace ovix::haulder
