/*
 * Downloads one address to disk over HTTP on a worker thread, continuing an interrupted transfer
 * where the server permits it. `Download` is the client's side. It starts the worker and exchanges
 * folder, name, status and events with it through `Shared`, under that struct's mutex. `Run` is
 * the worker's side: it opens a data file and a state file, makes attempts until one outcome ends
 * the loop, then renames the data file to its final name and deletes the state file. The state
 * record is written after the data it counts, so a later run can trust its byte count when it asks
 * for the rest.
 */
#include "platform/dunmere/download.h"

#include <algorithm>
#include <charconv>

#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/path.h"
#include "common/base/text.h"
#include "common/interfaces/dunmere.h"
#include "platform/dunmere/state_record.h"
#include "platform/dunmere/url.h"
#include "platform/http/transfer.h"

namespace ovix::dunmere {
namespace {

using Clock = std::chrono::steady_clock;

// Received bytes gather in memory up to this size before they are written. A state save also
// writes them out, so a slow transfer reaches the file in smaller pieces.
constexpr size_t kWriteBufferSize = 512 * 1024;
constexpr auto kStateSavePeriod = std::chrono::seconds(1);
// Someone may have deleted the files of a stopping task and started the same target at once; the
// names are free when the old handles close.
constexpr auto kOpenRetryPeriod = std::chrono::seconds(5);
// `DELETE` is needed because the finished file is renamed, and the state file deleted, through the
// open handles.
constexpr DWORD kFileAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
// Others may read the data file while it grows, which playback from `PlayView` depends on, but no
// second writer can open it.
constexpr DWORD kFileSharing = FILE_SHARE_READ | FILE_SHARE_DELETE;

// What one attempt came to. `Go` ends on the first three; `kRetry` counts against the allowed
// attempts and waits first, while `kRestart` drops the record and asks again at once.
enum class Outcome { kComplete, kStopped, kFailed, kRetry, kRestart };

// Returns an empty file on failure. Only a denied access or a sharing violation is tried again,
// every 100 ms until the period is over or a stop comes; an error such as a missing file returns
// at once, so probing for an old state file costs no wait.
base::File OpenWithRetry(const std::wstring& path, DWORD disposition, const base::StopToken& stop) {
  const auto deadline = Clock::now() + kOpenRetryPeriod;
  for (;;) {
    base::File file = base::File::Open(path, kFileAccess, kFileSharing, disposition);
    // Read straight after the open, before another call can replace the error.
    const DWORD error = GetLastError();
    if (file || Clock::now() > deadline) return file;
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return file;
    if (!stop.Sleep(std::chrono::milliseconds(100))) return file;
  }
}

// Renames the file while it stays open, so nobody can take or change it between the last write and
// the new name. An existing file at `path` is replaced.
bool RenameByHandle(const base::File& file, const std::wstring& path) {
  // The length field counts bytes without a terminator. The structure already holds one character,
  // so a 10-character path gets 20 bytes on top of it, and the zeroed buffer leaves a terminating
  // null after the name.
  const size_t size = sizeof(FILE_RENAME_INFO) + path.size() * sizeof(wchar_t);
  std::vector<uint8_t> buffer(size);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->FileNameLength = static_cast<DWORD>(path.size() * sizeof(wchar_t));
  std::copy(path.begin(), path.end(), info->FileName);
  return SetFileInformationByHandle(file.handle(), FileRenameInfo, info, static_cast<DWORD>(size));
}

// Marks the file for deletion; it goes when its handle is closed, so the caller must still close
// it.
bool DeleteByHandle(const base::File& file) {
  FILE_DISPOSITION_INFO info{.DeleteFile = TRUE};
  return SetFileInformationByHandle(file.handle(), FileDispositionInfo, &info, sizeof(info));
}

// "bytes first-last/total": the first byte and the total, which is nothing for '*'.
bool ParseContentRange(std::string_view text, uint64_t& first, std::optional<uint64_t>& total) {
  if (!text.starts_with("bytes ")) return false;
  text.remove_prefix(6);
  // For "bytes 100-199/200" parsing stops at the dash and gives 100; the text after the slash then
  // gives 200. The last byte of the range is not checked.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), first);
  if (error != std::errc()) return false;
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view rest = text.substr(slash + 1);
  uint64_t value = 0;
  const auto [total_end, total_error] =
      std::from_chars(rest.data(), rest.data() + rest.size(), value);
  total = total_error == std::errc() ? std::optional(value) : std::nullopt;
  return true;
}

// Moves a finished file from `from` to where `shared` says now.
bool MoveFinishedFile(Download::Shared& shared, const std::wstring& from) {
  std::wstring to;
  {
    // The lock is held just long enough to copy the path. A move between volumes copies the whole
    // file, and status calls must not wait for that.
    const std::lock_guard lock(shared.mutex);
    to = shared.folder + shared.name;
  }
  // The worker may already have used the new folder and name for its final rename, and then
  // nothing is left to move.
  if (to == from) return true;
  const bool moved =
      MoveFileExW(from.c_str(), to.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH);
  // Removing a directory fails when it still holds something, so a folder with other files in it
  // stays.
  if (moved) RemoveDirectoryW(std::wstring(base::FolderOf(from)).c_str());
  return moved;
}

// The worker's side of one download, used for a single `Go`. It reads folder and name from
// `Shared` when it needs them, not from its options, because the client can change them meanwhile.
class Run {
 public:
  Run(DownloadOptions options, std::shared_ptr<RateLimiter> limiter,
      plugin_host::SharedCounters counters, std::shared_ptr<Download::Shared> shared,
      const base::StopToken& stop)
      : options_(std::move(options)),
        limiter_(std::move(limiter)),
        counters_(std::move(counters)),
        shared_(std::move(shared)),
        stop_(stop) {}

