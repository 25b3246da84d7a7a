#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/com/connection_point.h"
#include "common/com/object.h"
#include "common/com/ptr.h"
#include "common/com/variant.h"
#include "common/interfaces/haulder.h"

namespace ovix::haulder::test {

// A URL task's record as a client reads it.
struct TaskRecord {
  uint32_t size = 0;
  uint32_t type = 0;
  uint32_t task_id = 0;
  int32_t state = 0;
  uint8_t changed = 0;
  uint64_t speed = 0;
  uint64_t file_size = 0;
  uint64_t completed = 0;
  uint64_t received = 0;
  std::wstring file_name;
};

class Sink : public com::Object<IVrnDownloadEvents> {
 public:
  STDMETHODIMP TasksChanges(long count, VARIANT records, long* alive) override;
  STDMETHODIMP ConfigChanges(long key, VARIANT value) override;
  STDMETHODIMP UtilityNotify(long key, VARIANT result, long cookie) override;
  STDMETHODIMP DeadTaskNotify(VARIANT) override { return S_OK; }
  STDMETHODIMP ReimportNotify(vrnTaskType type, long progress, long error, VARIANT config,
                              long cookie, long* stop) override;

  std::vector<TaskRecord> records;
  // Each event's array as it came, with its record count.
  std::vector<std::pair<long, std::vector<uint8_t>>> arrays;
  std::vector<DWORD> event_ticks;
  int keep_alives = 0;
  std::vector<std::pair<long, com::Variant>> config_changes;
  // Runs inside each TasksChanges with records.
  std::function<void(const std::vector<TaskRecord>&)> on_records;

  struct UtilityEvent {
    long key;
    com::Variant result;
    long cookie;
  };
  std::vector<UtilityEvent> utility_events;
  struct ReimportEvent {
    vrnTaskType type;
    long progress;
    long error;
    com::Variant config;
    long cookie;
  };
  std::vector<ReimportEvent> reimport_events;
};

// One client of the service, as Marlet is: the service object, one manager and its sink.
class Client {
 public:
  // Throws when the service cannot be reached.
  Client();

  com::Ptr<IVrnDownloadService> service;
  com::Ptr<IVrnDownloadManager> manager;
  com::Ptr<Sink> sink = com::Make<Sink>();
  com::Connection connection;

  // A URL task saving into `folder`, not started.
  com::Ptr<IVrnTask> CreateTask(const std::wstring& url, const std::wstring& folder,
                                const std::wstring& name = L"");
};

// The verification value that `Connect` takes.
com::Variant MakeVerifyValue();
// Whether the service process is still running, by its exit event.
bool ServiceRunning();
// Whether any record the sink got was in `state`.
bool HasState(const Sink& sink, int32_t state);
// The server time-out that the service's configuration holds, as `client` reads it.
std::optional<int64_t> ServerTimeOut(Client& client);
// Stores a server time-out through a client of its own, and waits for the service to end after
// it; false when either fails.
bool StoreServerTimeOut(int32_t seconds);

}  // namespace ovix::haulder::test
