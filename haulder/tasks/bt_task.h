#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "haulder/engine/seed_info.h"
#include "haulder/tasks/download_task.h"

namespace ovix::haulder {

// One file of a torrent task: its 2616-byte entry of the file list, whose first 48 bytes are its
// change record.
struct BTFileInfo {
  static constexpr uint32_t kSize = 2616;
  static constexpr uint32_t kChangeSize = 48;
  static constexpr size_t kPathUnits = 1024;
  static constexpr size_t kNameUnits = 256;

  uint32_t id = 0;
  int32_t state = -1;
  uint8_t changed = 0;
  uint64_t size = 0;
  uint64_t completed = 0;
  uint32_t index = 0;
  std::array<uint8_t, 3> field_changed{};
  uint32_t selected = 0;
  std::wstring path;
  std::wstring name;

  // The change record alone, or the whole entry.
  void AppendTo(base::ByteWriter& writer, bool whole) const;
};

class CBTFileEntry {
 public:
  CBTFileEntry(const BTSeedInfo::File& file, uint32_t index);

  // Reads the file's state from the engine and marks what changed. A file that is not selected,
  // or whose query fails, reports nothing.
  void UpdateFileInfo(const DownloadEngineTable& engine, dunmere::Handle handle, uint32_t& bytes,
                      uint32_t& count, bool final);
  void AppendFileRecord(base::ByteWriter& writer) const;
  // Reads and keeps the file's content ids; false when the engine has none.
  bool ReadIds(const DownloadEngineTable& engine, dunmere::Handle handle);

  BTFileInfo& record() { return record_; }
  const BTFileInfo& record() const { return record_; }
  bool selected() const { return selected_; }
  void set_selected(bool selected) {
    selected_ = selected;
    record_.selected = selected;
  }
  void mark_final_report() { final_report_ = true; }
  void forget_change() { record_.changed = 0; }
  const std::optional<std::wstring>& cid() const { return cid_; }
  const std::optional<std::wstring>& gcid() const { return gcid_; }

 private:
  BTFileInfo record_;
  bool selected_ = false;
  bool final_report_ = false;
  std::optional<std::wstring> cid_;
  std::optional<std::wstring> gcid_;
};

// A torrent task's change record, 120 bytes.
struct BTTaskInfo {
  static constexpr uint32_t kSize = 120;
  static constexpr size_t kFieldCount = 14;

  uint32_t task_id = 0;
  int32_t state = -1;
  uint8_t changed = 0;
  uint8_t connection_events = 0;
  uint64_t download_speed = 0;
  uint64_t upload_speed = 0;
  uint64_t size = 0;
  uint64_t completed = 0;
  uint32_t in_use = 0;
  uint32_t in_all = 0;
  uint64_t received = 0;
  uint64_t sent = 0;
  uint32_t file_created = 0;
  uint32_t seeds = 0;
  uint32_t peers = 0;
  uint32_t all_peers = 0;
  uint32_t health = 0;
  std::array<uint8_t, kFieldCount> field_changed{};

  void Fold(const BTTaskInfo& newer);
  void AppendTo(base::ByteWriter& writer) const;
};

// A BitTorrent download from a local torrent file. The seed is read once, when the task is made;
// the client chooses the files, and a complete task keeps seeding until it is stopped.
class CBTTask : public CDownloadTask {
 public:
  CBTTask(TaskOwner& owner, const DownloadEngineTable* engine, const std::wstring* url);

  bool CreateNewTask() override;
  bool CreateContinuedTask() override;
  bool CreateUploadTask() override;
  bool IsTempFileExist() override;
  bool IsEnded() override;
  int32_t GetState() override;
  bool UpdateInfo(uint32_t& bytes, uint32_t& count, bool final) override;
  void AppendChangeRecord(base::ByteWriter& writer) override;
  bool InvokeHandler(vrnTaskHandler handler, const VARIANT& in, VARIANT& out) override;
  void CollectFinalInfo() override;
  bool ApplyTaskSettings() override;
  bool QueryConnectionInfo() override;

  const BTTaskInfo& record() const { return record_; }

 protected:
  const PropertyMap* GetPropertyMap() const override;
  bool GetClassValue(uint32_t id, VARIANT& out) override;
  bool SetClassValue(uint32_t id, const VARIANT& value) override;

 private:
  static const PropertyMap kMap;

  using Create = dunmere::fn::create_new_bt_task;
  bool CreateWith(Create* create);
  std::vector<std::wstring> TrackersForCreation();
  // The index of a handler's in value, when it names a file of the seed.
  std::optional<uint32_t> FileIndex(int64_t value) const;

  BTSeedInfo seed_;
  bool seed_unsafe_ = false;
  std::vector<uint32_t> selection_;
  uint64_t total_size_ = 0;
  std::vector<CBTFileEntry> files_;
  BTTaskInfo record_;
  uint32_t pending_file_records_ = 0;
  std::vector<uint32_t> priority_list_;
};

}  // namespace ovix::haulder
