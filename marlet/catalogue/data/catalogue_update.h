#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/base/worker.h"
#include "marlet/catalogue/data/video_channel.h"

// The catalogue's update: a small list from the update server names the current package, the
// download service fetches the package, and the next catalogue load unpacks it.
namespace ovix::marlet {

struct CatalogueFolders {
  // Both end in a backslash.
  std::wstring vod;
  std::wstring updates;
};

inline constexpr wchar_t kUpdateListContentId[] = L"ovixupdate";
inline constexpr wchar_t kUpdateListFile[] = L"ovixupdate.ini";
inline constexpr wchar_t kPackageFile[] = L"datalite_z.dat";
inline constexpr int kListDownloadDone = 3;

// The attempts after the first, shared by failed list downloads and failed unpacks, over the whole
// process.
class UpdateRetries {
 public:
  static constexpr int kMaxRetries = 3;
  // True, and one retry fewer, while any is left.
  bool Take();

 private:
  std::atomic<int> count_ = 0;
};

enum class PackageApplyResult { kNothingWaiting, kApplied, kFailed };

// The apply step of each catalogue load, while every database is closed: unpacks a package that
// updates.ini names and records its id as installed, or clears the installed id when it fails.
PackageApplyResult ApplyWaitingPackage(const CatalogueFolders& folders, const CatalogueLog& log,
                                       UINT code_page = CP_ACP);

// The base url of a package: `url`, or `fallback` when it is empty, ending in '/'.
std::wstring PackageBaseUrl(const std::wstring& url, const std::wstring& fallback);

struct PackageDownload {
  std::wstring url;
  std::wstring target_folder;
};

// What the downloaded list asks for: the package to fetch when its id differs from the installed
// one (in any case) or the package file is missing, else nothing. Logs as it decides.
std::optional<PackageDownload> PackageToDownload(const std::wstring& list_path,
                                                 const CatalogueFolders& folders,
                                                 const std::wstring& default_base_url,
                                                 const CatalogueLog& log);

// The download service's side: fetches the package into the target folder and, once it is whole,
// records the list's id in updates.ini and tells the channel-list window. False when the task is
// refused.
class CataloguePackageDownloader {
 public:
  virtual bool AddTask(const std::wstring& url, const std::wstring& target_folder) = 0;

 protected:
  ~CataloguePackageDownloader() = default;
};

// Asks `downloader` for the package, after removing any older one. A null downloader is logged.
void RequestPackage(const PackageDownload& download, CataloguePackageDownloader* downloader,
                    const CatalogueLog& log);

// The serial downloader's side: fetches one file and reports its result on its worker.
class UpdateListFetcher {
 public:
  using Done = std::function<void(int result, const std::wstring& local_path)>;
  virtual void Fetch(const std::wstring& content_id, const std::wstring& url,
                     const std::wstring& folder, Done done) = 0;
  virtual void Stop() = 0;

 protected:
  ~UpdateListFetcher() = default;
};

struct UpdateThreadOptions {
  CatalogueFolders folders;
  // The update server's address followed by "/ovix/release/"; empty when the service is not set.
  std::wstring default_base_url;
  CatalogueLog log;
  std::shared_ptr<UpdateRetries> retries;
  std::chrono::milliseconds start_delay{10000};
  std::chrono::milliseconds retry_delay{60000};
};

// Fetches the update list once per start, a while after the window appears, and retries a
// failed fetch. `list_ready` runs on the fetcher's worker when the list has arrived.
class CUpdateThread {
 public:
  CUpdateThread(UpdateThreadOptions options, UpdateListFetcher& fetcher,
                std::function<void()> list_ready);
  CUpdateThread(const CUpdateThread&) = delete;
  CUpdateThread& operator=(const CUpdateThread&) = delete;
  virtual ~CUpdateThread() { UnInit(); }

  // Starts the delayed first fetch on a thread of its own.
  void Start();
  void StartUpdate();
  // After a failed unpack: the whole check again while a retry is left, once the first fetch
  // has begun.
  void RetryAfterFailedUnpack();
  // Ends the waits and the fetch; returns once no thread of this object runs its code.
  bool UnInit();

  // The downloaded list's path, empty until a fetch succeeded.
  std::wstring list_path() const;
  const UpdateThreadOptions& options() const { return options_; }

 private:
  void OnCompleteDownload(int result, const std::wstring& local_path);

  UpdateThreadOptions options_;
  UpdateListFetcher& fetcher_;
  std::function<void()> list_ready_;
  mutable std::mutex mutex_;
  std::wstring list_path_;
  std::atomic<bool> started_ = false;
  std::shared_ptr<base::Event> stop_;
  base::Worker starter_;
};

}  // namespace ovix::marlet
