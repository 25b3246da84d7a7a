#include "marlet/core/channel_list.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "common/base/module.h"
#include "common/base/services.h"
#include "common/com/bstr.h"
#include "marlet/catalogue/channel_list_ctrl.h"
#include "marlet/catalogue/data/catalogue_update.h"
#include "marlet/catalogue/music/top_music.h"
#include "marlet/catalogue/video/movie_list_ctrl.h"
#include "marlet/core/conversion.h"
#include "marlet/core/data_center.h"
#include "marlet/core/folders.h"
#include "marlet/core/library.h"
#include "marlet/core/log.h"
#include "marlet/core/net_downloader.h"
#include "marlet/core/playlist/playlist_api.h"
#include "marlet/core/playlist_panel.h"
#include "marlet/core/playlist_play_urls.h"
#include "marlet/core/serial_download.h"

namespace ovix::marlet {
namespace {

constexpr int kVideoSearchKey = 8703;  // PSKEY_VIDEOSEARCH
constexpr int kMusicSearchKey = 8704;  // PSKEY_MUSICSEARCH
constexpr wchar_t kReleasePath[] = L"/ovix/release/";

void LogLine(const wchar_t* module, const std::wstring& line) {
  LogInfo(module, L"%ls", line.c_str());
}

// The update list comes through the process's serial downloader.
class SerialListFetcher : public UpdateListFetcher {
 public:
  void Fetch(const std::wstring& content_id, const std::wstring& url, const std::wstring& folder,
             Done done) override {
    {
      const std::lock_guard lock(mutex_);
      done_ = std::move(done);
    }
    download_.AddTask(this, content_id, url, folder, &Completed);
  }
  void Stop() override { download_.StopTask(); }

 private:
  static void Completed(void* owner, const wchar_t* content_id, const wchar_t* local_path,
                        const wchar_t*, int result) {
    if (std::wstring_view(content_id ? content_id : L"") != kUpdateListContentId) return;
    auto& self = *static_cast<SerialListFetcher*>(owner);
    Done done;
    {
      const std::lock_guard lock(self.mutex_);
      done = self.done_;
    }
    if (done) done(result, local_path ? local_path : L"");
  }

  std::mutex mutex_;
  Done done_;
  CSerialDownload download_;
};

// The package goes to the download service, which tells the channel-list window when it is whole.
class NetPackageDownloader : public CataloguePackageDownloader {
 public:
  explicit NetPackageDownloader(INetDownloader& downloader) : downloader_(downloader) {}
  bool AddTask(const std::wstring& url, const std::wstring& target_folder) override {
    long task_id = -1;
    return downloader_.AddTask(com::Bstr(url).get(), com::Bstr(target_folder).get(),
                               kCataloguePackage, &task_id) == S_OK;
  }

 private:
  INetDownloader& downloader_;
};

// The catalogue and its update as parts that marlet_release stops.
struct VideoCatalogue final : ReleasablePart {
  explicit VideoCatalogue(const CatalogueFolders& folders)
      : channel({.vod_folder = folders.vod,
                 .code_page = AnsiConversionCodePage(),
                 .log = LogLine,
                 .apply_package = [this, folders] {
                   if (ApplyWaitingPackage(folders, LogLine, AnsiConversionCodePage()) !=
                       PackageApplyResult::kFailed)
                     return;
                   if (CUpdateThread* const retry = update.load()) retry->RetryAfterFailedUnpack();
                 }}) {}
  void UnInit() override { channel.UnInit(); }

  CVideoChannel channel;
  // Set once the window exists; the unpack retry waits for it. The data thread's first load may
  // already run while it is set.
  std::atomic<CUpdateThread*> update = nullptr;
};

struct MusicCharts final : ReleasablePart {
  explicit MusicCharts(const CatalogueFolders& folders)
      : charts({.vod_folder = folders.vod, .code_page = CP_THREAD_ACP, .log = LogLine}) {}
  void UnInit() override { charts.UnInit(); }

  CTopMusic charts;
};

struct UpdatePart final : ReleasablePart {
  UpdatePart(const CatalogueFolders& folders, HWND window)
      : update({.folders = folders,
                .default_base_url = base::Services().Url(base::Service::kUpdate, kReleasePath),
                .log = LogLine},
               fetcher,
               [window] { PostMessageW(window, CChannelListCtrl::kWmUpdateIniReady, 0, 0); }) {}
  void UnInit() override { update.UnInit(); }

