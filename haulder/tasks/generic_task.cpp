/*
 * Runs a single URL download on the engine and turns what the engine tells of it into change
 * records and property values. Creating the task yields the engine handle that the settings,
 * queries and handlers pass back to the engine. UpdateInfo polls the engine into a fresh record
 * and folds it into the kept one, which AppendChangeRecord then writes out under the same
 * condition. A predownload takes two calls of Start: the first creates and starts it, the second
 * gives it its folder and name and makes it an ordinary download.
 */
#include "haulder/tasks/generic_task.h"

#include <algorithm>
#include <cstring>

#include "common/base/bytes.h"
#include "common/base/text.h"
#include "common/com/variant.h"
#include "haulder/tasks/byte_array.h"
#include "haulder/tasks/task_values.h"

namespace ovix::haulder {
namespace {

constexpr size_t kEngineTextCapacity = 1024;
constexpr uint32_t kResourceRecordSize = 2080;
constexpr uint32_t kResourceInUse = 2;
constexpr size_t kQueryCidCapacity = 50;
// Two counts in one number: 5 in the high half and 35 in the low half. ApplyTaskSettings hands
// both to the engine, Start the high one alone.
constexpr uint64_t kDefaultThreads = uint64_t{5} << 32 | 35;

// clang-format off
const PropertyDescriptor kGenericTable[] = {
    {vrnTaskProp_Predownload, true, true, 1, &CDownloadTask::ClassSetter, nullptr},
    {vrnTaskProp_OriginUsable, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_OriginSupportRange, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_UsingResCount, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_AddedResCount, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_SumResCount, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_ServerResCount, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_ResUseStrategy, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_ResReportStategy, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_ResQueryCID, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_StatRefURL, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_ThreadNum, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_AddResCount, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_OriginReadBytes, true, false, 1, nullptr, nullptr},
    {vrnTaskProp_URLCookie, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_LastModify, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_GenericGCID, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_ResFileName, true, true, 1, &CDownloadTask::ClassSetter, &CDownloadTask::ClassGetter},
};
// clang-format on

template <class T>
bool Differs(const T& a, const T& b) {
  return !(a == b);
}

}  // namespace

// The flags stand in the order in which AppendTo writes the fields, state first and file name
// last, so a new field needs its place in both lists and in kFieldCount. The task id and the two
// change marks are not compared.
void GenericTaskInfo::Fold(const GenericTaskInfo& newer) {
  const decltype(field_changed) differs = {
      Differs(state, newer.state),
      Differs(download_speed, newer.download_speed),
      Differs(reserved, newer.reserved),
      Differs(file_size, newer.file_size),
      Differs(completed, newer.completed),
      Differs(in_use, newer.in_use),
      Differs(added, newer.added),
      Differs(in_all, newer.in_all),
      Differs(server, newer.server),
      Differs(received, newer.received),
      Differs(sent, newer.sent),
      Differs(origin_usable, newer.origin_usable),
      Differs(origin_ranges, newer.origin_ranges),
      Differs(file_created, newer.file_created),
      Differs(id_ready, newer.id_ready),
      Differs(file_name, newer.file_name),
  };
  FoldRecord(*this, newer, differs);
}

// The order of the writes is the wire layout. After the head come 80 bytes of numbers, the name
// field of 1024 two-byte units and 16 flags, 2144 bytes together, which leaves 24 of kSize to the
// head.
void GenericTaskInfo::AppendTo(base::ByteWriter& writer) const {
  WriteRecordHead(writer, kSize, vrnTaskType_Generic, *this);
  writer.Write<uint64_t>(download_speed);
  writer.Write<uint64_t>(reserved);
  writer.Write<uint64_t>(file_size);
  writer.Write<uint64_t>(completed);
  writer.Write<uint32_t>(in_use);
  writer.Write<uint32_t>(added);
  writer.Write<uint32_t>(in_all);
  writer.Write<uint32_t>(server);
  writer.Write<uint64_t>(received);
  writer.Write<uint64_t>(sent);
  writer.Write<uint32_t>(origin_usable);
  writer.Write<uint32_t>(origin_ranges);
  writer.Write<uint32_t>(file_created);
  writer.Write<uint32_t>(id_ready);
  WriteTextField(writer, file_name, kNameUnits);
  writer.WriteBytes(field_changed);
}

const PropertyMap CGenericTask::kMap = {&CDownloadTask::kBaseMap, kGenericTable};

CGenericTask::CGenericTask(TaskOwner& owner, const DownloadEngineTable* engine,
                           const std::wstring* url)
    : CDownloadTask(owner, engine, url) {
  record_.task_id = task_id();
  // The same value that GetState answers while there is no engine task.
  record_.state = -1;
  SetTaskTypeProperty(vrnTaskType_Generic);
}

const PropertyMap* CGenericTask::GetPropertyMap() const {
  return &kMap;
}

std::wstring CGenericTask::NameForEngine() const {
  return file_name_ == entry_file_name_ ? std::wstring() : file_name_;
}

// A continued task is given its file name even when it equals the one from the entry; a new task
// goes through NameForEngine, which may leave the name empty. The handle is stored only when the
// engine reports success and the handle is not zero, so a failed call leaves the task without one.
bool CGenericTask::Create(bool continued) {
  const EngineText url(url_);
  const EngineText referer(ref_url_);
  const EngineText description(description_);
  const EngineText folder(file_path_);
  const EngineText name(continued ? file_name_ : NameForEngine());
  const auto create = continued ? OVIX_ENGINE(engine(), create_continued_task)
                                : OVIX_ENGINE(engine(), create_new_task);
  dunmere::Handle handle = 0;
  if (create(url.data(), url.size(), referer.data(), referer.size(), description.data(),
             description.size(), folder.data(), folder.size(), name.data(), name.size(),
             &handle) != 0 ||
      handle == 0) {
    return false;
  }
  engine_handle_ = handle;
  // One unit short of the field, so that the terminator still fits: at most 1023 units.
  record_.file_name = std::wstring(base::CutText(file_name_, GenericTaskInfo::kNameUnits - 1));
  return true;
}

bool CGenericTask::CreateNewTask() {
  return Create(false);
}

bool CGenericTask::CreateContinuedTask() {
  return Create(true);
}

bool CGenericTask::IsTempFileExist() {
  const EngineText path(JoinTaskPath(file_path_, file_name_));
  return OVIX_ENGINE(engine(), is_tempfile_exist)(path.data(), path.size()) != 0;
}

// A predownload does not count as ended, whatever state the engine reports, because a second Start
// can still turn it into an ordinary download.
bool CGenericTask::IsEnded() {
  if (predownload_) return false;
  return record_.state == 11 || record_.state == 12;
}

// The record keeps its last state after the handle is gone, so the handle decides whether that
// state still means anything.
int32_t CGenericTask::GetState() {
  return engine_handle_ ? record_.state : -1;
}

// An ordinary task that already has its handle counts as started, and one without goes through the
// base class. For a predownload the handle tells the two steps apart: without it the task is
// created and started, with it the running one is converted.
bool CGenericTask::Start() {
  if (!predownload_) return engine_handle_ ? true : CDownloadTask::Start();
  if (!engine_handle_) {
    pre_state_ = -1;
    const EngineText url(url_);
    const EngineText referer(ref_url_);
    const EngineText name(NameForEngine());
    dunmere::Handle handle = 0;
    if (OVIX_ENGINE(engine(), create_predownload_task)(url.data(), url.size(), referer.data(),
                                                       referer.size(), name.data(), name.size(),
                                                       &handle) != 0 ||
        handle == 0) {
      return false;
    }
    // Stored before the settings, because ApplyTaskSettings passes the member to the engine.
    engine_handle_ = handle;
    if (!ApplyTaskSettings()) return false;
    if (OVIX_ENGINE(engine(), start_predownload_task)(engine_handle_) != 0) return false;
    owner().ReportTaskNow(false);
    owner().AddToManager();
    return true;
  }
  // The engine task exists already, so the folder, the description and the name that was chosen in
  // the meantime are handed over afterwards.
  const EngineText description(description_);
  const EngineText folder(file_path_);
  const EngineText name(NameForEngine());
  const VARIANT* threads = FindSlot(vrnTaskProp_ThreadNum);
  // A slot that is empty or of another type counts as the default, so the first count is then 5.
  // The slot itself is put right later, by ApplyTaskSettings.
  const auto first_count = static_cast<uint32_t>(
      (threads && threads->vt == VT_UI8 ? threads->ullVal : kDefaultThreads) >> 32);
  if (OVIX_ENGINE(engine(), fix_pre_download_parameter)(
          engine_handle_, description.data(), description.size(), folder.data(), folder.size(),
          first_count, name.data(), name.size()) != 0) {
    return false;
  }
  record_.file_name = std::wstring(base::CutText(file_name_, GenericTaskInfo::kNameUnits - 1));
  ApplyTaskSettings();
  if (OVIX_ENGINE(engine(), start_task)(engine_handle_) != 0) return false;
  // Cleared only after the engine has started the task. If a step above fails, the task is still a
  // predownload and the next Start tries the conversion again.
  predownload_ = 0;
  return true;
}

bool CGenericTask::Stop() {
  if (!CDownloadTask::Stop()) return false;
  // A task started again during its stop keeps its handle and stays what it was.
  if (!engine_handle_) predownload_ = 0;
  return true;
}

// Needs the engine handle. The base class goes first and its failure ends the work, while the
// results of the engine calls below are not looked at, so one refused setting does not hold back
// the others.
bool CGenericTask::ApplyTaskSettings() {
  if (!CDownloadTask::ApplyTaskSettings()) return false;
  // A slot without a VT_I4 is passed over, and the engine keeps its own value.
  const auto number = [&](vrnTaskProperty id, dunmere::fn::task_number* apply) {
    if (const VARIANT* value = FindSlot(id); value && value->vt == VT_I4)
      apply(engine_handle_, value->lVal);
  };
  // A BSTR slot gives a text even when it is empty, so an empty setting still reaches the engine;
  // a slot of another type gives nothing.
  const auto text = [&](vrnTaskProperty id) -> std::optional<std::wstring> {
    const VARIANT* value = FindSlot(id);
    if (!value || value->vt != VT_BSTR) return std::nullopt;
    return std::wstring(com::TextOf(*value).value_or(L""));
  };
  const auto apply_text = [&](vrnTaskProperty id, dunmere::fn::task_text* apply) {
    if (const auto value = text(id)) {
      const EngineText narrow(*value);
      apply(engine_handle_, narrow.data(), narrow.size());
    }
  };
  number(vrnTaskProp_ResUseStrategy, OVIX_ENGINE(engine(), set_res_use_strategy));
  number(vrnTaskProp_ResReportStategy, OVIX_ENGINE(engine(), set_report_strategy));
  if (const auto cid = text(vrnTaskProp_ResQueryCID)) {
    size_t capacity = kQueryCidCapacity;
    // An id that does not convert from hex is left out, and the other settings still go on.
    if (const auto bytes = HexTextToBytes(*cid, capacity)) {
      OVIX_ENGINE(engine(), set_res_query_cid)
      (engine_handle_, bytes->data(), static_cast<int32_t>(bytes->size()));
    }
  }
  apply_text(vrnTaskProp_StatRefURL, OVIX_ENGINE(engine(), set_stat_ref_url));
  VARIANT* threads = FindSlot(vrnTaskProp_ThreadNum);
  // A slot of another type is overwritten with the default, so that later reads see the value the
  // engine was given. VariantClear comes first because the old value may own memory, such as a
  // BSTR.
  if (threads && threads->vt != VT_UI8) {
    VariantClear(threads);
    threads->vt = VT_UI8;
    threads->ullVal = kDefaultThreads;
  }
  if (threads) {
    OVIX_ENGINE(engine(), set_thread_num)
    (engine_handle_, static_cast<uint32_t>(threads->ullVal >> 32),
     static_cast<uint32_t>(threads->ullVal));
  }
  number(vrnTaskProp_AddResCount, OVIX_ENGINE(engine(), set_added_resource_count));
  apply_text(vrnTaskProp_URLCookie, OVIX_ENGINE(engine(), set_cookie));
  apply_text(vrnTaskProp_LastModify, OVIX_ENGINE(engine(), set_last_modified));
  return true;
}

// On true, `bytes` and `count` announce exactly one record, which AppendChangeRecord must then
// write. On false both are zero, either because the engine gave no answer or because nothing
// changed.
bool CGenericTask::UpdateInfo(uint32_t& bytes, uint32_t& count, bool final) {
  bytes = 0;
  count = 0;
  if (!engine_handle_) return false;
  uint8_t engine_record[dunmere::kTaskRecordSize] = {};
  if (OVIX_ENGINE(engine(), query_task_info)(engine_handle_, engine_record) != 0) return false;
  // The reads below follow the layout of the engine's record, and each moves the reader on, so
  // their order cannot be changed.
  base::ByteReader reader(engine_record);
  GenericTaskInfo newer;
  const auto engine_state = reader.Read<int32_t>();
  // The engine states 0 to 9 are all reported as 0: a 4 becomes 0, while 11 and 12, which IsEnded
  // looks for, pass unchanged.
  newer.state = engine_state >= 0 && engine_state <= 9 ? 0 : engine_state;
  newer.origin_usable = reader.Read<uint32_t>();
  newer.origin_ranges = reader.Read<uint32_t>();
  newer.in_use = reader.Read<uint32_t>();
  newer.added = reader.Read<uint32_t>();
  newer.in_all = reader.Read<uint32_t>();
  newer.server = reader.Read<uint32_t>();
  newer.file_size = reader.Read<uint64_t>();
  newer.received = reader.Read<uint64_t>();
  newer.completed = reader.Read<uint64_t>();
  newer.file_created = reader.Read<uint32_t>();
  // The count comes from the engine and is held to the size of the name field, so that the read
  // stays inside it.
  const auto name_length =
      std::min<uint32_t>(reader.Read<uint32_t>(), dunmere::task_record::kNameSize);
  newer.file_name =
      WideFromEngine(reader.ReadText(name_length), GenericTaskInfo::kNameUnits).value_or(L"");
  // The name was read only as far as its count, so the reader stands somewhere inside the name
  // field. Skipping the difference brings it to the fixed offset of the next number.
  reader.Skip(dunmere::task_record::kContentIdReady - reader.position());
  newer.id_ready = reader.Read<uint32_t>();
  newer.sent = reader.Read<uint64_t>();
  // The last record of a task says that it no longer runs. Set before the speed is worked out,
  // this also makes the reported speed 0.
  if (final) newer.state = -1;

  // The sampler gets the running total on each successful query, also when the state is not 0, so
  // the speed can be read from it at once.
  download_sampler_.AddSample(newer.received);
  newer.download_speed = newer.state == 0 ? download_sampler_.Speed() : 0;
  file_name_ = newer.file_name;
  // Must come before Fold, which replaces the state in the record.
  pre_state_ = record_.state;
  record_.Fold(newer);

  // Data is coming in although the engine counts no resource in use, so the resources are asked
  // one by one and those in state 2 are counted. One that cannot be queried is left out. The count
  // is set after Fold and so raises no change flag in this pass.
  if (record_.download_speed > 0 && record_.in_use == 0) {
    uint32_t in_use = 0;
    for (uint32_t index = 0; index < record_.in_all; ++index) {
      uint8_t resource[dunmere::kResourceRecordSize] = {};
      if (OVIX_ENGINE(engine(), query_resource_info)(engine_handle_, static_cast<int32_t>(index),
                                                     resource) == 0) {
        uint32_t state = 0;
        std::memcpy(&state, resource, 4);
        in_use += state == kResourceInUse;
      }
    }
    record_.in_use = in_use;
  }
  // Asked before the test for changes, so the logs take in the new events even when no other value
  // moved. New events alone are enough to send the record.
  record_.connection_events = QueryConnectionInfo() ? 1 : 0;
  if (!record_.changed && !record_.connection_events) return false;
  bytes = GenericTaskInfo::kSize;
  count = 1;
  return true;
}

// The condition must stay the same as the one at the end of UpdateInfo, or the bytes announced
// there and the bytes written here would differ.
void CGenericTask::AppendChangeRecord(base::ByteWriter& writer) {
  if (record_.changed || record_.connection_events) record_.AppendTo(writer);
}

bool CGenericTask::QueryConnectionInfo() {
  const auto events = ReadConnectEvents();
  if (events.empty()) return false;
  for (const EngineConnectEvent& event : events) {
    // Events with resource -1 belong to the task as a whole. For the others the maps make the log
    // of a resource and thread at its first event.
    if (event.resource == -1) {
      connection_log_.Append(event.record);
    } else {
      resource_logs_[event.resource][event.thread].Append(event.record);
    }
  }
  return true;
}

// Asks for what has to be known after the engine task is gone, so it belongs before the handle is
// given up. The byte count and the modification date are taken only in state 11.
void CGenericTask::CollectFinalInfo() {
  CDownloadTask::CollectFinalInfo();
  if (record_.state == 11 && engine_handle_) {
    uint64_t read = 0;
    if (OVIX_ENGINE(engine(), get_origin_readbytes)(engine_handle_, &read) == 0) {
      VARIANT* slot = FindSlot(vrnTaskProp_OriginReadBytes);
      GiveInteger(*slot, VT_UI8, static_cast<int64_t>(read));
    }
    if (const auto modified = ReadEngineText(OVIX_ENGINE(engine(), get_last_modified)))
      GiveText(*FindSlot(vrnTaskProp_LastModify), *modified);
  }
  // The value is thrown away; the read is made for its side effect. It leaves the id in
  // gcid_text_, from which GetClassValue answers once there is no handle.
  VARIANT ignored{};
  Get(vrnTaskProp_GenericGCID, ignored);
  VariantClear(&ignored);
  if (engine_handle_) OVIX_ENGINE(engine(), get_failure_detail)(engine_handle_, &failure_code_);
}

// The buffer allows two bytes for each of the 1024 units, and one more byte that stays zero.
// `length` goes in as the capacity and comes back as the count, which is held to 0 to 2048 before
// it is used.
std::optional<std::wstring> CGenericTask::ReadEngineText(dunmere::fn::read_task_text* read) {
  std::string buffer(kEngineTextCapacity * 2 + 1, '\0');
  auto length = static_cast<int32_t>(kEngineTextCapacity * 2);
  if (read(engine_handle_, buffer.data(), &length) != 0) return std::nullopt;
  const auto size = static_cast<size_t>(std::clamp<int32_t>(length, 0, kEngineTextCapacity * 2));
  return WideFromEngine(std::string_view(buffer.data(), size), kEngineTextCapacity);
}

bool CGenericTask::GetClassValue(uint32_t id, VARIANT& out) {
  // The values that GiveRecordValue knows are settled here, including a refusal; the switch sees
  // just the ids it leaves open.
  if (const auto given = GiveRecordValue(id, record_, out)) return *given;
  switch (id) {
    case vrnTaskProp_FileSize:
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(record_.file_size));
    case vrnTaskProp_CID: {
      // The engine is not asked for the id until the last polled record says that it is ready.
      if (!engine_handle_ || !record_.id_ready) return false;
      uint8_t digest[20] = {};
      if (OVIX_ENGINE(engine(), query_part_cid)(engine_handle_, digest) != 0) return false;
      cid_text_ = BytesToHexText(digest);
      return GiveText(out, cid_text_);
    }
    case vrnTaskProp_DownloadSpd:
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(download_sampler_.Speed()));
    case vrnTaskProp_UploadSpd:
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(upload_sampler_.Speed()));
    // The same bytes that AppendChangeRecord sends, built from the last poll without asking the
    // engine again.
    case vrnTaskProp_TaskInfo: {
      base::ByteWriter writer;
      record_.AppendTo(writer);
      return GiveByteArray(out, writer.bytes());
    }
    case vrnTaskProp_PeersInfo: {
      if (!engine_handle_) return false;
      uint8_t engine_record[dunmere::kTaskRecordSize] = {};
      // Asked anew, because the count in record_ may be older than the resources that are walked
      // below.
      if (OVIX_ENGINE(engine(), query_task_info)(engine_handle_, engine_record) != 0) return false;
      uint32_t in_all = 0;
      std::memcpy(&in_all, engine_record + dunmere::task_record::kResourcesInAll, 4);
      base::ByteWriter writer;
      writer.Write<uint32_t>(vrnTaskType_Generic);
      writer.Write<uint32_t>(in_all);
      for (uint32_t index = 0; index < in_all; ++index) {
        uint8_t resource[dunmere::kResourceRecordSize] = {};
        // The count is already written, so one resource without an answer fails the whole read;
        // leaving it out would make the count wrong.
        if (OVIX_ENGINE(engine(), query_resource_info)(engine_handle_, static_cast<int32_t>(index),
                                                       resource) != 0)
          return false;
        base::ByteReader reader(resource);
        const auto state = reader.Read<uint32_t>();
        const auto url_length = std::min<uint32_t>(reader.Read<uint32_t>(), 1024);
        const std::wstring url = WideFromEngine(reader.ReadText(url_length), 1024).value_or(L"");
        // Each entry fills the 2080 bytes it announces: 16 of numbers, 12 copied, 2048 of address
        // and 4 of zeros. With the 8 bytes in front, three resources make 6248 bytes.
        writer.Write<uint32_t>(kResourceRecordSize);
        writer.Write<uint32_t>(index);
        writer.Write<uint32_t>(state);
        writer.Write<uint32_t>(0);
        // Offset 1032 lies behind the state, the length and the 1024 bytes of the address in the
        // engine's resource record.
        writer.WriteBytes(base::ByteSpan(resource + 1032, 12));
        writer.WriteUtf16(url);
        writer.WriteZeros((1024 - url.size()) * 2);
        writer.Write<uint32_t>(0);
      }
      return GiveByteArray(out, writer.bytes());
    }
    case vrnTaskProp_OriginUsable:
      return GiveInteger(out, VT_BOOL, static_cast<int16_t>(record_.origin_usable));
    case vrnTaskProp_OriginSupportRange:
      return GiveInteger(out, VT_BOOL, static_cast<int16_t>(record_.origin_ranges));
    case vrnTaskProp_UsingResCount:
      return GiveInteger(out, VT_I4, record_.in_use);
    case vrnTaskProp_AddedResCount:
      return GiveInteger(out, VT_I4, record_.added);
    case vrnTaskProp_SumResCount:
      return GiveInteger(out, VT_I4, record_.in_all);
    case vrnTaskProp_ServerResCount:
      return GiveInteger(out, VT_I4, record_.server);
    case vrnTaskProp_GenericGCID: {
      // Without an engine task the text read last answers; an engine that cannot give one fails
      // the read rather than pass an empty text for an id.
      if (engine_handle_) {
        uint8_t digest[20] = {};
        if (OVIX_ENGINE(engine(), get_task_gcid)(engine_handle_, digest, 20) != 0) return false;
        gcid_text_ = BytesToHexText(digest);
      }
      return GiveText(out, gcid_text_);
    }
    case vrnTaskProp_ResFileName: {
      if (!engine_handle_) return false;
      const auto name = ReadEngineText(OVIX_ENGINE(engine(), get_file_name));
      return name && GiveText(out, *name);
    }
  }
  return false;
}

