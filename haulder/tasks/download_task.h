#pragma once

#include <windows.h>

#include <oaidl.h>

#include <array>
#include <deque>
#include <optional>
#include <string>

#include "common/base/bytes.h"
#include "common/interfaces/haulder.h"
#include "haulder/engine/download_engine.h"
#include "haulder/tasks/property_store.h"
#include "haulder/tasks/task_values.h"

namespace ovix::haulder {

// What a task needs of the COM object that owns it.
class TaskOwner {
 public:
  // Hands the task's pending records to the client now.
  virtual void ReportTaskNow(bool final) = 0;
  // Puts the started task in its manager's task list.
  virtual void AddToManager() = 0;
  // Whether the client asked for the stop.
  virtual bool stop_requested() const = 0;
  // The global configuration as the manager sees it.
  virtual bool GetManagerConfig(vrnDownloadConfig key, VARIANT& out) = 0;

 protected:
  ~TaskOwner() = default;
};

// One connection event: u32 size 520, u32 kind, 256 UTF-16 units of text with the local time of
// arrival in front.
struct ConnectionLogRecord {
  static constexpr uint32_t kSize = 520;
  static constexpr size_t kTextUnits = 256;
  uint32_t kind = 0;
  std::wstring text;

  void AppendTo(base::ByteWriter& writer) const;
};

// The log of one source of events: at most 200 records, the oldest dropped first.
class ConnectionLog {
 public:
  static constexpr size_t kLongest = 200;
  void Append(ConnectionLogRecord record);
  const std::deque<ConnectionLogRecord>& records() const { return records_; }

 private:
  std::deque<ConnectionLogRecord> records_;
};

// A connection event as the engine reported it.
struct EngineConnectEvent {
  int32_t resource;
  int32_t thread;
  ConnectionLogRecord record;
};

// The base of every task class: the common properties, the engine task, the start and stop
// sequence and the change reports. All on the main thread.
class CDownloadTask : public CPropertyStore {
 public:
  CDownloadTask(TaskOwner& owner, const DownloadEngineTable* engine, const std::wstring* url);
  ~CDownloadTask() override;

  virtual bool CreateNewTask() = 0;
  virtual bool CreateContinuedTask() = 0;
  virtual bool CreateUploadTask() { return false; }
  virtual bool Start();
  virtual bool StartUpload();
  virtual bool Stop();
  virtual bool Pause() { return false; }
  virtual bool IsTempFileExist() = 0;
  virtual bool IsEnded() { return false; }
  virtual int32_t GetState() = 0;
  // The size and number of the records that `AppendChangeRecord` will write.
  virtual bool UpdateInfo(uint32_t& bytes, uint32_t& count, bool final) = 0;
  virtual void AppendChangeRecord(base::ByteWriter&) {}
  virtual bool InvokeHandler(vrnTaskHandler handler, const VARIANT& in, VARIANT& out);
  virtual void CollectFinalInfo();
  // The engine task is gone, and with it the counts that the samplers followed.
  void ClearHandle();
  virtual bool ApplyTaskSettings();
  virtual bool QueryConnectionInfo();

  bool IsDead(DWORD milliseconds);
  void DeleteEngineTask();
  void SetTaskTypeProperty(vrnTaskType type);

  uint32_t task_id() const { return task_id_; }
  dunmere::Handle engine_handle() const { return engine_handle_; }
  CSpeedSampler& download_sampler() { return download_sampler_; }
  void set_product_id(uint32_t id) { product_id_ = id; }
  // A torrent's title stays the task's name where the entry itself gives none.
  void set_entry_file_name(std::wstring name) {
    entry_file_name_ = name;
    if (!name.empty()) file_name_ = std::move(name);
  }

 protected:
  const PropertyMap* GetPropertyMap() const override;

 public:
  static const PropertyMap kBaseMap;

 protected:
  // The values that a class serves for the rows marked so.
  virtual bool GetClassValue(uint32_t, VARIANT&) { return false; }
  virtual bool SetClassValue(uint32_t, const VARIANT&) { return false; }

