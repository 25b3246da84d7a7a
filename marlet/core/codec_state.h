#pragma once

#include <atomic>
#include <mutex>
#include <string>

// What the player's codec update polls: the progress of the last codec task and, once its
// installer has been checked, the installer's path. The events write it on the main thread; the
// player's codec-update thread reads it.
namespace ovix::marlet {

inline constexpr int kCodecDone = 10000;
inline constexpr int kCodecFailed = -1;

class CodecState {
 public:
  // Progress 0, no path, for a new codec download.
  void Reset();
  // The task whose records move the progress from now on.
  void SetLastTask(long task_id) { last_task_ = task_id; }
  long last_task() const { return last_task_; }

  int progress() const { return progress_; }
  // Ignored once the progress is final (done or failed) until the next Reset.
  void SetRunning(int progress);
  // The path is in place before the progress says 10000.
  void Complete(std::wstring installer_path);
  void Fail();
  bool final() const;

  std::wstring installer_path() const;

 private:
  std::atomic<int> progress_ = 0;
  std::atomic<long> last_task_ = 0;
  mutable std::mutex mutex_;
  std::wstring installer_path_;
};

CodecState& TheCodecState();

}  // namespace ovix::marlet
