#pragma once

#include <memory>
#include <string>

#include "common/base/worker.h"
#include "marlet/core/http_download.h"

namespace ovix::marlet {

// Called on the downloader's worker after each attempt, with the strings valid during the call.
using SerialDownloadCallback = void (*)(void* owner, const wchar_t* content_id,
                                        const wchar_t* local_path, const wchar_t* url, int result);

// Downloads queued files one after another on a worker thread of its own. Each task is tried once;
// a caller that wants a retry queues it again.
class CSerialDownload : public CVrnHttpDownload {
 public:
  // Starts the worker.
  CSerialDownload();
  ~CSerialDownload() override;

  // From any thread. The local file is the url's text after its last '/', which must be a bare
  // file name; otherwise nothing is queued.
  void AddTask(void* owner, const std::wstring& content_id, const std::wstring& url,
               const std::wstring& folder, SerialDownloadCallback callback);

  // Stops the worker and starts a new one: 1 when it started.
  int StartDownloadTask();
  // Makes a transfer in progress give up, and waits up to a second for the worker to end. A task
  // cut short reports 2. A worker still inside a callback then ends by itself.
  void StopTask();

  int Start() override { return StartDownloadTask(); }
  void Stop() override { StopTask(); }

 private:
  struct Queue;
  struct Run;

  std::shared_ptr<Queue> queue_;
  std::shared_ptr<Run> run_;
  base::Worker worker_;
};

}  // namespace ovix::marlet
