#include "marlet/catalogue/data/catalogue_update.h"

#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/ini_file.h"
#include "common/base/text.h"
#include "marlet/catalogue/data/catalogue_package.h"

namespace ovix::marlet {
namespace {

constexpr wchar_t kUpdateModule[] = L"updatedb";
constexpr wchar_t kGetFileModule[] = L"update";
constexpr wchar_t kUnzipModule[] = L"TarUnZip";
constexpr wchar_t kPendingFile[] = L"updates.ini";
constexpr wchar_t kInstalledFile[] = L"userinfo.dat";
constexpr wchar_t kPackageName[] = L"datalite_z";
constexpr wchar_t kPackagePattern[] = L"datalite*";

// The sizes of the buffers that the values are read into, terminator included.
constexpr size_t kUrlLimit = 512;
constexpr size_t kIdLimit = 260;

std::wstring ReadValue(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                       size_t limit) {
  const std::wstring value = base::IniFile(file).GetString(section, key);
  return std::wstring(base::CutText(value, limit - 1));
}

void Log(const CatalogueLog& log, const wchar_t* module, const std::wstring& line) {
  if (log) log(module, line);
}

}  // namespace

bool UpdateRetries::Take() {
  for (int count = count_.load();;) {
    if (count >= kMaxRetries) return false;
    if (count_.compare_exchange_weak(count, count + 1)) return true;
  }
}

PackageApplyResult ApplyWaitingPackage(const CatalogueFolders& folders, const CatalogueLog& log,
                                       UINT code_page) {
  const std::wstring pending_file = folders.vod + kPendingFile;
  const std::wstring package = folders.updates + kPackageFile;
  const std::wstring pending_id = ReadValue(pending_file, L"datalite", L"id", kIdLimit);
  if (pending_id.empty() || !base::FileExists(package)) return PackageApplyResult::kNothingWaiting;
  const bool unpacked = UnpackCataloguePackage(package, folders.vod, code_page);
  const std::wstring installed_path = folders.vod + kInstalledFile;
  // Only this step changes userinfo.dat, so a copy that a change cut short by the end of its
  // process left beside it goes now, however recent.
  base::RemoveLeftSiblings(installed_path);
  const base::IniFile installed(installed_path);
  if (unpacked) {
    Log(log, kUnzipModule, base::Format(L"%ls unzip succeed.", kPackageName));
    installed.SetString(L"datalite", L"id", pending_id);
  } else {
    Log(log, kUnzipModule, base::Format(L"%ls unzip failed.", kPackageName));
    installed.SetString(L"datalite", L"id", L"");
  }
  DeleteFileW(pending_file.c_str());
  return unpacked ? PackageApplyResult::kApplied : PackageApplyResult::kFailed;
}

std::wstring PackageBaseUrl(const std::wstring& url, const std::wstring& fallback) {
  std::wstring base = url.empty() ? fallback : url;
  if (base.empty() || base.back() != L'/') base += L'/';
  return base;
}

std::optional<PackageDownload> PackageToDownload(const std::wstring& list_path,
                                                 const CatalogueFolders& folders,
                                                 const std::wstring& default_base_url,
                                                 const CatalogueLog& log) {
  Log(log, kUpdateModule, L"OnXUpdate called.");
  const std::wstring base_url =
      PackageBaseUrl(ReadValue(list_path, L"vod", L"url", kUrlLimit), default_base_url);
  const std::wstring music_url =
      PackageBaseUrl(ReadValue(list_path, L"music", L"url", kUrlLimit), default_base_url);
  Log(log, kUpdateModule, base::Format(L"Vod url: %ls, Music url:%ls", base_url, music_url));
  const std::wstring new_id = ReadValue(list_path, L"vod", L"id", kIdLimit);
  const std::wstring installed_id =
      ReadValue(folders.vod + kInstalledFile, L"datalite", L"id", kIdLimit);
  const std::wstring package = folders.updates + kPackageFile;
  Log(log, kGetFileModule, base::Format(L"get file: %ls", package));
  if (CompareStringOrdinal(new_id.c_str(), -1, installed_id.c_str(), -1, TRUE) == CSTR_EQUAL &&
      base::FileExists(package)) {
    return std::nullopt;
  }
  return PackageDownload{base_url + kPackageFile, folders.updates};
}

void RequestPackage(const PackageDownload& download, CataloguePackageDownloader* downloader,
                    const CatalogueLog& log) {
  for (const base::FolderEntry& entry : base::ListFolder(download.target_folder, kPackagePattern)) {
    if (!entry.is_folder) DeleteFileW((download.target_folder + entry.name).c_str());
  }
  Log(log, kUpdateModule,
      base::Format(L"URL:%ls Path:%ls -- create task.", download.url, download.target_folder));
  if (!downloader) {
    Log(log, kUpdateModule, L"spNetDownloader is NULL.");
    return;
  }
  if (!downloader->AddTask(download.url, download.target_folder)) {
    Log(log, kUpdateModule,
        base::Format(L"◆◆URL:%ls Path:%ls -- addtask failed.", download.url,
                     download.target_folder));
  }
}

CUpdateThread::CUpdateThread(UpdateThreadOptions options, UpdateListFetcher& fetcher,
                             std::function<void()> list_ready)
    : options_(std::move(options)),
      fetcher_(fetcher),
      list_ready_(std::move(list_ready)),
      stop_(std::make_shared<base::Event>()) {
  if (!options_.retries) options_.retries = std::make_shared<UpdateRetries>();
}

void CUpdateThread::Start() {
  starter_.Start([this](const base::StopToken& stop) {
    if (!stop.Sleep(options_.start_delay)) return;
    started_ = true;
    StartUpdate();
  });
}

void CUpdateThread::RetryAfterFailedUnpack() {
  if (started_ && options_.retries->Take()) StartUpdate();
}

void CUpdateThread::StartUpdate() {
  if (stop_->IsSet()) return;
  {
    const std::lock_guard lock(mutex_);
    list_path_.clear();
  }
  if (options_.default_base_url.empty()) {
    // No update server is set: there is nothing to ask, now or on a retry.
    Log(options_.log, kUpdateModule, L"No update server is set.");
    return;
  }
  const std::wstring url = options_.default_base_url + kUpdateListFile;
  fetcher_.Fetch(kUpdateListContentId, url, options_.folders.updates,
                 [this](int result, const std::wstring& local_path) {
                   OnCompleteDownload(result, local_path);
                 });
  Log(options_.log, kUpdateModule,
      base::Format(L"Download url: %ls, Path: %ls", url, options_.folders.updates));
}

void CUpdateThread::OnCompleteDownload(int result, const std::wstring& local_path) {
  Log(options_.log, kUpdateModule,
      base::Format(L"OnCompleteDownload CID = %ls, result = %d", kUpdateListContentId, result));
  if (result == kListDownloadDone) {
    {
      const std::lock_guard lock(mutex_);
      list_path_ = local_path;
    }
    if (list_ready_ && !stop_->IsSet()) list_ready_();
    return;
  }
  Log(options_.log, kUpdateModule,
      base::Format(L"OnCompleteDownload CID = %ls failed.", kUpdateListContentId));
  // The wait holds the downloader's worker; a stop ends it at once.
  if (!options_.retries->Take() || stop_->Wait(options_.retry_delay)) return;
  StartUpdate();
}

bool CUpdateThread::UnInit() {
  stop_->Set();
  starter_.Stop();
  fetcher_.Stop();
  return true;
}

std::wstring CUpdateThread::list_path() const {
  const std::lock_guard lock(mutex_);
  return list_path_;
}

}  // namespace ovix::marlet
