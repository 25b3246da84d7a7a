#include "haulder/service/download_manager.h"

#include <algorithm>

#include "common/base/bytes.h"
#include "common/com/bstr.h"
#include "common/com/guard.h"
#include "common/com/variant.h"
#include "haulder/config/global_handler.h"
#include "haulder/engine/proxy_check.h"
#include "haulder/service/download_service.h"
#include "haulder/tasks/byte_array.h"
#include "haulder/tasks/importer.h"
#include "haulder/tasks/task_values.h"

namespace ovix::haulder {
namespace {

constexpr uint32_t kKeepAliveTicks = 10;
constexpr uint32_t kSilentClientTicks = 30;
constexpr size_t kTaskConfigField = 2048;

template <class T>
bool Contains(const std::vector<com::Ptr<T>>& list, T* item) {
  return std::ranges::any_of(list, [&](const com::Ptr<T>& entry) { return entry.get() == item; });
}

template <class T>
bool Remove(std::vector<com::Ptr<T>>& list, T* item) {
  const auto found =
      std::ranges::find_if(list, [&](const com::Ptr<T>& entry) { return entry.get() == item; });
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

// The records of tasks, serialised at once so that a client that starts or stops tasks inside an
// event changes nothing of what it is told.
struct ChangeBatch {
  long count = 0;
  base::ByteWriter records;

  void Add(CVrnTask& task, bool final) {
    uint32_t bytes = 0;
    uint32_t tasks = 0;
    if (!task.UpdateInfo(bytes, tasks, final) || bytes == 0) return;
    const size_t before = records.size();
    task.AppendChangeRecord(records);
    // Only what was written counts, whatever the task announced.
    if (records.size() > before) count += static_cast<long>(tasks);
  }
};

}  // namespace

CVrnDownloadManager::CVrnDownloadManager(uint32_t product_id, CVrnDownloadService* service)
    : product_id_(product_id), service_(service), engine_(GetDownloadEngine()) {}

CVrnDownloadManager::~CVrnDownloadManager() {
  Shutdown();
  DetachProxyVerify(this);
  TempTaskImporter::Instance().Detach(this);
}

template <class Body>
HRESULT CVrnDownloadManager::Run(Body body) {
  if (dead_) return E_FAIL;
  return com::GuardFaults([&] { return body() ? S_OK : E_FAIL; });
}

std::vector<com::Ptr<IVrnDownloadEvents>> CVrnDownloadManager::Sinks() const {
  return dead_ ? std::vector<com::Ptr<IVrnDownloadEvents>>() : sinks();
}

STDMETHODIMP CVrnDownloadManager::GetManagerID(GUID* id) {
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

STDMETHODIMP CVrnDownloadManager::CreateTask(VARIANT entry, IVrnTask** task) {
  if (!task) return E_POINTER;
  *task = nullptr;
  return com::GuardFaults([&] {
    if (dead_) return E_FAIL;
    const auto object = com::Make<CVrnTask>(product_id_, this);
    created_.push_back(object);
    object->TaskEntryFactory(entry);
    return object->QueryInterface(IID_IVrnTask, reinterpret_cast<void**>(task));
  });
}

STDMETHODIMP CVrnDownloadManager::SetDownloadConfig(vrnDownloadConfig key, VARIANT value) {
  return Run([&] {
    if (key == vrnDownloadCfg_EMuleCfgPath) {
      emule_config_path_ = com::TextOf(value).value_or(L"");
      return true;
    }
    CGlobalHandler* handler = GlobalHandler();
    return handler && handler->SetDownloadConfig(this, static_cast<uint32_t>(key), value);
  });
}

STDMETHODIMP CVrnDownloadManager::GetDownloadConfig(vrnDownloadConfig key, VARIANT* value) {
  if (!value) return E_POINTER;
  return Run([&] { return GetConfig(key, *value); });
}

bool CVrnDownloadManager::GetConfig(vrnDownloadConfig key, VARIANT& out) {
  if (key == vrnDownloadCfg_EMuleCfgPath) return GiveText(out, emule_config_path_);
  CGlobalHandler* handler = GlobalHandler();
  return handler && handler->GetDownloadConfig(static_cast<uint32_t>(key), out);
}

STDMETHODIMP CVrnDownloadManager::InvokeUtility(vrnDownloadUtility function, VARIANT in,
                                                VARIANT* out, long cookie) {
  if (!out) return E_POINTER;
  VariantClear(out);
  return Run([&] { return utility_.Invoke(function, in, *out, cookie); });
}

STDMETHODIMP CVrnDownloadManager::SetTaskDeadDuration(long milliseconds) {
  dead_duration_ = static_cast<DWORD>(std::max(milliseconds, 0L));
  return S_OK;
}

STDMETHODIMP CVrnDownloadManager::CreateTaskFromCfg(VARIANT configuration, IVrnTask** task) {
  if (!task) return E_POINTER;
  *task = nullptr;
  if (dead_) return E_FAIL;
  const auto bytes = ReadByteArray(configuration, 4 * kTaskConfigField);
  if (!bytes) return E_FAIL;
  // Each field must end inside its 1024 characters.
  std::wstring fields[4];
  for (size_t i = 0; i < 4; ++i) {
    base::ByteReader reader(bytes->subspan(i * kTaskConfigField, kTaskConfigField));
    const std::wstring field = reader.ReadUtf16(kTaskConfigField / 2);
    const size_t end = field.find(L'\0');
    if (end == std::wstring::npos) return E_FAIL;
    fields[i] = field.substr(0, end);
  }
  com::Ptr<IVrnTask> created;
  const com::Variant entry = com::Variant::Text(fields[0]);
  if (FAILED(CreateTask(entry.get(), created.put())) || !created) return E_FAIL;
  created->SetValue(vrnTaskProp_FilePath, com::Variant::Text(fields[1]).get());
  created->SetValue(vrnTaskProp_FileName, com::Variant::Text(fields[2]).get());
  created->SetValue(vrnTaskProp_RefURL, com::Variant::Text(fields[3]).get());
  *task = created.Detach();
  return S_OK;
}

STDMETHODIMP CVrnDownloadManager::ImportTempTask(BSTR data_file, VARIANT extra, VARIANT extra2,
                                                 long cookie, long* error) {
  if (dead_) return E_FAIL;
  const std::wstring_view path =
      data_file ? std::wstring_view(data_file, SysStringLen(data_file)) : std::wstring_view();
  return com::GuardFaults([&] {
    return TempTaskImporter::Instance().ImportTempTask(this, path, extra, extra2, cookie, error);
  });
}

void CVrnDownloadManager::AddTask(CVrnTask* task) {
  Remove(created_, task);
  if (Contains(task_list_, task)) return;
  task_list_.push_back(task);
  task->Touch();
}

bool CVrnDownloadManager::QueueStop(CVrnTask* task) {
  if (!task->engine_handle()) return true;
  Remove(task_list_, task);
  if (!Contains(stop_queue_, task)) stop_queue_.push_back(task);
  return true;
}

void CVrnDownloadManager::WithdrawStop(CVrnTask* task) {
  if (!Remove(stop_queue_, task)) return;
  if (!Contains(task_list_, task)) task_list_.push_back(task);
}

HRESULT CVrnDownloadManager::FireTasksChanges(long count, const VARIANT& records) {
  HRESULT result = S_OK;
  for (const auto& sink : Sinks()) {
    result = sink->TasksChanges(count, records, &alive_);
    if (result == RPC_E_SYS_CALL_FAILED) alive_ = 1;
  }
  return result;
}

HRESULT CVrnDownloadManager::FireConfigChanges(long key, const VARIANT& value) {
  HRESULT result = S_OK;
  for (const auto& sink : Sinks()) result = sink->ConfigChanges(key, value);
  return result;
}

HRESULT CVrnDownloadManager::FireUtilityNotify(long key, const VARIANT& result, long cookie) {
  HRESULT answer = S_OK;
  for (const auto& sink : Sinks()) answer = sink->UtilityNotify(key, result, cookie);
  return answer;
}

HRESULT CVrnDownloadManager::FireReimportNotify(vrnTaskType type, long progress, long error,
                                                const VARIANT& config, long cookie, long* stop) {
  HRESULT answer = S_OK;
  for (const auto& sink : Sinks())
    answer = sink->ReimportNotify(type, progress, error, config, cookie, stop);
  return answer;
}

void CVrnDownloadManager::CollectTaskChanges() {
  const std::vector<com::Ptr<CVrnTask>> tasks = task_list_;
  const bool has_sink = !Sinks().empty();
  ChangeBatch batch;
  base::ByteWriter dead;
  uint32_t dead_count = 0;
  for (const auto& task : tasks) {
    // Every task follows its engine task whether or not anyone hears of it: its values, and
    // whether it has ended, come from this update.
    if (has_sink) {
      batch.Add(*task, false);
    } else {
      uint32_t bytes = 0;
      uint32_t count = 0;
      task->UpdateInfo(bytes, count, false);
    }
    if (dead_duration_ && task->IsDead(dead_duration_)) {
      dead.Write<uint32_t>(task->task_id());
      ++dead_count;
      task->Touch();
    }
  }
  if (dead_count) {
    base::ByteWriter list;
    list.Write<uint32_t>(dead_count);
    list.WriteBytes(dead.bytes());
    com::Variant ids;
    GiveByteArray(*ids.put(), list.bytes());
    for (const auto& sink : Sinks()) sink->DeadTaskNotify(ids.get());
  }
  if (batch.records.size() > 0 && has_sink) {
    com::Variant records;
    GiveByteArray(*records.put(), batch.records.bytes());
    alive_ = 0;
    FireTasksChanges(batch.count, records.get());
    quiet_ticks_ = 0;
  } else if (++quiet_ticks_ >= kSilentClientTicks ||
             (quiet_ticks_ >= kKeepAliveTicks && has_sink)) {
    alive_ = 0;
    const VARIANT empty{};
    FireTasksChanges(0, empty);
    quiet_ticks_ = 0;
  }
  for (const auto& task : tasks) {
    if (!Contains(task_list_, task.get()) || !task->IsEnded()) continue;
    if (Contains(stop_queue_, task.get())) break;
    Remove(task_list_, task.get());
    stop_queue_.push_back(task);
  }
}

void CVrnDownloadManager::BatchStop() {
  std::vector<com::Ptr<CVrnTask>> queued = stop_queue_;
  const size_t n = queued.size();
  if (n == 0) return;
  if (n == 1) {
    queued[0]->OwnStop();
  } else {
    ChangeBatch requested;
    std::vector<dunmere::Handle> handles;
    for (const auto& task : queued) {
      if (task->stop_requested()) requested.Add(*task, false);
      task->CollectFinalInfo();
      handles.push_back(task->engine_handle());
    }
    if (requested.records.size() > 0) {
      com::Variant records;
      GiveByteArray(*records.put(), requested.records.bytes());
      FireTasksChanges(requested.count, records.get());
      // A task that the client started again inside that event keeps running.
      std::erase_if(queued, [&](const com::Ptr<CVrnTask>& task) {
        return !Contains(stop_queue_, task.get());
      });
      handles.clear();
      for (const auto& task : queued) handles.push_back(task->engine_handle());
    }
    if (engine_ && !handles.empty())
      OVIX_ENGINE(*engine_, stop_batch_task)(handles.data(), static_cast<int32_t>(handles.size()));
    ChangeBatch finals;
    for (const auto& task : queued) finals.Add(*task, true);
    if (finals.records.size() > 0) {
      com::Variant records;
      GiveByteArray(*records.put(), finals.records.bytes());
      FireTasksChanges(finals.count, records.get());
    }
    for (const auto& task : queued) {
      if (engine_ && task->engine_handle())
        OVIX_ENGINE(*engine_, delete_task)(task->engine_handle());
      task->ClearHandle();
      task->clear_stop_request();
    }
  }
  // Tasks that were queued, or started again, meanwhile stay as they are.
  for (const auto& task : queued) Remove(stop_queue_, task.get());
}

void CVrnDownloadManager::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  const std::vector<com::Ptr<CVrnTask>> running = task_list_;
  for (const auto& task : running) task->Stop();
  BatchStop();
  const std::vector<CVrnTask*> remaining(tasks_of_manager_.begin(), tasks_of_manager_.end());
  for (CVrnTask* task : remaining) task->ForceDestroy();
  created_.clear();
  task_list_.clear();
  stop_queue_.clear();
}

void CVrnDownloadManager::DestroyWithTasks() {
  shut_down_ = true;
  const com::Ptr<CVrnDownloadManager> hold(this);
  const std::vector<CVrnTask*> remaining(tasks_of_manager_.begin(), tasks_of_manager_.end());
  for (CVrnTask* task : remaining) task->DestroyWithTask();
  created_.clear();
  task_list_.clear();
  stop_queue_.clear();
  EndForGood();
}

void CVrnDownloadManager::ForceDestroy() {
  Shutdown();
  EndForGood();
}

void CVrnDownloadManager::EndForGood() {
  DisconnectObject(identity());
  DisconnectEvents();
  DetachProxyVerify(this);
  TempTaskImporter::Instance().Detach(this);
  dead_ = true;
  GiveModuleLock();
}

}  // namespace ovix::haulder