  SerialListFetcher fetcher;
  CUpdateThread update;
};

// The channel-list window and the playlist exports' way into its panel: one for the process,
// made by the first channellist_create and freed when the library unloads.
struct ChannelList {
  CatalogueFolders folders;
  // Made with the window, and gone only after it.
  std::unique_ptr<VideoCatalogue> catalogue;
  std::unique_ptr<MusicCharts> charts;
  CChannelListCtrl window;
  std::unique_ptr<PlaylistApi> playlist;
  std::unique_ptr<PlaylistPlayUrls> play_urls;
  std::unique_ptr<UpdatePart> update;
};

ChannelList& Instance() {
  static ChannelList list;
  return list;
}

// The update list has arrived: fetch the package it names, unless that one is installed.
void OnXUpdate(ChannelList& list) {
  const CUpdateThread& update = list.update->update;
  const std::optional<PackageDownload> download = PackageToDownload(
      update.list_path(), list.folders, update.options().default_base_url, LogLine);
  if (!download) return;
  INetDownloader* const client = GetNetDownloaderInstance();
  if (!client) {
    RequestPackage(*download, nullptr, LogLine);
    return;
  }
  NetPackageDownloader downloader(*client);
  RequestPackage(*download, &downloader, LogLine);
}

}  // namespace

HWND ChannelListCreate(HWND parent) {
  ChannelList& list = Instance();
  // The host calls this once; a second call gets the window that exists.
  if (list.window.window()) return list.window.window();
  list.window.SetDestroyHandler([] { SetPlaylistCtrl(nullptr); });
  if (!IsWindow(parent)) return nullptr;
  if (!list.catalogue) {
    list.folders = {GetVodPath(), GetUpdatesPath()};
    list.catalogue = std::make_unique<VideoCatalogue>(list.folders);
    list.charts = std::make_unique<MusicCharts>(list.folders);
  }
  list.window.SetVideoCatalogue(&list.catalogue->channel, [](const std::wstring& keyword) {
    LogInfo(L"channel", CMovieListCtrl::kSearchLog, keyword.c_str());
    DataCenterSetString(kVideoSearchKey, keyword.c_str());
  });
  list.window.SetMusicCharts(&list.charts->charts, [](const std::wstring& keyword) {
    LogInfo(L"channel", L"music search: %ls", keyword.c_str());
    DataCenterSetString(kMusicSearchKey, keyword.c_str());
  });
  list.window.SetUpdateListHandler([&list] { OnXUpdate(list); });
  list.window.SetAnsiCodePage(AnsiConversionCodePage());
  Parts().video_channel = list.catalogue.get();
  Parts().top_music = list.charts.get();
  CVrnPlaylistCtrl& panel = list.window.playlist_panel();
  // Before the window exists, so that the panel's first lines, of its connection to Seekra, are in
  // the log too.
  panel.SetLogSink([](const std::wstring& line) { LogInfo(L"playlist", L"%ls", line.c_str()); });
  if (!list.window.Create(parent, base::ProgramFolder() + L"playlist.cfg")) return nullptr;
  list.play_urls = std::make_unique<PlaylistPlayUrls>(panel);
  list.playlist = std::make_unique<PlaylistApi>(panel, AnsiConversionCodePage());
  SetPlaylistCtrl(list.playlist.get());
  list.update = std::make_unique<UpdatePart>(list.folders, list.window.window());
  list.catalogue->update = &list.update->update;
  Parts().update_thread = list.update.get();
  list.update->update.Start();
  return list.window.window();
}

HWND ChannelListWindow() {
  return Instance().window.window();
}

int ChannelListSetPosition(int x, int y, int cx, int cy) {
  const HWND window = Instance().window.window();
  return window ? SetWindowPos(window, nullptr, x, y, cx, cy, 0) : 0;
}

void* ChannelListSetCallback(ChannelListCallback callback, void* user) {
  ChannelList& list = Instance();
  return list.window.window() ? list.window.SetCallback(callback, user) : nullptr;
}

}  // namespace ovix::marlet