  void Go() {
    data_path_ = Folder() + Name() + L".wxq";
    if (!OpenFiles(data_path_)) return Fail(kCannotOpenFile);
    Update([](DownloadStatus& status) { status.file_created = true; });
    uint32_t failures = 0;
    int32_t last_failure = kNoFailure;
    for (;;) {
      const Outcome outcome = Attempt(last_failure);
      switch (outcome) {
        case Outcome::kComplete:
          return Finish();
        case Outcome::kStopped:
          return Pause();
        case Outcome::kFailed:
          // Saved before `Fail` closes the files, so that a later run can continue. If a failed
          // move has already closed them, the save does nothing.
          SaveState();
          return Fail(last_failure);
        case Outcome::kRestart:
          // With nothing in place the next request carries no range, so its answer is not compared
          // with the old file and cannot lead straight to another restart.
          record_.written = 0;
          record_.size = StateRecord::kUnknownSize;
          record_.entity_tag.clear();
          record_.last_modified.clear();
          continue;
        case Outcome::kRetry:
          SaveState();
          // Failures add up over the whole run, even if bytes arrived in between. With 3 attempts,
          // the first two failures are followed by a wait and the third ends the download.
          if (++failures >= options_.attempts) return Fail(last_failure);
          if (!stop_.Sleep(options_.retry_delay)) return Pause();
          continue;
      }
    }
  }

 private:
  std::wstring Name() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->name;
  }

  std::wstring Folder() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->folder;
  }

  // Moves the data and state files where `Relocate` asked, and goes on with them there. The files
  // are closed for the move, so that it may cross volumes.
  bool MoveIfAsked() {
    std::wstring target;
    {
      const std::lock_guard lock(shared_->mutex);
      if (!shared_->move_pending) return true;
      // Cleared under the same lock that reads the target, so a request that comes during the move
      // sets it again and is seen at the next look.
      shared_->move_pending = false;
      target = shared_->folder + shared_->name + L".wxq";
    }
    if (target == data_path_) return true;
    // Writes out the buffer and the record while the old handles are still open; the files must be
    // whole before they are moved.
    if (!SaveState()) return false;
    CloseFiles();
    constexpr DWORD kMove =
        MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
    const bool moved =
        MoveFileExW(data_path_.c_str(), target.c_str(), kMove) &&
        MoveFileExW((data_path_ + L".cfg").c_str(), (target + L".cfg").c_str(), kMove);
    if (!moved) return false;
    // The engine's own folder of this pre-download is left empty.
    RemoveDirectoryW(std::wstring(base::FolderOf(data_path_)).c_str());
    data_path_ = target;
    data_ = base::File::Open(data_path_, kFileAccess, kFileSharing, OPEN_EXISTING);
    state_ = base::File::Open(data_path_ + L".cfg", kFileAccess, kFileSharing, OPEN_EXISTING);
    // A new handle starts at the beginning of the file, so writing must be set back to the end of
    // the bytes in place.
    return data_ && state_ && data_.Seek(record_.written);
  }

