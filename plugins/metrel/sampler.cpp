#include "plugins/metrel/sampler.h"

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include "common/base/handle.h"
#include "common/base/text.h"
#include "common/com_utility/module_name.h"
#include "common/com_utility/setting.h"
#include "common/com_utility/string_setter.h"

namespace ovix::metrel {
namespace {

constexpr ULONG kReportTimer = 301;
constexpr ULONG kSampleTimer = 302;
constexpr char kSection[] = "properties_stat";

uint64_t ToUnits(const FILETIME& time) {
  return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

struct CpuTimes {
  uint64_t kernel_ms;
  uint64_t user_ms;
};

std::optional<CpuTimes> ProcessCpuTimes() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return {};
  return CpuTimes{CpuMilliseconds(ToUnits(kernel)), CpuMilliseconds(ToUnits(user))};
}

std::vector<std::string> ModulePaths() {
  std::vector<std::string> paths;
  const base::UniqueHandle snapshot =
      base::AdoptHandle(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId()));
  if (!snapshot) return paths;
  MODULEENTRY32W entry = {.dwSize = sizeof entry};
  for (BOOL more = Module32FirstW(snapshot.get(), &entry); more;
       more = Module32NextW(snapshot.get(), &entry)) {
    paths.push_back(base::ToNarrow(entry.szExePath));
  }
  return paths;
}

}  // namespace

GUID MetrelReportId() {
  static const GUID id = com_utility::GuidFromString("{70DB9E39-08C1-4b90-910D-D1EB3A2FE5C1}");
  return id;
}

CMetrelControlImp::CMetrelControlImp(IPluginHost* host) : root_(com_utility::vrn_data::New()) {
  using com_utility::setting;
  plan_ = InitialPlan(setting::get_int(kSection, "stat_timer", 2),
                      setting::get_int(kSection, "stat_time_max", 600));
  retry_limit_ = setting::get_int(kSection, "stat_retry_times", 3);
  retry_interval_ms_ =
      SecondsToMilliseconds(setting::get_int(kSection, "stat_retry_interval", 180));
  if (host) {
    host->QueryService(IID_IUploadCounter, upload_counter_.put_void());
    host->QueryService(IID_IIoMonitor, io_monitor_.put_void());
    com::Ptr<IUnknown> engine_stat;
    host->GetService(IID_IEngineStat, engine_stat.put_void());
    engine_stat_ = engine_stat.As<IStatObject>();
  }
}

void CMetrelControlImp::Attach(IPluginHost* host) {
  if (!host || FAILED(host->QueryService(IID_IVrnStatistics, statistics_.put_void()))) {
    statistics_.reset();
    return;
  }
  if (!statistics_) return;
  statistics_->AddStatObject(self());
  RequestReport();
}

void CMetrelControlImp::Detach() {
  if (io_monitor_) io_monitor_->Stop();
  io_monitor_.reset();
  if (statistics_) statistics_->RemoveStatObject(self());
  statistics_.reset();
  KillAllTimers();
  root_.clear();
  samples_.clear();
}

void CMetrelControlImp::OnEngineStatAdded(IUnknown* object) {
  engine_stat_ = com::Query<IStatObject>(object);
}

void CMetrelControlImp::OnServiceRemoved(REFIID service) {
  if (service == IID_IEngineStat) {
    engine_stat_.reset();
  } else if (service == IID_IVrnStatistics && statistics_) {
    // Held while it is told, since the call may be the service's last.
    const auto statistics = std::move(statistics_);
    statistics->RemoveStatObject(self());
  } else if (service == IID_IIoMonitor && io_monitor_) {
    io_monitor_->Stop();
    io_monitor_.reset();
  }
}

STDMETHODIMP CMetrelControlImp::GetName(IStringSetter* name) {
  if (!name) return E_POINTER;
  return name->SetString(com_utility::ToTag("metrel"));
}

STDMETHODIMP CMetrelControlImp::GetData(IUnknown** data) {
  if (!data) return E_POINTER;
  *data = root_ ? static_cast<IUnknown*>(com::Ptr<IDataNode>(root_.node()).Detach()) : nullptr;
  return *data ? S_OK : E_FAIL;
}

void CMetrelControlImp::RequestReport() {
  if (!statistics_) return;
  root_.set_name("metrel_stat");
  statistics_->ReportStatObject(MetrelReportId(), self());
}

STDMETHODIMP CMetrelControlImp::OnReportResult(GUID report_id, LONG error, IDataNode* result) {
  if (report_id != MetrelReportId()) return S_OK;
  return com::Guard([&] {
    if (error != 0) {
      if (++counter_ < retry_limit_) {
        SetTimer(kReportTimer, retry_interval_ms_);
      } else {
        // Silent for the rest of the run.
        root_.clear();
      }
      return S_OK;
    }
    counter_ = 0;
    root_.clear();
    com_utility::vrn_data answer;
    answer.attach(result);
    const auto schedule =
        ScheduleFromAnswer(answer.get_int64("stat_strategy", -1), answer.get_int64("stat_unit", 0),
                           answer.get_int64("stat_time", 0));
    if (!schedule) return S_OK;
    plan_ = schedule->plan;
    if (schedule->delay_seconds == 0) {
      StartSampling();
    } else {
      SetTimer(kReportTimer, SecondsToMilliseconds(schedule->delay_seconds));
    }
    return S_OK;
  });
}

