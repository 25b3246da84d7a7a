#include "marlet/core/serial_download.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "common/base/handle.h"
#include "common/base/path.h"
#include "marlet/core/conversion.h"
#include "marlet/core/net_session.h"

namespace ovix::marlet {
namespace {

constexpr auto kIdlePoll = std::chrono::milliseconds(500);
constexpr auto kStopWait = std::chrono::milliseconds(1000);

struct SerialDownloadTask {
  std::wstring url;
  std::wstring folder;
  SerialDownloadCallback callback = nullptr;
  void* owner = nullptr;
  std::wstring file_name;
  std::wstring content_id;
  bool done = false;
  int attempts_left = 1;
};

bool IsHttpUrl(const std::wstring& url) {
  return !url.empty() && ToLowerCopy(url).starts_with(L"http://");
}

bool IsExistingFolder(const std::wstring& folder) {
  return !folder.empty() && IsPathExist(folder, true);
}

const wchar_t* OrNull(const std::wstring& text) {
  return text.empty() ? L"NULL" : text.c_str();
}

}  // namespace

// The tasks, which outlive any one worker.
struct CSerialDownload::Queue {
  std::mutex mutex;
  std::vector<std::unique_ptr<SerialDownloadTask>> tasks;

  SerialDownloadTask* Next() {
    const std::lock_guard lock(mutex);
    for (const auto& task : tasks) {
      if (!task->done && task->attempts_left > 0) return task.get();
    }
    return nullptr;
  }
};

// What one worker shares with its owner. A worker that outlives `StopTask` keeps its own.
struct CSerialDownload::Run {
  base::Event abort;
  base::Event quit;
  std::atomic<bool> stop = false;
  // The worker's alone.
  NetSession session;

  struct Attempt {
    int result = 0;
    std::wstring local_path;
  };

  bool Stopped(const wchar_t* where) const {
    if (!stop) return false;
    DebugPrint(L"%s", where);
    DebugPrint(L"End Download because of task canceled");
    return true;
  }

  Attempt Download(const SerialDownloadTask& task) {
    std::wstring folder = task.folder;
    if (!folder.empty() && !folder.ends_with(L'\\')) folder += L'\\';
    if (!folder.empty() && !IsPathExist(folder, true)) CreateDirectoryW(folder.c_str(), nullptr);
    if (!IsHttpUrl(task.url) || !IsExistingFolder(folder)) return {kDownloadOpenFailed, {}};

    DebugPrint(L"[CSerialDownload::DownloadThread] Start DownloadThread Downloand SrcFile  = %s",
               OrNull(task.file_name));
    DebugPrint(L"[CSerialDownload::DownloadThread] Start VrnNetOpen()");
    session.Close();
    session = NetSession::Open(abort.get());
    if (!session) {
      DebugPrint(L"****[CSerialDownload::DownloadThread] VrnNetOpen Failed");
      return {kDownloadNoSession, {}};
    }
    DebugPrint(L"[CSerialDownload::DownloadThread] Start VrnNetOpenUrl()");
    if (!session.OpenUrl(task.url, kGzipHeader)) {
      DebugPrint(L"****[CSerialDownload::DownloadThread] VrnNetOpenUrl() Failed");
      return {kDownloadOpenFailed, {}};
    }
    if (Stopped(L"****[CSerialDownload::DownloadThread] canceled after VrnNetOpenUrl()")) {
      return {kDownloadCancelled, {}};
    }
    DebugPrint(L"[CSerialDownload::DownloadThread] Start QueryStatusCode()");
    if (session.StatusCode() != 200) {
      DebugPrint(L"****[CSerialDownload::DownloadThread] QueryStatusCode() Failed");
      return {kDownloadBadStatus, {}};
    }
    DebugPrint(L"[CSerialDownload::DownloadThread] Start QueryContentEncodingCat()");
    if (Stopped(L"****[CSerialDownload::DownloadThread] canceled after QueryStatusCode()")) {
      return {kDownloadCancelled, {}};
    }

    const std::wstring local_path = folder + task.file_name;
    DebugPrint(L"[CSerialDownload::DownloadThread] Start VrnNetReadFile()");
    const DownloadResult result =
        ReceiveToFile(session, local_path, [this] { return stop.load(); });
    switch (result) {
      case kDownloadSucceeded:
        DebugPrint(L"[CSerialDownload::DownloadThread] download succeeded");
        break;
      case kDownloadCancelled:
        DebugPrint(L"****[CSerialDownload::DownloadThread] End Download because of task canceled");
        DebugPrint(L"End Download because of task canceled");
        break;
      case kDownloadInflateFailed:
        DebugPrint(L"****[CSerialDownload::DownloadThread] unzip File Failed");
        break;
      default:
        DebugPrint(L"****[CSerialDownload::DownloadThread] download failed");
        break;
    }
    return {result, local_path};
  }

