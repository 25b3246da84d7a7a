#include "haulder/tests/service_client.h"

#include <algorithm>
#include <stdexcept>

#include "common/base/bytes.h"
#include "common/base/handle.h"
#include "common/com/create.h"
#include "common/interfaces/haulder_verify.h"
#include "tests/support/wait.h"

namespace ovix::haulder::test {

STDMETHODIMP Sink::TasksChanges(long count, VARIANT value, long* alive) {
  *alive = 1;
  event_ticks.push_back(GetTickCount());
  if (count == 0) {
    ++keep_alives;
    return S_OK;
  }
  const auto bytes = com::BytesOf(value);
  if (!bytes) return E_FAIL;
  arrays.emplace_back(count, std::vector<uint8_t>(bytes->begin(), bytes->end()));
  std::vector<TaskRecord> batch;
  base::ByteReader reader(*bytes);
  for (long i = 0; i < count && reader.remaining() >= 8; ++i) {
    const size_t start = reader.position();
    TaskRecord record;
    record.size = reader.Read<uint32_t>();
    record.type = reader.Read<uint32_t>();
    record.task_id = reader.Read<uint32_t>();
    record.state = reader.Read<int32_t>();
    record.changed = reader.Read<uint8_t>();
    reader.Skip(7);
    record.speed = reader.Read<uint64_t>();
    reader.Skip(8);
    record.file_size = reader.Read<uint64_t>();
    record.completed = reader.Read<uint64_t>();
    reader.Skip(16);
    record.received = reader.Read<uint64_t>();
    reader.Skip(24);
    const std::wstring name = reader.ReadUtf16(1024);
    record.file_name = name.substr(0, name.find(L'\0'));
    reader.Skip(start + record.size - reader.position());
    batch.push_back(record);
  }
  records.insert(records.end(), batch.begin(), batch.end());
  if (on_records) on_records(batch);
  return S_OK;
}

STDMETHODIMP Sink::ConfigChanges(long key, VARIANT value) {
  config_changes.emplace_back(key, com::Variant(value));
  return S_OK;
}

STDMETHODIMP Sink::UtilityNotify(long key, VARIANT result, long cookie) {
  utility_events.push_back({key, com::Variant(result), cookie});
  return S_OK;
}

STDMETHODIMP Sink::ReimportNotify(vrnTaskType type, long progress, long error, VARIANT config,
                                  long cookie, long*) {
  reimport_events.push_back({type, progress, error, com::Variant(config), cookie});
  return S_OK;
}

com::Variant MakeVerifyValue() {
  const auto words = MakeVerifyWords(GetCurrentProcessId(), GetTickCount());
  base::ByteWriter writer;
  for (const uint32_t word : words) writer.Write<uint32_t>(word);
  return com::Variant::ByteArray(writer.bytes());
}

Client::Client() {
  service = com::CreateInstance<IVrnDownloadService>(CLSID_VrnDownloadService, CLSCTX_LOCAL_SERVER);
  if (!service) throw std::runtime_error("no download service");
  if (FAILED(service->Connect(2048, MakeVerifyValue().get(), manager.put())) || !manager)
    throw std::runtime_error("no manager");
  if (FAILED(connection.Advise(manager.get(), IID_IVrnDownloadEvents, sink.get())))
    throw std::runtime_error("no events");
}

com::Ptr<IVrnTask> Client::CreateTask(const std::wstring& url, const std::wstring& folder,
                                      const std::wstring& name) {
  com::Ptr<IVrnTask> task;
  if (FAILED(manager->CreateTask(com::Variant::Text(url).get(), task.put()))) return nullptr;
  task->SetValue(vrnTaskProp_FilePath, com::Variant::Text(folder).get());
  if (!name.empty()) task->SetValue(vrnTaskProp_FileName, com::Variant::Text(name).get());
  return task;
}

bool ServiceRunning() {
  const base::UniqueHandle event(OpenEventW(SYNCHRONIZE, FALSE, L"_PELLCOURT_EXIT_EVENT_"));
  return static_cast<bool>(event);
}

bool HasState(const Sink& sink, int32_t state) {
  return std::ranges::any_of(sink.records, [&](const TaskRecord& r) { return r.state == state; });
}

std::optional<int64_t> ServerTimeOut(Client& client) {
  com::Variant value;
  if (FAILED(client.manager->GetDownloadConfig(vrnDownloadCfg_ServerTimeOut, value.put())))
    return std::nullopt;
  return com::IntegerOf(value.get());
}

bool StoreServerTimeOut(int32_t seconds) {
  {
    Client client;
    if (client.manager->SetDownloadConfig(vrnDownloadCfg_ServerTimeOut,
                                          com::Variant::Integer(VT_I4, seconds).get()) != S_OK)
      return false;
  }
  return ovix::test::WaitUntil([] { return !ServiceRunning(); });
}

}  // namespace ovix::haulder::test