void CMetrelControlImp::on_timeout(ULONG id) {
  if (id == kReportTimer) {
    RequestReport();
  } else if (id == kSampleTimer) {
    if (++counter_ < plan_.limit) {
      TakeSample();
      SetTimer(kSampleTimer, plan_.interval_ms);
      return;
    }
    BuildReport();
    baseline_ = {};
    counter_ = 0;
    samples_.clear();
    RequestReport();
  }
}

uint64_t CMetrelControlImp::Downloaded() const {
  com::Ptr<IUnknown> data;
  if (!engine_stat_ || FAILED(engine_stat_->GetData(data.put()))) return 0;
  com_utility::vrn_data node;
  node.attach(data.get());
  return static_cast<uint64_t>(node.get_int64("total_download_bytes", 0));
}

uint64_t CMetrelControlImp::Uploaded() const {
  LONGLONG bytes = 0;
  if (!upload_counter_ || FAILED(upload_counter_->GetTotalBytes(0, &bytes))) return 0;
  return static_cast<uint64_t>(bytes);
}

void CMetrelControlImp::StartSampling() {
  if (const auto times = ProcessCpuTimes()) {
    baseline_.tick = GetTickCount64();
    baseline_.kernel_ms = times->kernel_ms;
    baseline_.user_ms = times->user_ms;
    baseline_.upload = Uploaded();
    baseline_.download = Downloaded();
    GetProcessIoCounters(GetCurrentProcess(), &baseline_.io);
  }
  if (io_monitor_) io_monitor_->Start();
  SetTimer(kSampleTimer, plan_.interval_ms);
}

void CMetrelControlImp::TakeSample() {
  const auto times = ProcessCpuTimes();
  if (!times) return;
  SampleRecord record;
  const uint64_t tick = GetTickCount64();
  record.cpu_kernel_time = static_cast<uint32_t>(times->kernel_ms - baseline_.kernel_ms);
  record.cpu_user_time = static_cast<uint32_t>(times->user_ms - baseline_.user_ms);
  record.cpu_unit_time = static_cast<uint32_t>(tick - baseline_.tick);
  baseline_.kernel_ms = times->kernel_ms;
  baseline_.user_ms = times->user_ms;
  baseline_.tick = tick;
  if (upload_counter_) {
    const uint64_t uploaded = Uploaded();
    record.upload_bytes = static_cast<uint32_t>(uploaded - baseline_.upload);
    baseline_.upload = uploaded;
  }
  if (engine_stat_) {
    const uint64_t downloaded = Downloaded();
    record.download_bytes = static_cast<uint32_t>(downloaded - baseline_.download);
    baseline_.download = downloaded;
  }
  PROCESS_MEMORY_COUNTERS memory = {.cb = sizeof memory};
  if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) {
    record.memory_size = static_cast<uint32_t>(memory.WorkingSetSize);
    record.virtual_size = static_cast<uint32_t>(memory.PagefileUsage);
  }
  IO_COUNTERS io{};
  if (GetProcessIoCounters(GetCurrentProcess(), &io)) {
    record.read_count = io.ReadOperationCount - baseline_.io.ReadOperationCount;
    record.write_count = io.WriteOperationCount - baseline_.io.WriteOperationCount;
    record.other_count = io.OtherOperationCount - baseline_.io.OtherOperationCount;
    record.read_bytes = io.ReadTransferCount - baseline_.io.ReadTransferCount;
    record.write_bytes = io.WriteTransferCount - baseline_.io.WriteTransferCount;
    record.other_bytes = io.OtherTransferCount - baseline_.io.OtherTransferCount;
    baseline_.io = io;
  }
  samples_.push_back(record);
}

void CMetrelControlImp::BuildReport() {
  auto cpu_list = com_utility::vrn_data::New();
  cpu_list.set_int64("count", static_cast<LONGLONG>(samples_.size()));
  for (size_t i = 0; i < samples_.size(); ++i) {
    const SampleRecord& record = samples_[i];
    auto sample = com_utility::vrn_data::New();
    const std::pair<const char*, uint64_t> optional_keys[] = {
        {"download_bytes", record.download_bytes},   {"upload_bytes", record.upload_bytes},
        {"cpu_kernel_time", record.cpu_kernel_time}, {"cpu_user_time", record.cpu_user_time},
        {"read_count", record.read_count},           {"write_count", record.write_count},
        {"other_count", record.other_count},         {"read_bytes", record.read_bytes},
        {"write_bytes", record.write_bytes},         {"other_bytes", record.other_bytes},
    };
    sample.set_int64("cpu_unit_time", record.cpu_unit_time);
    sample.set_int64("memory_size", record.memory_size);
    sample.set_int64("virtual_size", record.virtual_size);
    for (const auto& [key, value] : optional_keys) {
      if (value != 0) sample.set_int64(key, static_cast<LONGLONG>(value));
    }
    cpu_list.put_child(std::to_string(i), sample);
  }
  root_.put_child("cpu_list", cpu_list);

  const std::vector<std::string> modules = ModulePaths();
  auto dll_list = com_utility::vrn_data::New();
  dll_list.set_int64("count", static_cast<LONGLONG>(modules.size()));
  for (size_t i = 0; i < modules.size(); ++i) dll_list.set_string(std::to_string(i), modules[i]);
  root_.put_child("dll_list", dll_list);

  if (io_monitor_) {
    io_monitor_->Stop();
    com::Ptr<IUnknown> data;
    if (SUCCEEDED(io_monitor_->GetData(data.put()))) {
      com_utility::vrn_data io_list;
      io_list.attach(data.get());
      root_.put_child("io_list", io_list);
    }
  }
}

}  // namespace ovix::metrel
