#include "haulder/tasks/vrn_task.h"

#include "common/com/guard.h"
#include "haulder/service/download_manager.h"
#include "haulder/service/download_service.h"
#include "haulder/tasks/bt_task.h"
#include "haulder/tasks/byte_array.h"
#include "haulder/tasks/emule_task.h"
#include "haulder/tasks/entry_parser.h"
#include "haulder/tasks/generic_task.h"

namespace ovix::haulder {

CVrnTask::CVrnTask(uint32_t product_id, CVrnDownloadManager* manager)
    : product_id_(product_id), manager_(manager) {
  if (manager_) manager_->Register(this);
}

CVrnTask::~CVrnTask() {
  if (manager_) manager_->Unregister(this);
}

bool CVrnTask::TaskEntryFactory(const VARIANT& entry) {
  const DownloadEngineTable* engine = GetDownloadEngine();
  const TaskEntryParser parser(entry, engine);
  if (!engine) return false;
  switch (parser.entry_type) {
    case vrnTaskType_Generic:
      task_ = std::make_unique<CGenericTask>(*this, engine, &parser.url());
      break;
    case vrnTaskType_BT:
      task_ = std::make_unique<CBTTask>(*this, engine, &parser.url());
      break;
    case vrnTaskType_EMule:
      task_ = std::make_unique<CEMuleTask>(*this, engine, &parser.url());
      break;
    default:
      return false;
  }
  task_->set_product_id(product_id_);
  task_->set_entry_file_name(parser.file_name);
  return true;
}

template <class Body>
HRESULT CVrnTask::Run(Body body) {
  if (dead_ || !task_) return E_FAIL;
  return com::GuardFaults([&] { return body() ? S_OK : E_FAIL; });
}

STDMETHODIMP CVrnTask::Start() {
  return Run([&] {
    // A stop that the client asked for and that is still queued is withdrawn.
    if (stop_requested_ && manager_) {
      manager_->WithdrawStop(this);
      stop_requested_ = false;
      if (task_->engine_handle()) return true;
    }
    if (!manager_) return false;
    if (task_->Start()) return true;
    task_->Stop();
    return false;
  });
}

STDMETHODIMP CVrnTask::Stop() {
  return Run([&] {
    if (task_->IsEnded() || !task_->engine_handle() || !manager_) return true;
    stop_requested_ = true;
    return manager_->QueueStop(this);
  });
}

STDMETHODIMP CVrnTask::Pause() {
  return Run([&] { return task_->Pause(); });
}

STDMETHODIMP CVrnTask::GetValue(vrnTaskProperty key, VARIANT* value) {
  if (!value) return E_POINTER;
  return Run([&] { return task_->Get(static_cast<uint32_t>(key), *value); });
}

STDMETHODIMP CVrnTask::SetValue(vrnTaskProperty key, VARIANT value) {
  return Run([&] { return task_->Set(static_cast<uint32_t>(key), value, true); });
}

STDMETHODIMP CVrnTask::InvokeHandler(vrnTaskHandler handler, VARIANT in, VARIANT* out) {
  if (!out) return E_POINTER;
  return Run([&] { return task_->InvokeHandler(handler, in, *out); });
}

STDMETHODIMP CVrnTask::StartUpload() {
  return Run([&] { return manager_ && task_->StartUpload(); });
}

bool CVrnTask::UpdateInfo(uint32_t& bytes, uint32_t& count, bool final) {
  bytes = 0;
  count = 0;
  return task_ && !dead_ && task_->UpdateInfo(bytes, count, final);
}

void CVrnTask::AppendChangeRecord(base::ByteWriter& writer) {
  if (task_) task_->AppendChangeRecord(writer);
}

void CVrnTask::CollectFinalInfo() {
  if (task_) task_->CollectFinalInfo();
}

void CVrnTask::ClearHandle() {
  if (task_) task_->ClearHandle();
}

bool CVrnTask::OwnStop() {
  const bool stopped = !task_ || task_->Stop();
  stop_requested_ = false;
  return stopped;
}

void CVrnTask::Touch() {
  if (task_) task_->download_sampler().Touch();
}

void CVrnTask::ReportTaskNow(bool final) {
  if (!task_ || !manager_) return;
  uint32_t bytes = 0;
  uint32_t count = 0;
  if (!task_->UpdateInfo(bytes, count, final) || bytes == 0) return;
  base::ByteWriter writer;
  task_->AppendChangeRecord(writer);
  com::Variant records;
  GiveByteArray(*records.put(), writer.bytes());
  manager_->FireTasksChanges(static_cast<long>(count), records.get());
}

void CVrnTask::AddToManager() {
  if (manager_) manager_->AddTask(this);
}

bool CVrnTask::GetManagerConfig(vrnDownloadConfig key, VARIANT& out) {
  return manager_ && manager_->GetConfig(key, out);
}

void CVrnTask::ForceDestroy() {
  if (dead_) return;
  const com::Ptr<CVrnTask> hold(this);
  DisconnectObject(identity());
  dead_ = true;
  if (manager_) manager_->Unregister(this);
  manager_ = nullptr;
  GiveModuleLock();
}

void CVrnTask::DestroyWithTask() {
  if (task_) task_->DeleteEngineTask();
  ForceDestroy();
}

}  // namespace ovix::haulder