  template <class Change>
  void Update(Change change) {
    // `change` runs with the lock held, so it must be short and must not call `Name`, `Folder` or
    // `Event`, which take the same lock.
    const std::lock_guard lock(shared_->mutex);
    change(shared_->status);
  }

  void Event(ConnectEventKind kind, std::string text) {
    const std::lock_guard lock(shared_->mutex);
    // A client that never asks must not make the list grow without end.
    if (shared_->events.size() < 1000) shared_->events.push_back({kind, std::move(text)});
  }

  // Closes the files before the state is published, so a client that sees the failure finds them
  // released. They stay on disk.
  void Fail(int32_t failure) {
    CloseFiles();
    Update([&](DownloadStatus& status) {
      status.state = kStateFailed;
      status.failure = failure;
      status.transferring = false;
    });
    Event(kEventFailure, base::Format("Failed: %d", failure));
  }

  bool OpenFiles(const std::wstring& data_path) {
    const std::wstring state_path = data_path + L".cfg";
    if (options_.continued) {
      state_ = OpenWithRetry(state_path, OPEN_EXISTING, stop_);
      if (state_) {
        std::vector<uint8_t> bytes(kLongestStateFile);
        const auto count = state_.ReadSome(bytes);
        if (count) counters_->CountRead(*count);
        const auto record = count ? DecodeStateRecord({bytes.data(), *count}) : std::nullopt;
        // A record for another address is ignored, and the download begins from zero.
        if (record && record->url == options_.url) record_ = *record;
      }
    }
    if (!state_) state_ = OpenWithRetry(state_path, CREATE_ALWAYS, stop_);
    // With bytes on record the data file must keep its content; otherwise `CREATE_ALWAYS` empties
    // whatever lies there.
    data_ = OpenWithRetry(data_path, record_.written > 0 ? OPEN_ALWAYS : CREATE_ALWAYS, stop_);
    if (!state_ || !data_) return false;
    // A data file shorter than the state says was cut by someone: only what is there counts.
    const uint64_t present = data_.Size().value_or(0);
    if (present < record_.written) record_.written = 0;
    record_.url = options_.url;
    return SaveState();
  }

  void CloseFiles() {
    data_.Close();
    state_.Close();
  }

  // Flushes the data first, so the record on disk does not count bytes that are still in memory.
  // Returns false when the files are closed or a write fails.
  bool SaveState() {
    if (!state_) return false;
    if (!FlushBuffer()) return false;
    const base::Bytes bytes = EncodeStateRecord(record_);
    if (!state_.Seek(0) || !state_.Write(bytes)) return false;
    counters_->CountWrite(bytes.size());
    // The new record may be shorter than the one it overwrites; this cuts off the old tail.
    return state_.Resize(bytes.size());
  }

  // Empties the buffer whether or not the write worked. After a failure `written` is lowered by
  // the lost bytes, so the record can still be saved. `in_file` advances here, after the write.
  bool FlushBuffer() {
    if (buffer_.empty()) return true;
    const bool written = data_.Write(buffer_);
    // What did not reach the file is not counted as in place.
    if (!written) record_.written -= buffer_.size();
    if (written) counters_->CountWrite(buffer_.size());
    buffer_.clear();
    if (written) Update([&](DownloadStatus& status) { status.in_file = record_.written; });
    return written;
  }

  http::Request MakeRequest() const {
    http::Request request{.url = options_.url,
                          .cookie = options_.cookie,
                          .follow_redirects = true,
                          .proxy = options_.proxy,
                          .proxy_credentials = options_.proxy_credentials};
    if (!options_.referer.empty()) request.headers.push_back("Referer: " + options_.referer);
    // With 500 bytes in place this asks for "bytes=500-". `If-Range` makes a server whose file has
    // changed send it whole with status 200 instead of a part that would not fit.
    if (record_.written > 0) {
      request.headers.push_back(base::Format("Range: bytes=%I64u-", record_.written));
      if (const std::string validator = record_.Validator(); !validator.empty())
        request.headers.push_back("If-Range: " + validator);
    }
    return request;
  }