  // Reads the engine's new connection events.
  std::vector<EngineConnectEvent> ReadConnectEvents();
  // The engine's local address that plays the task's data while it downloads; `number` follows
  // the play id, and the extension is that of `path`.
  std::optional<std::wstring> MakePlayUrl(int32_t number, std::wstring_view path);

  const DownloadEngineTable& engine() const { return *engine_; }
  TaskOwner& owner() { return owner_; }

  const DownloadEngineTable* engine_;
  TaskOwner& owner_;
  CSpeedSampler download_sampler_;
  CSpeedSampler upload_sampler_;
  ConnectionLog connection_log_;
  std::wstring url_;
  std::wstring ref_url_;
  std::wstring description_;
  std::wstring file_path_;
  std::wstring file_name_;
  std::wstring cid_text_;
  int32_t pre_state_ = -1;
  int32_t force_new_task_ = 0;
  dunmere::Handle engine_handle_ = 0;
  uint32_t task_id_;
  uint32_t product_id_ = 0;
  int32_t failure_code_ = 0;
  std::wstring entry_file_name_;
  uint32_t tick_counter_ = 0;

 public:
  // The functions of the descriptor tables' rows.
  static bool BaseSetter(CPropertyStore& store, uint32_t id, const VARIANT& value);
  static bool BaseGetter(CPropertyStore& store, uint32_t id, VARIANT& out);
  static bool ClassGetter(CPropertyStore& store, uint32_t id, VARIANT& out);
  static bool ClassSetter(CPropertyStore& store, uint32_t id, const VARIANT& value);
};

// Takes the newer values of a change record, with the flags that say which of them differ, and
// keeps the record's own task id and connection-event byte.
template <class Record, size_t kCount>
void FoldRecord(Record& record, const Record& newer, const std::array<uint8_t, kCount>& differs) {
  const uint32_t task_id = record.task_id;
  const uint8_t events = record.connection_events;
  record = newer;
  record.task_id = task_id;
  record.connection_events = events;
  record.field_changed = differs;
  record.changed = 0;
  for (const uint8_t flag : differs) record.changed |= flag;
}

// The first 24 bytes of every change record: size, type, task id, state, the changed byte, the
// connection-event byte and six zero bytes.
template <class Record>
void WriteRecordHead(base::ByteWriter& writer, uint32_t size, uint32_t type, const Record& record) {
  writer.Write<uint32_t>(size);
  writer.Write<uint32_t>(type);
  writer.Write<uint32_t>(record.task_id);
  writer.Write<int32_t>(record.state);
  writer.Write<uint8_t>(record.changed);
  writer.Write<uint8_t>(record.connection_events);
  writer.WriteZeros(6);
}

// The values of the common properties that every task class reads from its change record:
// running, state, file created, received, sent and completed. Nothing for any other id.
template <class Record>
std::optional<bool> GiveRecordValue(uint32_t id, const Record& record, VARIANT& out) {
  switch (id) {
    case vrnTaskProp_Running:
      return GiveInteger(out, VT_BOOL, record.state == 0);
    case vrnTaskProp_State:
      return GiveInteger(out, VT_I4, record.state);
    case vrnTaskProp_FileCreate:
      return GiveInteger(out, VT_BOOL, static_cast<int16_t>(record.file_created));
    case vrnTaskProp_RcvBytes:
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(record.received));
    case vrnTaskProp_SendBytes:
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(record.sent));
    case vrnTaskProp_CompleteSize:
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(record.completed));
  }
  return std::nullopt;
}

// Two upper-case digits a byte.
std::wstring BytesToHexText(base::ByteSpan bytes);
// Nothing when the text needs more than `capacity` bytes, which then holds the count needed.
std::optional<base::Bytes> HexTextToBytes(std::wstring_view text, size_t& capacity);

// Task ids start at 1 and are never used twice while the service runs.
uint32_t NextTaskId();

// The folder and the name as one path, with a backslash between them when the folder lacks one.
std::wstring JoinTaskPath(const std::wstring& folder, const std::wstring& name);

}  // namespace ovix::haulder
