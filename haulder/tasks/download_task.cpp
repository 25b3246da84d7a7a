#include "haulder/tasks/download_task.h"

#include <algorithm>

#include "common/base/encoding.h"
#include "common/base/format.h"
#include "common/base/path.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/com/variant.h"
#include "haulder/tasks/byte_array.h"
#include "haulder/tasks/entry_parser.h"
#include "haulder/tasks/task_values.h"

namespace ovix::haulder {
namespace {

constexpr uint32_t kLastTaskId = 0xFFFFFFFF;
constexpr uint32_t kProxyEntrySize = 4 + 1544;
constexpr uint32_t kConnectionInfoGate = 5;
constexpr size_t kLongestLogText = 255;

uint32_t next_task_id = 1;

}  // namespace

uint32_t NextTaskId() {
  if (next_task_id == kLastTaskId) return 0;
  return next_task_id++;
}

std::wstring JoinTaskPath(const std::wstring& folder, const std::wstring& name) {
  return folder.empty() ? name : base::JoinPath(folder, name);
}

std::wstring BytesToHexText(base::ByteSpan bytes) {
  return base::ToWide(base::ToHex(bytes));
}

std::optional<base::Bytes> HexTextToBytes(std::wstring_view text, size_t& capacity) {
  const size_t count = text.size() / 2;
  if (count > capacity) {
    capacity = count;
    return std::nullopt;
  }
  base::Bytes bytes;
  for (size_t i = 0; i < count; ++i) {
    uint8_t value = 0;
    for (const wchar_t unit : text.substr(2 * i, 2)) {
      const auto c = static_cast<char>(unit & 0xFF);
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) break;
      value = static_cast<uint8_t>(value << 4 | digit);
    }
    bytes.push_back(value);
  }
  return bytes;
}

void ConnectionLogRecord::AppendTo(base::ByteWriter& writer) const {
  writer.Write<uint32_t>(kSize);
  writer.Write<uint32_t>(kind);
  const std::wstring_view shown = base::CutText(text, kTextUnits - 1);
  writer.WriteUtf16(shown);
  writer.WriteZeros((kTextUnits - shown.size()) * 2);
}

void ConnectionLog::Append(ConnectionLogRecord record) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  record.text = std::wstring(base::CutText(
      base::Format(L"%02d:%02d:%02d %ls", now.wHour, now.wMinute, now.wSecond, record.text),
      kLongestLogText));
  if (records_.size() >= kLongest) records_.pop_front();
  records_.push_back(std::move(record));
}

// clang-format off
const PropertyDescriptor kBaseTable[] = {
    {vrnTaskProp_URL, true, true, 1, &CDownloadTask::BaseSetter, nullptr},
    {vrnTaskProp_TaskType, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_RefURL, true, true, 1, &CDownloadTask::BaseSetter, nullptr},
    {vrnTaskProp_Desc, true, true, 1, &CDownloadTask::BaseSetter, nullptr},
    {vrnTaskProp_FilePath, true, true, 1, &CDownloadTask::BaseSetter, nullptr},
    {vrnTaskProp_FileName, true, true, 1, &CDownloadTask::BaseSetter, &CDownloadTask::BaseGetter},
    {vrnTaskProp_TaskID, true, false, 1, nullptr, &CDownloadTask::BaseGetter},
    {vrnTaskProp_FileSize, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_CID, true, false, 1, nullptr, &CDownloadTask::BaseGetter},
    {vrnTaskProp_Running, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_State, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_FileCreate, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_RcvBytes, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_SendBytes, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_DownloadSpd, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_UploadSpd, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_CompleteSize, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_ConnectionInfo, true, false, 1, nullptr, &CDownloadTask::BaseGetter},
    {vrnTaskProp_PeersInfo, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_TaskInfo, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_IOBufferSize, false, true, 0, nullptr, nullptr},
    {vrnTaskProp_RetryStrategy, false, true, 0, nullptr, nullptr},
    {vrnTaskProp_ProxyInfo, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_DownloadType, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_DispatchStrategy, true, true, 1, &CDownloadTask::BaseSetter, &CDownloadTask::BaseGetter},
    {vrnTaskProp_FailureCode, true, false, 1, nullptr, &CDownloadTask::BaseGetter},
    {vrnTaskProp_PreState, true, false, 1, nullptr, &CDownloadTask::BaseGetter},
    {vrnTaskProp_ForceNewTask, true, true, 1, &CDownloadTask::BaseSetter, &CDownloadTask::BaseGetter},
};
// clang-format on

