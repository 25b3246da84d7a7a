#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/base/content_id.h"
#include "common/base/worker.h"
#include "platform/dunmere/play_server.h"
#include "platform/dunmere/rate_limiter.h"
#include "platform/plugin_host/engine_counters.h"

namespace ovix::dunmere {

// Failure details, as `get_failure_detail` gives them. An HTTP error is kHttpStatus plus the
// status.
enum FailureDetail : int32_t {
  kNoFailure = 0,
  kCannotConnect = 1,
  kConnectionLost = 2,
  kTruncatedBody = 3,
  kCannotWrite = 4,
  kCannotOpenFile = 5,
  kBadAddress = 6,
  kHttpStatus = 1000,
};

// Engine states while a task runs; the service reads 0 to 9 alike as running.
enum class Phase : int32_t { kWaiting = 0, kConnecting = 1, kReceiving = 2 };

struct DownloadOptions {
  std::string url;
  std::string referer;
  std::string cookie;
  std::string proxy;
  std::string proxy_credentials;
  // Ends in a backslash.
  std::wstring folder;
  // A bare file name.
  std::wstring name;
  // Go on from the state file, if it matches.
  bool continued = false;
  // Downloading into the engine's own folder until `Relocate` names the destination.
  bool predownload = false;
  uint32_t attempts = 3;
  std::chrono::milliseconds retry_delay{1000};
};

struct ConnectEvent {
  uint32_t kind;
  std::string text;
};

enum ConnectEventKind : uint32_t { kEventConnecting = 1, kEventAnswer = 2, kEventFailure = 3 };

struct DownloadStatus {
  int32_t state = static_cast<int32_t>(Phase::kWaiting);
  int32_t failure = kNoFailure;
  bool origin_usable = false;
  bool origin_ranges = false;
  bool file_created = false;
  bool transferring = false;
  // 0 while unknown.
  uint64_t size = 0;
  // Bytes that came over the network in this run, and bytes of the file that are in place.
  uint64_t received = 0;
  uint64_t completed = 0;
  // Of those, the bytes written to the file so far.
  uint64_t in_file = 0;
  std::optional<base::ContentDigest> digest;
  std::string last_modified;
};

// One task's transfer on a worker thread of its own. The data go to `<name>.wxq` and the state to
// `<name>.wxq.cfg`; a finished file is closed and renamed to its name before the state says 11.
//
// Both files are opened once and, after that, reached only through their handles, so a task that
// was told to stop never touches files that someone made anew under the same names.
class Download {
 public:
  // The task adds what it receives, reads and writes to `counters`.
  Download(DownloadOptions options, std::shared_ptr<RateLimiter> limiter,
           plugin_host::SharedCounters counters);
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;
  // Lets the worker run out by itself.
  ~Download();

  bool Start();
  // Asks the worker to save its state and end; returns at once.
  void RequestStop();
  // For the engine's end.
  bool WaitForEnd(std::chrono::milliseconds timeout);

  DownloadStatus Status() const;
  // The file as it is now, for the play server.
  PlaySource PlayView() const;
  std::vector<ConnectEvent> TakeEvents();
  const DownloadOptions& options() const { return options_; }
  // Only before `Start`.
  DownloadOptions& mutable_options() { return options_; }
  void set_name(std::wstring name);
  // Gives a pre-download its folder and name. The worker moves both files there at its next
  // chunk and goes on writing; a download that already finished has its file moved now. False
  // when the task is no pre-download (any more) or the finished file cannot be moved.
  bool Relocate(std::wstring folder, std::wstring name);

  struct Shared {
    mutable std::mutex mutex;
    DownloadStatus status;
    std::vector<ConnectEvent> events;
    // Where the file goes once it is whole; `set_file_name` and `Relocate` may change them.
    std::wstring folder;
    std::wstring name;
    // Set by `Relocate` until the worker has moved the files.
    bool move_pending = false;
    base::Event ended{base::Event::Kind::kManualReset};
  };

 private:
  DownloadOptions options_;
  std::shared_ptr<RateLimiter> limiter_;
  plugin_host::SharedCounters counters_;
  std::shared_ptr<Shared> shared_;
  base::Worker worker_;
};

// Makes a bare file name of what a server or an address offers; empty when nothing usable is left.
std::wstring SafeFileName(std::wstring_view name);

}  // namespace ovix::dunmere
