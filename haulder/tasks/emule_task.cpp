#include "haulder/tasks/emule_task.h"

#include <algorithm>
#include <cstring>

#include "common/base/path.h"
#include "common/base/text.h"
#include "common/com/variant.h"
#include "haulder/engine/emule_temp_files.h"
#include "haulder/tasks/byte_array.h"
#include "haulder/tasks/task_values.h"

namespace ovix::haulder {
namespace {

constexpr int32_t kComplete = 11;
constexpr int32_t kEnded = 12;
constexpr uint32_t kPeerRecordSize = 864;
constexpr uint32_t kMostPeers = 5000;
constexpr int32_t kDigestSize = 20;
constexpr int32_t kBcidCapacity = 40;

// clang-format off
const PropertyDescriptor kEMuleTable[] = {
    {vrnTaskProp_EMuleFileHash, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_EMuleTempFilePath, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_EMuleP2spSpd, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_EMuleAllPeer, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_EMuleConnectedPeer, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_EMuleSeed, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_EMuleTrasnfering, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_EMuleBCID, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_EMuleGCID, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_EMuleAICHHash, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
};
// clang-format on

// A terminated ANSI text of a field of the engine's, in UTF-16 cut to `units`.
std::wstring EngineField(const uint8_t* field, size_t size, size_t units) {
  const std::string_view text =
      base::FieldText(std::span(reinterpret_cast<const char*>(field), size));
  return std::wstring(base::CutText(base::ToWide(text), units - 1));
}

}  // namespace

void EMuleTaskInfo::Fold(const EMuleTaskInfo& newer) {
  const decltype(field_changed) differs = {state != newer.state,
                                           download_speed != newer.download_speed,
                                           upload_speed != newer.upload_speed,
                                           file_size != newer.file_size,
                                           completed != newer.completed,
                                           all_peers != newer.all_peers,
                                           connected_peers != newer.connected_peers,
                                           seeds != newer.seeds,
                                           transferring != newer.transferring,
                                           received != newer.received,
                                           sent != newer.sent,
                                           file_created != newer.file_created,
                                           p2sp_speed != newer.p2sp_speed,
                                           hash != newer.hash,
                                           file_name != newer.file_name,
                                           temp_path != newer.temp_path};
  FoldRecord(*this, newer, differs);
}

void EMuleTaskInfo::AppendTo(base::ByteWriter& writer) const {
  WriteRecordHead(writer, kSize, vrnTaskType_EMule, *this);
  writer.Write<uint64_t>(download_speed);
  writer.Write<uint64_t>(upload_speed);
  writer.Write<uint64_t>(file_size);
  writer.Write<uint64_t>(completed);
  writer.Write<uint32_t>(all_peers);
  writer.Write<uint32_t>(connected_peers);
  writer.Write<uint32_t>(seeds);
  writer.Write<uint32_t>(transferring);
  writer.Write<uint64_t>(received);
  writer.Write<uint64_t>(sent);
  writer.Write<uint32_t>(file_created);
  writer.Write<uint32_t>(p2sp_speed);
  writer.WriteBytes(hash);
  WriteTextField(writer, file_name, kTextUnits);
  WriteTextField(writer, temp_path, kTextUnits);
  writer.WriteBytes(field_changed);
}

const PropertyMap CEMuleTask::kMap = {&CDownloadTask::kBaseMap, kEMuleTable};

CEMuleTask::CEMuleTask(TaskOwner& owner, const DownloadEngineTable* engine, const std::wstring* url)
    : CDownloadTask(owner, engine, url) {
  record_.task_id = task_id();
  SetTaskTypeProperty(vrnTaskType_EMule);
  if (engine_) {
    if (auto link = ParseEd2kLink(*engine_, url_)) link_ = std::move(*link);
  }
  file_name_ = link_.file_name;
  hash_text_ = BytesToHexText(link_.hash);
}

const PropertyMap* CEMuleTask::GetPropertyMap() const {
  return &kMap;
}

std::wstring CEMuleTask::ConfigurationPath() {
  com::Variant path;
  if (!owner().GetManagerConfig(vrnDownloadCfg_EMuleCfgPath, *path.put())) return {};
  return std::wstring(com::TextOf(path.get()).value_or(L""));
}

bool CEMuleTask::Create(Creation kind) {
  // The engine saves the file under this name in the folder: it must not lead out of it.
  if (!base::IsBareFileName(file_name_)) return false;
  const EngineText link(url_);
  const EngineText description(description_);
  const EngineText folder(file_path_);
  const EngineText name(file_name_);
  const std::wstring configuration_path = ConfigurationPath();
  dunmere::Handle handle = 0;
  int32_t result = 0;
  if (configuration_path.empty()) {
    using Create = dunmere::fn::create_new_emule_task;
    Create* const create = kind == Creation::kNew ? OVIX_ENGINE(engine(), create_new_emule_task)
                           : kind == Creation::kContinued
                               ? OVIX_ENGINE(engine(), create_continued_emule_task)
                               : OVIX_ENGINE(engine(), create_upload_emule_task);
    result = create(link.data(), link.size(), description.data(), description.size(), folder.data(),
                    folder.size(), name.data(), name.size(), &handle);
  } else {
    using Create = dunmere::fn::create_new_emule_task2;
    Create* const create = kind == Creation::kNew ? OVIX_ENGINE(engine(), create_new_emule_task2)
                           : kind == Creation::kContinued
                               ? OVIX_ENGINE(engine(), create_continued_emule_task2)
                               : OVIX_ENGINE(engine(), create_upload_emule_task2);
    const EngineText configuration(configuration_path);
    result = create(link.data(), link.size(), description.data(), description.size(), folder.data(),
                    folder.size(), configuration.data(), configuration.size(), name.data(),
                    name.size(), &handle);
  }
  if (result != 0 || handle == 0) return false;
  engine_handle_ = handle;
  return true;
}

bool CEMuleTask::CreateNewTask() {
  return Create(Creation::kNew);
}

bool CEMuleTask::CreateContinuedTask() {
  return Create(Creation::kContinued);
}

// A running task is never replaced: its handle would be lost with the engine task behind it. A
// complete one already seeds.
bool CEMuleTask::CreateUploadTask() {
  if (engine_handle_) return record_.state == kComplete;
  return Create(Creation::kUpload);
}

bool CEMuleTask::IsTempFileExist() {
  return EMuleTempFileExists(engine(), {url_, file_path_, file_name_}, ConfigurationPath()) != 0;
}

bool CEMuleTask::IsEnded() {
  return record_.state == kEnded;
}

int32_t CEMuleTask::GetState() {
  return engine_handle_ ? record_.state : -1;
}

bool CEMuleTask::UpdateInfo(uint32_t& bytes, uint32_t& count, bool final) {
  bytes = 0;
  count = 0;
  if (!engine_handle_) return false;
  uint8_t engine_record[dunmere::kEmuleTaskRecordSize] = {};
  if (OVIX_ENGINE(engine(), get_emule_task_info)(engine_handle_, engine_record) != 0) {
    // Nothing of this update is reported, so nothing stays marked for a later one.
    record_.changed = 0;
    record_.connection_events = 0;
    return false;
  }
  EMuleTaskInfo newer;
  std::memcpy(&newer.file_size, engine_record, 8);
  newer.file_name = EngineField(engine_record + 8, 1024, EMuleTaskInfo::kTextUnits);
  newer.temp_path = EngineField(engine_record + 1032, 1024, EMuleTaskInfo::kTextUnits);
  std::memcpy(newer.hash.data(), engine_record + 2056, 16);
  base::ByteReader reader(base::ByteSpan(engine_record).subspan(2072));
  newer.state = reader.Read<int32_t>();
  newer.received = reader.Read<uint64_t>();
  newer.sent = reader.Read<uint64_t>();
  newer.download_speed = reader.Read<uint32_t>();
  newer.upload_speed = reader.Read<uint32_t>();
  newer.file_created = reader.Read<uint32_t>();
  newer.all_peers = reader.Read<uint32_t>();
  newer.connected_peers = reader.Read<uint32_t>();
  newer.seeds = reader.Read<uint32_t>();
  newer.transferring = reader.Read<uint32_t>();
  newer.completed = reader.Read<uint64_t>();
  newer.p2sp_speed = reader.Read<uint32_t>();
  if (final) newer.state = -1;

  download_sampler_.AddSample(newer.received);
  upload_sampler_.AddSample(newer.sent);
  pre_state_ = record_.state;
  record_.Fold(newer);
  record_.connection_events = QueryConnectionInfo() ? 1 : 0;
  if (!record_.changed && !record_.connection_events) return false;
  bytes = EMuleTaskInfo::kSize;
  count = 1;
  return true;
}

void CEMuleTask::AppendChangeRecord(base::ByteWriter& writer) {
  if (record_.changed || record_.connection_events) record_.AppendTo(writer);
}

bool CEMuleTask::QueryConnectionInfo() {
  if (!CDownloadTask::QueryConnectionInfo()) return false;
  for (const EngineConnectEvent& event : ReadConnectEvents())
    if (event.resource == -1) connection_log_.Append(event.record);
  return true;
}

void CEMuleTask::CollectFinalInfo() {
  CDownloadTask::CollectFinalInfo();
  VARIANT ignored{};
  Get(vrnTaskProp_EMuleGCID, ignored);
  VariantClear(&ignored);
}

std::optional<std::wstring> CEMuleTask::ReadDigest(dunmere::fn::emule_digest* read) {
  uint8_t digest[kDigestSize] = {};
  if (!engine_handle_ || read(engine_handle_, digest, kDigestSize) != 0) return std::nullopt;
  return BytesToHexText(digest);
}

bool CEMuleTask::GetClassValue(uint32_t id, VARIANT& out) {
  if (const auto given = GiveRecordValue(id, record_, out)) return *given;
  switch (id) {
    case vrnTaskProp_FileSize:
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(link_.file_size));
    case vrnTaskProp_CID: {
      const auto cid = ReadDigest(OVIX_ENGINE(engine(), get_emule_task_cid));
      if (!cid) return false;
      cid_text_ = *cid;
      return GiveText(out, cid_text_);
    }
    case vrnTaskProp_DownloadSpd:
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(record_.download_speed));
    case vrnTaskProp_UploadSpd:
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(record_.upload_speed));
    case vrnTaskProp_TaskInfo: {
      base::ByteWriter writer;
      record_.AppendTo(writer);
      return GiveByteArray(out, writer.bytes());
    }
    case vrnTaskProp_PeersInfo: {
      if (!engine_handle_) return false;
      dunmere::PeerList list{};
      if (OVIX_ENGINE(engine(), get_emule_peer_info_list)(engine_handle_, &list) != 0) return false;
      const base::ScopeExit release([&] { OVIX_ENGINE(engine(), release_peer_info_list)(&list); });
      const uint32_t count = list.entries ? std::min(list.count, kMostPeers) : 0;
      base::ByteWriter writer;
      writer.Write<uint32_t>(vrnTaskType_EMule);
      writer.Write<uint32_t>(count);
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = list.entries + size_t{i} * dunmere::kEmulePeerEntrySize;
        writer.Write<uint32_t>(kPeerRecordSize);
        writer.WriteBytes(base::ByteSpan(entry + 318, 4));
        writer.WriteBytes(base::ByteSpan(entry + 0, 4));
        writer.WriteBytes(base::ByteSpan(entry + 280, 2));
        writer.WriteZeros(2);
        writer.WriteBytes(base::ByteSpan(entry + 282, 36));
        writer.WriteBytes(base::ByteSpan(entry + 322, 2));
        WriteTextField(writer, EngineField(entry + 324, 128, 128), 128);
        WriteTextField(writer, EngineField(entry + 4, 256, 256), 256);
        WriteTextField(writer, EngineField(entry + 260, 20, 20), 20);
        writer.WriteZeros(2);
      }
      return GiveByteArray(out, writer.bytes());
    }
    case vrnTaskProp_EMuleFileHash:
      return GiveText(out, hash_text_);
    case vrnTaskProp_EMuleTempFilePath:
      return GiveText(out, record_.temp_path);
    case vrnTaskProp_EMuleP2spSpd:
      return GiveInteger(out, VT_UI8, record_.p2sp_speed);
    case vrnTaskProp_EMuleAllPeer:
      return GiveInteger(out, VT_I4, record_.all_peers);
    case vrnTaskProp_EMuleConnectedPeer:
      return GiveInteger(out, VT_I4, record_.connected_peers);
    case vrnTaskProp_EMuleSeed:
      return GiveInteger(out, VT_I4, record_.seeds);
    case vrnTaskProp_EMuleTrasnfering:
      return GiveInteger(out, VT_I4, record_.transferring);
    case vrnTaskProp_EMuleBCID: {
      if (!engine_handle_) return false;
      uint8_t digest[kBcidCapacity] = {};
      int32_t length = kBcidCapacity;
      if (OVIX_ENGINE(engine(), get_emule_task_bcid)(engine_handle_, digest, &length) != 0)
        return false;
      const auto shown = static_cast<size_t>(std::clamp(length, 0, kBcidCapacity));
      return GiveText(out, BytesToHexText(base::ByteSpan(digest, shown)));
    }
    case vrnTaskProp_EMuleGCID:
      // As for a URL task: the cached text only stands in while there is no engine task.
      if (engine_handle_) {
        const auto gcid = ReadDigest(OVIX_ENGINE(engine(), get_emule_task_gcid));
        if (!gcid) return false;
        gcid_text_ = *gcid;
      }
      return GiveText(out, gcid_text_);
    case vrnTaskProp_EMuleAICHHash: {
      const auto hash = ReadDigest(OVIX_ENGINE(engine(), get_emule_task_AICH_hash));
      return hash && GiveText(out, *hash);
    }
  }
  return false;
}

}  // namespace ovix::haulder
