#pragma once

#include <array>
#include <string>

#include "haulder/engine/seed_info.h"
#include "haulder/tasks/download_task.h"

namespace ovix::haulder {

// An eMule task's change record, 4224 bytes.
struct EMuleTaskInfo {
  static constexpr uint32_t kSize = 4224;
  static constexpr size_t kTextUnits = 1024;
  static constexpr size_t kFieldCount = 16;

  uint32_t task_id = 0;
  int32_t state = 0;
  uint8_t changed = 0;
  uint8_t connection_events = 0;
  uint64_t download_speed = 0;
  uint64_t upload_speed = 0;
  uint64_t file_size = 0;
  uint64_t completed = 0;
  uint32_t all_peers = 0;
  uint32_t connected_peers = 0;
  uint32_t seeds = 0;
  uint32_t transferring = 0;
  uint64_t received = 0;
  uint64_t sent = 0;
  uint32_t file_created = 0;
  uint32_t p2sp_speed = 0;
  std::array<uint8_t, 16> hash{};
  std::wstring file_name;
  std::wstring temp_path;
  std::array<uint8_t, kFieldCount> field_changed{};

  void Fold(const EMuleTaskInfo& newer);
  void AppendTo(base::ByteWriter& writer) const;
};

// An ed2k download. The link's size, name and hash are read once, when the task is made.
class CEMuleTask : public CDownloadTask {
 public:
  CEMuleTask(TaskOwner& owner, const DownloadEngineTable* engine, const std::wstring* url);

  bool CreateNewTask() override;
  bool CreateContinuedTask() override;
  bool CreateUploadTask() override;
  bool IsTempFileExist() override;
  bool IsEnded() override;
  int32_t GetState() override;
  bool UpdateInfo(uint32_t& bytes, uint32_t& count, bool final) override;
  void AppendChangeRecord(base::ByteWriter& writer) override;
  void CollectFinalInfo() override;
  bool QueryConnectionInfo() override;

  const EMuleTaskInfo& record() const { return record_; }

 protected:
  const PropertyMap* GetPropertyMap() const override;
  bool GetClassValue(uint32_t id, VARIANT& out) override;

 private:
  static const PropertyMap kMap;

  enum class Creation { kNew, kContinued, kUpload };
  bool Create(Creation kind);
  // The client's eMule configuration folder; empty when it set none.
  std::wstring ConfigurationPath();
  std::optional<std::wstring> ReadDigest(dunmere::fn::emule_digest* read);

  Ed2kLinkInfo link_;
  std::wstring hash_text_;
  std::wstring gcid_text_;
  EMuleTaskInfo record_;
};

}  // namespace ovix::haulder