bool CGenericTask::SetClassValue(uint32_t id, const VARIANT& value) {
  switch (id) {
    case vrnTaskProp_Predownload:
      // A value that is not a VT_BOOL switches the predownload off and still counts as accepted.
      // Start looks at this member, so it has to be set before the task is started.
      predownload_ = value.vt == VT_BOOL ? static_cast<int16_t>(value.boolVal) : 0;
      return true;
    case vrnTaskProp_ResFileName: {
      const auto name = com::TextOf(value);
      // A null BSTR is refused, and so is a name given before the engine task exists.
      if (!name || !value.bstrVal || !engine_handle_) return false;
      const EngineText narrow(*name);
      return OVIX_ENGINE(engine(), set_file_name)(engine_handle_, narrow.data(), narrow.size()) ==
             0;
    }
  }
  return false;
}

bool CGenericTask::InvokeHandler(vrnTaskHandler handler, const VARIANT& in, VARIANT& out) {
  // Holds for the handlers of the base class too, since they are reached through the default case.
  if (!engine_handle_) return false;
  switch (handler) {
    case vrnTaskHandler_GetThreadConnectionInfo: {
      // The resource is in the high half and the thread in the low half: 12884901890 means
      // resource 3, thread 2. An input that is no integer becomes -1 in both halves and finds no
      // log, because events of resource -1 are kept elsewhere.
      const auto position = static_cast<uint64_t>(com::IntegerOf(in).value_or(-1));
      const auto resource = static_cast<int32_t>(position >> 32);
      const auto thread = static_cast<int32_t>(position);
      const auto logs = resource_logs_.find(resource);
      if (logs == resource_logs_.end()) return false;
      const auto log = logs->second.find(thread);
      if (log == logs->second.end() || log->second.records().empty()) return false;
      // The reply starts with the resource, the thread and the number of records, and the records
      // follow in the order of the log.
      base::ByteWriter writer;
      writer.Write<uint32_t>(static_cast<uint32_t>(resource));
      writer.Write<uint32_t>(static_cast<uint32_t>(thread));
      writer.Write<uint32_t>(static_cast<uint32_t>(log->second.records().size()));
      for (const auto& record : log->second.records()) record.AppendTo(writer);
      return GiveByteArray(out, writer.bytes());
    }
    case vrnTaskHandler_GetTaskURL: {
      const auto url = ReadEngineText(OVIX_ENGINE(engine(), get_task_url));
      return url && GiveText(out, *url);
    }
    case vrnTaskHandler_SetRecommendInfo:
      return OVIX_ENGINE(engine(), set_recommend_info)(
                 engine_handle_, static_cast<int32_t>(com::IntegerOf(in).value_or(0))) == 0;
    default:
      return CDownloadTask::InvokeHandler(handler, in, out);
  }
}

}  // namespace ovix::haulder
