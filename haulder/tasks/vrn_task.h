#pragma once

#include <memory>

#include "common/com/object.h"
#include "common/interfaces/haulder.h"
#include "haulder/tasks/download_task.h"

namespace ovix::haulder {

class CVrnDownloadManager;

// A client's handle on one download. It turns the client's calls into calls of its task and lets
// the manager collect the task's records. All on the main thread.
class CVrnTask : public com::Object<IVrnTask>, public TaskOwner {
 public:
  CVrnTask(uint32_t product_id, CVrnDownloadManager* manager);
  ~CVrnTask() override;

  // Makes the task that the entry asks for; an entry that no class takes leaves none.
  bool TaskEntryFactory(const VARIANT& entry);

  STDMETHODIMP Start() override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP GetValue(vrnTaskProperty key, VARIANT* value) override;
  STDMETHODIMP SetValue(vrnTaskProperty key, VARIANT value) override;
  STDMETHODIMP InvokeHandler(vrnTaskHandler handler, VARIANT in, VARIANT* out) override;
  STDMETHODIMP StartUpload() override;

  // For the manager.
  bool IsEnded() const { return task_ && task_->IsEnded(); }
  bool UpdateInfo(uint32_t& bytes, uint32_t& count, bool final);
  void AppendChangeRecord(base::ByteWriter& writer);
  void CollectFinalInfo();
  void ClearHandle();
  bool OwnStop();
  dunmere::Handle engine_handle() const { return task_ ? task_->engine_handle() : 0; }
  uint32_t task_id() const { return task_ ? task_->task_id() : 0; }
  bool IsDead(DWORD milliseconds) { return task_ && task_->IsDead(milliseconds); }
  void Touch();
  void clear_stop_request() { stop_requested_ = false; }
  CVrnDownloadManager* manager() const { return manager_; }
  // Its manager is gone: it keeps answering queries but starts nothing.
  void Detach() { manager_ = nullptr; }

  // Ends the object for its clients at once: other processes' references are dropped, every call
  // fails from now on, the server may end whatever references remain, and the last reference
  // inside the process frees it.
  void ForceDestroy();
  // The same after the engine task is stopped and deleted, for a client that died.
  void DestroyWithTask();

  // TaskOwner
  void ReportTaskNow(bool final) override;
  void AddToManager() override;
  bool stop_requested() const override { return stop_requested_; }
  bool GetManagerConfig(vrnDownloadConfig key, VARIANT& out) override;

 private:
  // Runs a method's work on a live object with a task.
  template <class Body>
  HRESULT Run(Body body);

  uint32_t product_id_;
  bool stop_requested_ = false;
  bool dead_ = false;
  CVrnDownloadManager* manager_;
  std::unique_ptr<CDownloadTask> task_;
};

}  // namespace ovix::haulder
