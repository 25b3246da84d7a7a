/*
 * Declares the task for a plain URL and the record in which its progress travels to the client.
 * The task keeps one such record, folds each poll of the engine into it and writes it out when
 * something in it changed. The texts and logs kept beside it answer questions that the record has
 * no room for.
 */
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "haulder/tasks/download_task.h"

namespace ovix::haulder {

// A URL task's change record, 2168 bytes on the wire.
struct GenericTaskInfo {
  static constexpr uint32_t kSize = 2168;
  static constexpr size_t kNameUnits = 1024;
  // The number of compared fields, which is also the number of flag bytes at the end of the
  // record.
  static constexpr size_t kFieldCount = 16;

  uint32_t task_id = 0;
  // -1 stands for no running engine task.
  int32_t state = -1;
  uint8_t changed = 0;
  uint8_t connection_events = 0;
  uint64_t download_speed = 0;
  uint64_t reserved = 0;
  uint64_t file_size = 0;
  uint64_t completed = 0;
  uint32_t in_use = 0;
  uint32_t added = 0;
  uint32_t in_all = 0;
  uint32_t server = 0;
  uint64_t received = 0;
  uint64_t sent = 0;
  uint32_t origin_usable = 0;
  uint32_t origin_ranges = 0;
  uint32_t file_created = 0;
  uint32_t id_ready = 0;
  std::wstring file_name;
  // One flag for each compared field, in the order of the fields from `state` to `file_name`.
  std::array<uint8_t, kFieldCount> field_changed{};

  // Takes the newer values and marks which of them differ.
  void Fold(const GenericTaskInfo& newer);
  void AppendTo(base::ByteWriter& writer) const;
};

class CGenericTask : public CDownloadTask {
 public:
  CGenericTask(TaskOwner& owner, const DownloadEngineTable* engine, const std::wstring* url);

  bool CreateNewTask() override;
  bool CreateContinuedTask() override;
  bool Start() override;
  bool Stop() override;
  bool IsTempFileExist() override;
  bool IsEnded() override;
  int32_t GetState() override;
  bool UpdateInfo(uint32_t& bytes, uint32_t& count, bool final) override;
  void AppendChangeRecord(base::ByteWriter& writer) override;
  bool InvokeHandler(vrnTaskHandler handler, const VARIANT& in, VARIANT& out) override;
  void CollectFinalInfo() override;
  bool ApplyTaskSettings() override;
  bool QueryConnectionInfo() override;

  const GenericTaskInfo& record() const { return record_; }

 protected:
  const PropertyMap* GetPropertyMap() const override;
  bool GetClassValue(uint32_t id, VARIANT& out) override;
  bool SetClassValue(uint32_t id, const VARIANT& value) override;

 private:
  static const PropertyMap kMap;

  bool Create(bool continued);
  // The name the engine is given: none when the client kept the one that the address gives.
  std::wstring NameForEngine() const;
  std::optional<std::wstring> ReadEngineText(dunmere::fn::read_task_text* read);

  // Nonzero from the moment the client asks for a predownload until the second Start succeeds or
  // the task is stopped.
  int32_t predownload_ = 0;
  GenericTaskInfo record_;
  // Per resource, per thread.
  std::map<int32_t, std::map<int32_t, ConnectionLog>> resource_logs_;
  // The id as last read from the engine; it still answers when the handle is gone.
  std::wstring gcid_text_;
};

}  // namespace ovix::haulder
