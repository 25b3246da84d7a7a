#include "marlet/core/net_downloader.h"

#include <cstdlib>
#include <ctime>

#include "common/base/bytes.h"
#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/installer_check.h"
#include "common/base/path.h"
#include "common/base/services.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/com/guard.h"
#include "common/com/variant.h"
#include "common/interfaces/haulder_verify.h"
#include "marlet/core/channel_list.h"
#include "marlet/core/codec_state.h"
#include "marlet/core/folders.h"
#include "marlet/core/library.h"
#include "marlet/core/log.h"

namespace ovix::marlet {
namespace {

constexpr wchar_t kModule[] = L"NetDownloader";
constexpr wchar_t kCodecModule[] = L"app_codec";
constexpr long kProductId = 2048;
constexpr long kDownloadType = static_cast<long>(0x80000006);
// Tells the channel-list window that a catalogue package is complete.
constexpr UINT WM_CATALOGUE_DOWNLOADED = 32772;

// Four words made afresh for each connection, from the tick count and two pseudo-random numbers.
com::Variant MakeVerifyValue() {
  const uint32_t nonce =
      static_cast<uint32_t>(std::rand()) << 16 ^ static_cast<uint32_t>(std::rand());
  const auto words = haulder::MakeVerifyWords(nonce, GetTickCount());
  base::ByteWriter writer;
  for (const uint32_t word : words) writer.Write<uint32_t>(word);
  return com::Variant::ByteArray(writer.bytes());
}

// The folder and the file name that a task's target path names. A folder path takes the url's
// last part as the name.
std::pair<std::wstring, std::wstring> SplitTarget(std::wstring_view url, std::wstring_view path) {
  std::wstring name = L"tmp";
  if (path.ends_with(L'\\')) {
    const size_t slash = url.rfind(L'/');
    if (slash != url.npos && slash + 1 < url.size()) name = url.substr(slash + 1);
    return {std::wstring(path), name};
  }
  const size_t backslash = path.rfind(L'\\');
  if (backslash == path.npos) return {L"", std::wstring(path)};
  return {std::wstring(path.substr(0, backslash + 1)), std::wstring(path.substr(backslash + 1))};
}

// Catalogue packages carry the id of the data they hold in ovixupdate.ini; the vod folder's
// updates.ini records it for the channel list.
void RecordPackageId() {
  const std::wstring source = GetUpdatesPath() + L"ovixupdate.ini";
  wchar_t id[kLongestPath + 1] = {};
  GetPrivateProfileStringW(L"vod", L"id", L"", id, static_cast<DWORD>(std::size(id)),
                           source.c_str());
  if (id[0] == L'\0') {
    LogInfo(kModule, L"Error Data %ls no id section in file %ls", L"datalite", source.c_str());
    return;
  }
  LogInfo(kModule, L"Data %ls id is %ls in file %ls", L"datalite", id, source.c_str());
  WritePrivateProfileStringW(L"datalite", L"id", id, (GetVodPath() + L"updates.ini").c_str());
  LogInfo(kModule, L"Vod data finished downloading!!!");
  if (const HWND window = ChannelListWindow())
    PostMessageW(window, WM_CATALOGUE_DOWNLOADED, WM_CATALOGUE_DOWNLOADED, 0);
}

}  // namespace

HRESULT NetDownloader::FinalConstruct() {
  LogInfo(kModule, L"Init NetDownloader");
  LogInfo(kModule, L"Begin call CoCreateInstance CLSID_VrnDownloadService");
  com::Ptr<IVrnDownloadService> service;
  const HRESULT created = CoCreateInstance(CLSID_VrnDownloadService, nullptr, CLSCTX_LOCAL_SERVER,
                                           IID_IVrnDownloadService, service.put_void());
  LogInfo(kModule, L"End call CoCreateInstance, result :%08x", static_cast<unsigned>(created));
  if (FAILED(created)) service.reset();
  Init(std::move(service));
  return S_OK;
}

void NetDownloader::Init(com::Ptr<IVrnDownloadService> service) {
  tasks_.clear();
  kinds_.clear();
  service_ = std::move(service);
  if (!service_) {
    LogInfo(kModule, L"Create NetDownloader failed.");
    return;
  }
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  LogInfo(kModule, L"Begin Connect, Productid: %d", static_cast<int>(kProductId));
  const HRESULT connected =
      service_->Connect(kProductId, MakeVerifyValue().get(), m_spDownloadManager.put());
  LogInfo(kModule, L"End Connect");
  if (connected != S_OK || !m_spDownloadManager) {
    m_spDownloadManager.reset();
    LogInfo(kModule, L"DownloadService connect failed.");
    return;
  }
  LogInfo(kModule, L" QueryInterface IID_IVrnDownloadEvents");
  // Our own interface, also when this object is a part of another one that is still being made.
  NetDownloader::QueryInterface(IID_IVrnDownloadEvents, m_spDownloadEvents.put_void());
  if (!m_spDownloadEvents) {
    LogInfo(kModule, L"m_spDownloadEvents is NULL");
    return;
  }
  LogInfo(kModule, L"AtlAdvise m_spDownloadManager, m_spDownloadEvents");
  if (FAILED(advise_.Advise(m_spDownloadManager.get(), IID_IVrnDownloadEvents,
                            m_spDownloadEvents.get()))) {
    LogInfo(kModule, L"AtlAdvise m_spDownloadManager failed.");
    // A task whose events nobody hears would never report its end.
    m_spDownloadEvents.reset();
    return;
  }
  LogInfo(kModule, L"NetDownloader init succeeded.");
}

STDMETHODIMP NetDownloader::AddTask(BSTR url, BSTR path, long kind, long* task_id) {
  return com::Guard([&] {
    CodecState& codec = TheCodecState();
    if (!m_spDownloadManager || !advise_) {
      if (kind == kCodecTask) {
        LogInfo(kModule, L"Error -- AddTask failed caused by m_spDownloadManager == NULL");
        codec.Fail();
      }
      if (task_id) *task_id = -1;
      return S_FALSE;
    }
    const std::wstring_view url_text = com::BstrView(url);
    const auto [folder, name] = SplitTarget(url_text, com::BstrView(path));
    com::Ptr<IVrnTask> task;
    m_spDownloadManager->CreateTask(com::Variant::Text(url_text).get(), task.put());
    if (!task) {
      if (kind == kCodecTask) codec.Fail();
      LogInfo(kModule, L"AddTask failed. URL: %ls", std::wstring(url_text).c_str());
      return S_FALSE;
    }
    task->SetValue(vrnTaskProp_FilePath, com::Variant::Text(folder).get());
    task->SetValue(vrnTaskProp_FileName, com::Variant::Text(name).get());
    task->SetValue(vrnTaskProp_DownloadType, com::Variant::Integer(VT_I4, kDownloadType).get());
    com::Variant id_value;
    task->GetValue(vrnTaskProp_TaskID, id_value.put());
    const long id = static_cast<long>(com::IntegerOf(id_value.get()).value_or(0));
    if (task_id) *task_id = id;
    tasks_[id] = task;
    kinds_[id] = kind;
    if (kind == kCodecTask) {
      // Its events may come while Start is still under way.
      codec.SetLastTask(id);
      codec.Reset();
      LogInfo(kModule, L"App_Codec task creaed, taskid = %d", static_cast<int>(id));
    }
    const HRESULT started = task->Start();
    if (FAILED(started)) {
      LogInfo(kModule, L"AddTask start failed, result :%08x", static_cast<unsigned>(started));
      if (kind == kCodecTask) codec.Fail();
      return S_FALSE;
    }
    return S_OK;
  });
}

STDMETHODIMP NetDownloader::GetTask(long task_id, IVrnTask** task) {
  if (!task) return E_POINTER;
  const auto found = tasks_.find(task_id);
  return found == tasks_.end() ? com::Ptr<IVrnTask>().CopyTo(task) : found->second.CopyTo(task);
}

STDMETHODIMP NetDownloader::PreRelease() {
  advise_.Unadvise();
  m_spDownloadEvents.reset();
  m_spDownloadManager.reset();
  service_.reset();
  // The tasks are proxies, which must go while COM still runs in this thread.
  tasks_.clear();
  kinds_.clear();
  return S_OK;
}

STDMETHODIMP NetDownloader::TasksChanges(long count, VARIANT records, long* alive) {
  if (alive) *alive = 1;
  if (count <= 0) return S_OK;
  return com::Guard([&] {
    const auto bytes = com::BytesOf(records);
    if (!bytes) return E_FAIL;
    const TaskRecords read = ReadTaskRecords(*bytes, count);
    for (const TaskRecord& record : read.generic) {
      const auto kind = kinds_.find(static_cast<long>(record.task_id));
      const long task_kind = kind == kinds_.end() ? 0 : kind->second;
      if (task_kind == kCodecTask) {
        OnCodecRecord(record);
      } else if (record.state == kTaskCompleted && kind != kinds_.end()) {
        // The service tells of a finished task again when it stops it: a package is taken once,
        // or the catalogue would be reloaded under the user's hands.
        kinds_.erase(kind);
        OnPackageRecord(task_kind);
      }
      LogInfo(kModule, L"GenericTask Status: %d, FileName: %ls", static_cast<int>(record.state),
              record.file_name.c_str());
    }
    if (read.generic_too_small) LogInfo(kModule, L"Error! GenericTaskInfo size too small.");
    return S_OK;
  });
}

void NetDownloader::OnCodecRecord(const TaskRecord& record) {
  LogInfo(kCodecModule, L"Netdownloader status : %d", static_cast<int>(record.state));
  CodecState& codec = TheCodecState();
  // A task of an earlier codec download may still report; only the last one speaks.
  if (static_cast<long>(record.task_id) != codec.last_task()) return;
  switch (record.state) {
    case kTaskCompleted: {
      if (codec.final()) return;
      const std::wstring path = GetCodecsPath() + record.file_name;
      std::wstring reason;
      if (!base::IsBareFileName(record.file_name)) {
        reason = L"its name is not a bare file name";
      } else if (base::CheckedInstaller::Check(path, reason)) {
        codec.Complete(path);
        LogInfo(kCodecModule, L"App_Codec download 100.");
        return;
      } else {
        DeleteFileW(path.c_str());
      }
      LogInfo(kCodecModule, L"App_Codec installer %ls refused: %ls", record.file_name.c_str(),
              reason.c_str());
      codec.Fail();
      return;
    }
    case kTaskRunning:
      if (record.file_size == 0) {
        LogInfo(kCodecModule, L"ulFileSize is 0");
        codec.SetRunning(0);
      } else {
        codec.SetRunning(RunningProgress(record.completed, record.file_size));
      }
      LogInfo(kCodecModule, L"App_Codec DownloadSpeed: %u, UploadSpeed: %u",
              static_cast<unsigned>(std::min<uint64_t>(record.download_speed, UINT32_MAX)), 0u);
      return;
    case kTaskInitial:
      LogInfo(kCodecModule, codec.progress() == kCodecDone ? L"Garbage state notify."
                                                           : L"Initialize state notify.");
      return;
    default:
      LogInfo(kCodecModule, L"App_Codec TasksChanges tsFailed");
      codec.Fail();
      return;
  }
}

void NetDownloader::OnPackageRecord(long kind) {
  if (kind == kCataloguePackage || kind == kMusicDataPackage) RecordPackageId();
}

STDMETHODIMP NetDownloader::DeadTaskNotify(VARIANT list) {
  const auto bytes = com::BytesOf(list);
  if (bytes && bytes->size() >= 4) {
    base::ByteReader reader(*bytes);
    LogInfo(kModule, L"Error -- DeadTaskCount: %d", reader.Read<int32_t>());
  }
  return S_OK;
}

STDMETHODIMP NetDownloader::ReimportNotify(vrnTaskType type, long progress, long error, VARIANT,
                                           long, long* stop) {
  LogInfo(kModule, L"Receive Import Progress: Type = %d, Progress = %d, ErrCode = %d, Stop = %d",
          static_cast<int>(type), static_cast<int>(progress), static_cast<int>(error),
          stop ? static_cast<int>(*stop) : 0);
  return S_OK;
}

namespace {

// Kept for the process and never destroyed: a process that ends without marlet_release must not
// release proxies after COM has gone.
struct Holder final : ReleasablePart {
  com::Ptr<INetDownloader> downloader;
  void UnInit() override {
    if (downloader) downloader->PreRelease();
  }
};

Holder& TheHolder() {
  static Holder* const holder = new Holder;
  return *holder;
}

}  // namespace

INetDownloader* GetNetDownloaderInstance() {
  Holder& holder = TheHolder();
  if (holder.downloader) return holder.downloader.get();
  LogInfo(kModule, L"Begin GetNetDownloaderInstance");
  com::Construct<NetDownloader>(IID_INetDownloader, holder.downloader.put_void());
  if (holder.downloader) Parts().net_downloader = &holder;
  LogInfo(kModule, L"End GetNetDownloaderInstance");
  return holder.downloader.get();
}

INetDownloader* ExistingNetDownloader() {
  return TheHolder().downloader.get();
}

}  // namespace ovix::marlet