  // Whether the answer continues the bytes we have; false means they must be fetched again.
  bool Continues(const http::ResponseHead& head) const {
    uint64_t first = 0;
    std::optional<uint64_t> total;
    if (!ParseContentRange(head.Header("content-range").value_or(""), first, total)) return false;
    // The part must begin exactly where our bytes end. The size, tag and date checks below count
    // against it only when both the record and the answer have the value.
    if (first != record_.written) return false;
    if (record_.size != StateRecord::kUnknownSize && total && *total != record_.size) return false;
    const auto tag = head.Header("etag");
    if (!record_.entity_tag.empty() && tag && *tag != record_.entity_tag) return false;
    const auto modified = head.Header("last-modified");
    return record_.last_modified.empty() || !modified || *modified == record_.last_modified;
  }

  // Makes one request and receives its body. `failure` is set when the result is `kFailed` or
  // `kRetry`. The buffer is empty on entry, because each earlier attempt flushed it.
  Outcome Attempt(int32_t& failure) {
    Update([](DownloadStatus& status) { status.state = static_cast<int32_t>(Phase::kConnecting); });
    const auto parts = ParseUrl(options_.url);
    if (!parts) {
      failure = kBadAddress;
      return Outcome::kFailed;
    }
    Event(kEventConnecting, base::Format("Connecting to %s:%d", parts->host, parts->port));
    http::Transfer transfer(MakeRequest(), [this] { return stop_.stop_requested(); });
    const http::Status head_status = transfer.WaitForHead();
    // Checked before the errors, so a stop ends as a pause and not as a failed connection.
    if (head_status == http::Status::kCancelled || stop_.stop_requested()) return Outcome::kStopped;
    if (head_status != http::Status::kOk) {
      failure = head_status == http::Status::kBadUrl ? kBadAddress : kCannotConnect;
      return head_status == http::Status::kBadUrl ? Outcome::kFailed : Outcome::kRetry;
    }
    const http::ResponseHead& head = transfer.head();
    Event(kEventAnswer, base::Format("HTTP %d", head.status));
    // A 206 with nothing in place was not asked for, so it falls through to the last branch and
    // fails.
    if (head.status == 206 && record_.written > 0) {
      if (!Continues(head)) return Outcome::kRestart;
    } else if (head.status == 200) {
      // The server ignored the range, or the file changed: it comes whole.
      record_.written = 0;
      // The old content is cut off too; otherwise a shorter new file would keep the tail of the
      // old one.
      if (!data_.Seek(0) || !data_.Resize(0)) {
        failure = kCannotWrite;
        return Outcome::kFailed;
      }
    } else {
      failure = kHttpStatus + head.status;
      // A server error such as 503 may pass, so it is tried again; an answer such as 404 ends the
      // download.
      return head.status >= 500 ? Outcome::kRetry : Outcome::kFailed;
    }
    const auto length = head.ContentLength();
    // In a 206 the length covers just the part sent: 400 bytes in place and a length of 600 make
    // 1000. After a 200 `written` is zero, so the length is the whole size.
    record_.size = length ? record_.written + *length : StateRecord::kUnknownSize;
    record_.entity_tag = head.Header("etag").value_or("");
    record_.last_modified = head.Header("last-modified").value_or("");
    // Decides what happens to the bytes if the body breaks off: with ranges they are kept for the
    // next attempt, without them `written` goes back to zero.
    const bool ranges = head.status == 206 || head.Header("accept-ranges").value_or("") == "bytes";
    Update([&](DownloadStatus& status) {
      status.state = static_cast<int32_t>(Phase::kReceiving);
      status.origin_usable = true;
      status.origin_ranges = ranges;
      status.transferring = true;
      status.size = length ? record_.size : 0;
      status.completed = record_.written;
      status.in_file = record_.written;
      status.last_modified = record_.last_modified;
    });
    // The record with the new size, tag and date is on disk before the first byte of the body, so
    // an early break can still be continued.
    if (!data_.Seek(record_.written) || !SaveState()) {
      failure = kCannotWrite;
      return Outcome::kFailed;
    }

    bool write_failed = false;
    auto last_save = Clock::now();
    const http::Status body_status = transfer.ReadAll([&](base::ByteSpan bytes) {
      counters_->downloaded_bytes += bytes.size();
      if (!MoveIfAsked()) {
        write_failed = true;
        return false;
      }
      buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
      // Counts bytes that are still in the buffer; `FlushBuffer` relies on this when it takes back
      // a failed write.
      record_.written += bytes.size();
      if (buffer_.size() >= kWriteBufferSize && !FlushBuffer()) {
        write_failed = true;
        return false;
      }
      // `received` adds up all traffic, including bytes fetched twice, while `completed` follows
      // the position in the file and can fall back.
      Update([&](DownloadStatus& status) {
        status.received += bytes.size();
        status.completed = record_.written;
      });
      // Limits what must be fetched again if the process ends abruptly to the bytes since the last
      // save.
      if (Clock::now() - last_save >= kStateSavePeriod) {
        if (!SaveState()) {
          write_failed = true;
          return false;
        }
        last_save = Clock::now();
      }
      return !stop_.stop_requested() && limiter_->Take(bytes.size(), stop_);
    });
    Update([](DownloadStatus& status) { status.transferring = false; });
    // The rest of the buffer goes out before any result is chosen, so a stop or a retry also keeps
    // it.
    if (write_failed || !FlushBuffer()) {
      failure = kCannotWrite;
      return Outcome::kFailed;
    }
    if (stop_.stop_requested()) return Outcome::kStopped;
    // A known size must be met exactly. Without one, the normal end of the transfer is all there
    // is to go by.
    if (body_status == http::Status::kOk &&
        (record_.size == StateRecord::kUnknownSize || record_.written == record_.size)) {
      return Outcome::kComplete;
    }
    failure = body_status == http::Status::kOk || body_status == http::Status::kTruncated
                  ? kTruncatedBody
                  : kConnectionLost;
    // What arrived stays; the next attempt asks for the rest.
    return ranges ? Outcome::kRetry : (record_.written = 0, Outcome::kRetry);
  }