  void Work(Queue& queue, const base::StopToken& token) {
    while (!stop && !token.stop_requested()) {
      SerialDownloadTask* const task = queue.Next();
      if (!task) {
        token.Sleep(kIdlePoll);
        continue;
      }
      const Attempt attempt = Download(*task);
      {
        const std::lock_guard lock(queue.mutex);
        --task->attempts_left;
        task->done = attempt.result == kDownloadSucceeded;
      }
      DebugPrint(
          L"CSerialDownload::OnTaskDownloadFinished url = %s, localfile = %s, cid = %s "
          L"result = %d",
          task->url.c_str(), attempt.local_path.c_str(), task->content_id.c_str(), attempt.result);
      if (task->callback) {
        task->callback(task->owner, task->content_id.c_str(), attempt.local_path.c_str(),
                       task->url.c_str(), attempt.result);
      }
    }
    session.Close();
    DebugPrint(L"***CSerialDownload::DownloadThread quit for tasks canceled");
    quit.Set();
  }
};

CSerialDownload::CSerialDownload() : queue_(std::make_shared<Queue>()) {
  StartDownloadTask();
}

CSerialDownload::~CSerialDownload() {
  StopTask();
}

void CSerialDownload::AddTask(void* owner, const std::wstring& content_id, const std::wstring& url,
                              const std::wstring& folder, SerialDownloadCallback callback) {
  const size_t slash = url.rfind(L'/');
  if (slash == url.npos) return;
  std::wstring name = url.substr(slash + 1);
  if (name.empty() || !base::IsBareFileName(name)) return;
  auto task = std::make_unique<SerialDownloadTask>(SerialDownloadTask{
      .url = url,
      .folder = folder,
      .callback = callback,
      .owner = owner,
      .file_name = std::move(name),
      .content_id = content_id,
  });
  const std::lock_guard lock(queue_->mutex);
  queue_->tasks.push_back(std::move(task));
}

int CSerialDownload::StartDownloadTask() {
  DebugPrint(L"CSerialDownload::StartDownloadTask() begin");
  StopTask();
  run_ = std::make_shared<Run>();
  return worker_.Start(
      [queue = queue_, run = run_](const base::StopToken& token) { run->Work(*queue, token); });
}

void CSerialDownload::StopTask() {
  if (!run_ || run_->stop.exchange(true)) return;
  DebugPrint(L"[CSerialDownload::StopTask] : SetEvent");
  run_->abort.Set();
  DebugPrint(L"[CSerialDownload::StopTask] : WaitForSingleObject(m_hWorkThread, 1s)");
  if (!worker_.StopWithin(kStopWait)) {
    DebugPrint(L"[CSerialDownload::StopTask] : the worker ends by itself");
    return;
  }
  run_->abort.Reset();
  DebugPrint(L"[CVrnHttpDownload::StopTask] : end");
}

}  // namespace ovix::marlet