const PropertyMap CDownloadTask::kBaseMap = {nullptr, kBaseTable};

CDownloadTask::CDownloadTask(TaskOwner& owner, const DownloadEngineTable* engine,
                             const std::wstring* url)
    : engine_(engine), owner_(owner), task_id_(NextTaskId()) {
  if (url) Set(vrnTaskProp_URL, com::Variant::Text(*url).get(), true);
}

CDownloadTask::~CDownloadTask() = default;

const PropertyMap* CDownloadTask::GetPropertyMap() const {
  return &kBaseMap;
}

bool CDownloadTask::BaseSetter(CPropertyStore& store, uint32_t id, const VARIANT& value) {
  auto& task = static_cast<CDownloadTask&>(store);
  const std::wstring text(com::TextOf(value).value_or(L""));
  switch (id) {
    case vrnTaskProp_URL:
      task.url_ = text;
      break;
    case vrnTaskProp_RefURL:
      task.ref_url_ = text;
      break;
    case vrnTaskProp_Desc:
      task.description_ = text;
      break;
    case vrnTaskProp_FilePath:
      task.file_path_ = text;
      break;
    case vrnTaskProp_FileName:
      task.file_name_ = text;
      break;
    case vrnTaskProp_DispatchStrategy: {
      VARIANT ignored{};
      task.InvokeHandler(vrnTaskHandler_SetDispatchStrategy, value, ignored);
      VariantClear(&ignored);
      break;
    }
    case vrnTaskProp_ForceNewTask:
      task.force_new_task_ = value.vt == VT_BOOL ? static_cast<int16_t>(value.boolVal) : 0;
      break;
  }
  return true;
}

bool CDownloadTask::BaseGetter(CPropertyStore& store, uint32_t id, VARIANT& out) {
  auto& task = static_cast<CDownloadTask&>(store);
  switch (id) {
    case vrnTaskProp_FileName:
      return GiveText(out, task.file_name_);
    case vrnTaskProp_TaskID:
      return GiveInteger(out, VT_I4, task.task_id_);
    case vrnTaskProp_FailureCode:
      return GiveInteger(out, VT_I4, task.failure_code_);
    case vrnTaskProp_PreState:
      return GiveInteger(out, VT_I4, task.pre_state_);
    case vrnTaskProp_ForceNewTask:
      return GiveInteger(out, VT_BOOL, static_cast<int16_t>(task.force_new_task_));
    case vrnTaskProp_CID:
      return task.engine_handle_ ? task.GetClassValue(id, out) : GiveText(out, task.cid_text_);
    case vrnTaskProp_ConnectionInfo: {
      const auto& records = task.connection_log_.records();
      if (records.empty()) return false;
      base::ByteWriter writer;
      writer.Write<uint32_t>(static_cast<uint32_t>(records.size()));
      for (const auto& record : records) record.AppendTo(writer);
      return GiveByteArray(out, writer.bytes());
    }
    case vrnTaskProp_DispatchStrategy: {
      const VARIANT* slot = task.FindSlot(id);
      return task.engine_handle_ && slot && CopyValue(out, *slot);
    }
  }
  return false;
}

bool CDownloadTask::ClassGetter(CPropertyStore& store, uint32_t id, VARIANT& out) {
  return static_cast<CDownloadTask&>(store).GetClassValue(id, out);
}

bool CDownloadTask::ClassSetter(CPropertyStore& store, uint32_t id, const VARIANT& value) {
  return static_cast<CDownloadTask&>(store).SetClassValue(id, value);
}

bool CDownloadTask::Start() {
  if (engine_handle_) return true;
  failure_code_ = 0;
  pre_state_ = -1;
  const bool continued = IsTempFileExist() && force_new_task_ == 0;
  if (!(continued ? CreateContinuedTask() : CreateNewTask())) return false;
  if (!ApplyTaskSettings()) return false;
  if (OVIX_ENGINE(engine(), start_task)(engine_handle_) != 0) return false;
  owner_.ReportTaskNow(false);
  owner_.AddToManager();
  return true;
}