  // Ends the run as waiting, not failed, and keeps both files so that a continued download can
  // pick them up.
  void Pause() {
    SaveState();
    CloseFiles();
    Update([](DownloadStatus& status) {
      status.transferring = false;
      status.state = static_cast<int32_t>(Phase::kWaiting);
    });
  }

  void Finish() {
    const uint64_t size = record_.written;
    // A pending move is done first, while the files can still be closed and moved between volumes;
    // the rename below works on an open handle.
    if (!MoveIfAsked()) {
      CloseFiles();
      return Fail(kCannotWrite);
    }
    const auto digest = base::ComputeContentDigest(data_, size);
    const std::wstring final_path = Folder() + Name();
    // The last moment at which a stop still keeps the file as it is.
    if (stop_.stop_requested()) return Pause();
    if (!RenameByHandle(data_, final_path)) {
      CloseFiles();
      return Fail(kCannotWrite);
    }
    // Deleted after the rename has worked. If the rename fails, both files remain and the record
    // still describes the data.
    DeleteByHandle(state_);
    CloseFiles();
    bool moved_meanwhile = false;
    Update([&](DownloadStatus& status) {
      status.size = size;
      status.completed = size;
      status.digest = digest;
      status.state = kStateComplete;
      // Taken under the lock that also sets the complete state. `Relocate` therefore either came
      // before and left the flag for this thread, or comes later, sees the complete state and
      // moves the file itself.
      moved_meanwhile = std::exchange(shared_->move_pending, false);
    });
    // `Relocate` came after the last look and before the state said so: the whole file moves.
    if (moved_meanwhile && !MoveFinishedFile(*shared_, final_path)) Fail(kCannotWrite);
  }

