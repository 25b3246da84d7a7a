#pragma once

#include <set>
#include <vector>

#include "common/com/connection_point.h"
#include "common/com/object.h"
#include "common/com/ptr.h"
#include "common/interfaces/haulder.h"
#include "haulder/engine/download_engine.h"
#include "haulder/service/utilities.h"
#include "haulder/tasks/vrn_task.h"

namespace ovix::haulder {

class CVrnDownloadService;

// One client's connection: it makes the client's tasks, keeps its task list and stop queue, and
// fires the events that the heartbeat gathers. All on the main thread.
class CVrnDownloadManager
    : public com::Object<IVrnDownloadManager, com::EventSource<IVrnDownloadEvents>> {
 public:
  CVrnDownloadManager(uint32_t product_id, CVrnDownloadService* service);
  ~CVrnDownloadManager() override;

  STDMETHODIMP GetManagerID(GUID* id) override;
  STDMETHODIMP CreateTask(VARIANT entry, IVrnTask** task) override;
  STDMETHODIMP SetDownloadConfig(vrnDownloadConfig key, VARIANT value) override;
  STDMETHODIMP GetDownloadConfig(vrnDownloadConfig key, VARIANT* value) override;
  STDMETHODIMP InvokeUtility(vrnDownloadUtility function, VARIANT in, VARIANT* out,
                             long cookie) override;
  STDMETHODIMP SetTaskDeadDuration(long milliseconds) override;
  STDMETHODIMP CreateTaskFromCfg(VARIANT configuration, IVrnTask** task) override;
  STDMETHODIMP ImportTempTask(BSTR data_file, VARIANT extra, VARIANT extra2, long cookie,
                              long* error) override;

  // For the tasks.
  void AddTask(CVrnTask* task);
  bool QueueStop(CVrnTask* task);
  // A task started again leaves the stop queue.
  void WithdrawStop(CVrnTask* task);
  void Register(CVrnTask* task) { tasks_of_manager_.insert(task); }
  void Unregister(CVrnTask* task) { tasks_of_manager_.erase(task); }
  bool GetConfig(vrnDownloadConfig key, VARIANT& out);
  HRESULT FireTasksChanges(long count, const VARIANT& records);

  // For the heartbeat.
  void CollectTaskChanges();
  void BatchStop();
  HRESULT FireConfigChanges(long key, const VARIANT& value);
  // For the proxy checks and the importer.
  HRESULT FireUtilityNotify(long key, const VARIANT& result, long cookie);
  HRESULT FireReimportNotify(vrnTaskType type, long progress, long error, const VARIANT& config,
                             long cookie, long* stop);
  CManagerUtility& utility() { return utility_; }
  const std::wstring& emule_config_path() const { return emule_config_path_; }
  // Stops every task and ends the objects that clients still hold; run before the last release.
  void Shutdown();
  // Ends the manager at once, as `ForceDestroy` does a task, after `Shutdown`; for a manager that
  // leaves while references to it remain in the process.
  void ForceDestroy();
  // For a client that died: its tasks and then the manager itself end at once.
  void DestroyWithTasks();

  void set_id(const GUID& id) { id_ = id; }
  const GUID& id() const { return id_; }
  uint32_t product_id() const { return product_id_; }
  CVrnDownloadService* service() const { return service_; }
  void forget_service() { service_ = nullptr; }
  bool leaving() const { return leaving_; }
  void set_leaving() { leaving_ = true; }
  bool alive() const { return alive_ != 0; }

 private:
  template <class Body>
  HRESULT Run(Body body);
  std::vector<com::Ptr<IVrnDownloadEvents>> Sinks() const;
  // What `ForceDestroy` and `DestroyWithTasks` end with.
  void EndForGood();

  GUID id_{};
  uint32_t product_id_;
  long alive_ = 1;
  uint32_t quiet_ticks_ = 0;
  bool leaving_ = false;
  bool dead_ = false;
  bool shut_down_ = false;
  CVrnDownloadService* service_;
  std::wstring emule_config_path_;
  // Each entry holds the manager's one reference to its task.
  std::vector<com::Ptr<CVrnTask>> created_;
  std::vector<com::Ptr<CVrnTask>> task_list_;
  std::vector<com::Ptr<CVrnTask>> stop_queue_;
  // Every live task object of this manager, whoever holds it.
  std::set<CVrnTask*> tasks_of_manager_;
  DWORD dead_duration_ = 0;
  const DownloadEngineTable* engine_;
  CManagerUtility utility_{*this, engine_};
};

}  // namespace ovix::haulder