bool CDownloadTask::StartUpload() {
  if (!CreateUploadTask()) return false;
  if (OVIX_ENGINE(engine(), start_task)(engine_handle_) != 0) {
    // A failed upload start leaves no engine task behind.
    DeleteEngineTask();
    return false;
  }
  owner_.ReportTaskNow(false);
  owner_.AddToManager();
  return true;
}

bool CDownloadTask::Stop() {
  if (!engine_handle_) return true;
  CollectFinalInfo();
  if (owner_.stop_requested()) {
    owner_.ReportTaskNow(false);
    // A client that started the task again inside that report keeps it running.
    if (!owner_.stop_requested()) return true;
  }
  if (OVIX_ENGINE(engine(), stop_task)(engine_handle_) != 0) return false;
  owner_.ReportTaskNow(true);
  if (OVIX_ENGINE(engine(), delete_task)(engine_handle_) != 0) return false;
  ClearHandle();
  return true;
}

void CDownloadTask::CollectFinalInfo() {
  VARIANT ignored{};
  Get(vrnTaskProp_CID, ignored);
  VariantClear(&ignored);
}

bool CDownloadTask::ApplyTaskSettings() {
  if (!engine_handle_) return false;
  if (const VARIANT* size = FindSlot(vrnTaskProp_IOBufferSize); size && size->vt == VT_I4)
    OVIX_ENGINE(engine(), set_iobuffer_size)(engine_handle_, size->lVal);
  if (const VARIANT* retry = FindSlot(vrnTaskProp_RetryStrategy)) {
    if (const auto bytes = ReadByteArray(*retry, 4)) {
      base::ByteReader reader(*bytes);
      const auto count = reader.Read<uint32_t>();
      // The count is checked against the bytes that are there.
      for (uint32_t i = 0; i < count && reader.remaining() >= 12; ++i) {
        const auto a = reader.Read<uint32_t>();
        const auto b = reader.Read<uint32_t>();
        const auto c = reader.Read<uint32_t>();
        OVIX_ENGINE(engine(), set_retry_strategy)(engine_handle_, a, b, c);
      }
    }
  }
  com::Variant proxies;
  if (owner_.GetManagerConfig(vrnDownloadCfg_TaskProxy, *proxies.put())) {
    if (const auto bytes = ReadByteArray(proxies.get(), 4)) {
      base::ByteReader reader(*bytes);
      const auto count = reader.Read<uint32_t>();
      static constexpr int32_t kUses[][5] = {{0, 3, -1}, {1, 8, 9, -1}, {2, 4, 6, 7, -1}};
      for (uint32_t i = 0; i < count && reader.remaining() >= kProxyEntrySize; ++i) {
        const auto proxy_class = reader.Read<uint32_t>();
        const auto engine_record = ConvertProxyRecord(reader.ReadBytes(1544));
        if (proxy_class >= std::size(kUses)) continue;
        for (const int32_t use : kUses[proxy_class]) {
          if (use < 0) break;
          OVIX_ENGINE(engine(), set_proxy_info)(engine_handle_, use, engine_record.data());
        }
      }
    }
  }
  const VARIANT* type = FindSlot(vrnTaskProp_DownloadType);
  OVIX_ENGINE(engine(), set_task_type)(engine_handle_, type && type->vt == VT_I4 ? type->lVal : 0);
  if (const VARIANT* dispatch = FindSlot(vrnTaskProp_DispatchStrategy);
      dispatch && dispatch->vt == VT_I4) {
    const com::Variant strategy(*dispatch);
    VARIANT ignored{};
    InvokeHandler(vrnTaskHandler_SetDispatchStrategy, strategy.get(), ignored);
    VariantClear(&ignored);
  }
  return true;
}