  DownloadOptions options_;
  std::shared_ptr<RateLimiter> limiter_;
  plugin_host::SharedCounters counters_;
  std::shared_ptr<Download::Shared> shared_;
  // A reference, so the token must outlive this object; `Start` ensures it by creating the `Run`
  // inside the worker's function.
  const base::StopToken& stop_;
  // The data file's path as opened, which can lag behind the folder and name in `Shared`. The
  // state file is at this path plus ".cfg".
  std::wstring data_path_;
  base::File data_;
  base::File state_;
  StateRecord record_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

Download::Download(DownloadOptions options, std::shared_ptr<RateLimiter> limiter,
                   plugin_host::SharedCounters counters)
    : options_(std::move(options)),
      limiter_(std::move(limiter)),
      counters_(std::move(counters)),
      shared_(std::make_shared<Shared>()) {
  shared_->folder = options_.folder;
  shared_->name = options_.name;
}

Download::~Download() {
  worker_.StopWithin(std::chrono::milliseconds(0));
}

bool Download::Start() {
  // Captures copies and shared pointers, not `this`, so the worker touches nothing that belongs to
  // the `Download` object.
  return worker_.Start([options = options_, limiter = limiter_, counters = counters_,
                        shared = shared_](const base::StopToken& stop) {
    Run(options, limiter, counters, shared, stop).Go();
    // Set after the `Run` is destroyed, so whoever waits for the end finds its files closed.
    shared->ended.Set();
  });
}

void Download::RequestStop() {
  worker_.RequestStop();
}

bool Download::WaitForEnd(std::chrono::milliseconds timeout) {
  return shared_->ended.Wait(timeout);
}

DownloadStatus Download::Status() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->status;
}

PlaySource Download::PlayView() const {
  const std::lock_guard lock(shared_->mutex);
  const DownloadStatus& status = shared_->status;
  const bool complete = status.state == 11;
  const std::wstring whole = shared_->folder + shared_->name;
  // The finished file takes its name a moment before the state says so.
  const bool renamed = !complete && !base::FileExists(whole + L".wxq") && base::FileExists(whole);
  // `available` is the count written to the file, not `completed`: with 700 KB received and 512 KB
  // flushed, a reader can get just the 512 KB.
  PlaySource source{.path = complete || renamed ? whole : whole + L".wxq",
                    .available = status.in_file,
                    .ended = complete || status.state == 12};
  // A size of 0 means unknown while the download runs, but is a real size once it is complete.
  if (status.size > 0 || complete) source.size = status.size;
  return source;
}

std::vector<ConnectEvent> Download::TakeEvents() {
  const std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->events, {});
}

// Moves no file. A running worker keeps its open files and reads the new name when it next builds
// a path, at the latest for the final rename.
void Download::set_name(std::wstring name) {
  const std::lock_guard lock(shared_->mutex);
  shared_->name = std::move(name);
  options_.name = shared_->name;
}

// Works once, for a pre-download, and turns it into an ordinary download; a later call returns
// false. For an unfinished file, true means that the request was noted: a running worker moves the
// files at the next received block or at the finish.
bool Download::Relocate(std::wstring folder, std::wstring name) {
  std::wstring finished;
  {
    const std::lock_guard lock(shared_->mutex);
    if (!options_.predownload) return false;
    // The old path must be taken before the new folder and name overwrite it.
    if (shared_->status.state == kStateComplete) finished = shared_->folder + shared_->name;
    shared_->folder = std::move(folder);
    shared_->name = std::move(name);
    shared_->move_pending = finished.empty();
    options_.predownload = false;
    options_.folder = shared_->folder;
    options_.name = shared_->name;
  }
  // The worker has ended: the file is moved here.
  return finished.empty() || MoveFinishedFile(*shared_, finished);
}

// Turns any text into a single file name. "a:b?.mkv. " becomes "a_b_.mkv": reserved characters are
// replaced, then dots and spaces at the end are dropped.
std::wstring SafeFileName(std::wstring_view name) {
  std::wstring safe;
  for (const wchar_t c : name) {
    const bool reserved =
        c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos;
    safe.push_back(reserved ? L'_' : c);
  }
  while (!safe.empty() && (safe.back() == L'.' || safe.back() == L' ')) safe.pop_back();
  while (!safe.empty() && safe.front() == L' ') safe.erase(0, 1);
  // A name of nothing but dots and spaces comes back empty, so the caller must be ready for that.
  if (safe.empty()) return safe;
  return base::IsBareFileName(safe) ? safe : L"_" + safe;
}

}  // namespace ovix::dunmere