bool CDownloadTask::InvokeHandler(vrnTaskHandler handler, const VARIANT& in, VARIANT& out) {
  if (!engine_handle_) return false;
  const int32_t number = static_cast<int32_t>(com::IntegerOf(in).value_or(0));
  switch (handler) {
    case vrnTaskHandler_IsDispatchSupported:
      return GiveInteger(
          out, VT_BOOL,
          OVIX_ENGINE(engine(), is_support_dispatch_strategy)(engine_handle_, number) == 0);
    case vrnTaskHandler_SetDispatchStrategy: {
      if (OVIX_ENGINE(engine(), set_dispatch_strategy)(engine_handle_, number) != 0) return false;
      VARIANT* slot = FindSlot(vrnTaskProp_DispatchStrategy);
      return slot && CopyValue(*slot, in);
    }
    case vrnTaskHandler_GetPlayURL: {
      const auto url = MakePlayUrl(number, file_name_);
      return url && GiveText(out, *url);
    }
    case vrnTaskHandler_SetThreadNum: {
      const auto counts = static_cast<uint64_t>(com::IntegerOf(in).value_or(0));
      return GiveInteger(
          out, VT_I4,
          OVIX_ENGINE(engine(), set_thread_num)(engine_handle_, static_cast<uint32_t>(counts >> 32),
                                                static_cast<uint32_t>(counts)));
    }
    case vrnTaskHandler_SetCompleteFileName: {
      const EngineText name(com::TextOf(in).value_or(L""));
      return GiveInteger(
          out, VT_I4,
          OVIX_ENGINE(engine(), set_complete_file_name)(engine_handle_, name.data(), name.size()));
    }
    default:
      return false;
  }
}

std::optional<std::wstring> CDownloadTask::MakePlayUrl(int32_t number, std::wstring_view path) {
  uint64_t id = 0;
  if (OVIX_ENGINE(engine(), get_play_id)(engine_handle_, &id) != 0) return std::nullopt;
  const std::wstring key = base::Format(L"%I64d&%d", static_cast<int64_t>(id), number);
  const auto port = static_cast<uint16_t>(OVIX_ENGINE(engine(), get_play_port)());
  return base::Format(L"http://127.0.0.1:%d/%ls%ls", port, EncodeBase64Text(key),
                      std::wstring(base::ExtensionOf(path)));
}

bool CDownloadTask::QueryConnectionInfo() {
  if (!engine_handle_) return false;
  if (++tick_counter_ < kConnectionInfoGate) return false;
  tick_counter_ = 0;
  return true;
}

std::vector<EngineConnectEvent> CDownloadTask::ReadConnectEvents() {
  std::vector<EngineConnectEvent> events;
  if (!engine_handle_) return events;
  static std::vector<uint8_t> buffer(dunmere::kConnectEventBufferSize);
  int32_t length = 0;
  if (OVIX_ENGINE(engine(), query_new_connect_info)(
          engine_handle_, buffer.data(), static_cast<int32_t>(buffer.size()), &length) != 0 ||
      length <= 0) {
    return events;
  }
  const auto count = static_cast<int8_t>(buffer[0]);
  base::ByteReader reader(
      base::ByteSpan(buffer).first(std::min<size_t>(static_cast<size_t>(length), buffer.size())));
  reader.Skip(4);
  for (int i = 0; i < count && reader.ok(); ++i) {
    EngineConnectEvent event{};
    event.resource = reader.Read<int32_t>();
    event.thread = reader.Read<int32_t>();
    event.record.kind = reader.Read<uint32_t>();
    const auto size = reader.Read<uint32_t>();
    const std::string_view text = reader.ReadText(size);
    if (!reader.ok()) break;
    const auto wide = WideFromEngine(text, ConnectionLogRecord::kTextUnits);
    if (!wide) continue;
    event.record.text = *wide;
    events.push_back(std::move(event));
  }
  return events;
}

bool CDownloadTask::IsDead(DWORD milliseconds) {
  return !IsEnded() && GetState() != 11 &&
         GetTickCount() - download_sampler_.last_change_tick() >= milliseconds;
}

void CDownloadTask::DeleteEngineTask() {
  if (!engine_handle_) return;
  OVIX_ENGINE(engine(), stop_task)(engine_handle_);
  OVIX_ENGINE(engine(), delete_task)(engine_handle_);
  ClearHandle();
}

void CDownloadTask::ClearHandle() {
  engine_handle_ = 0;
  download_sampler_.Restart();
  upload_sampler_.Restart();
}

void CDownloadTask::SetTaskTypeProperty(vrnTaskType type) {
  Set(vrnTaskProp_TaskType, com::Variant::Integer(VT_I4, type).get(), true);
}

}  // namespace ovix::haulder
