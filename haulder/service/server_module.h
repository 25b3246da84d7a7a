#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>

#include "common/base/handle.h"
#include "common/base/worker.h"

namespace ovix::haulder {

// Decides when the process ends: once nothing keeps it, after a quiet spell of five seconds, or
// at once on the fast-quit event. Its monitor runs on a thread of its own.
class ServerModule {
 public:
  static constexpr auto kMonitorTimeout = std::chrono::milliseconds(5000);
  static constexpr auto kEndPause = std::chrono::milliseconds(1000);

  ServerModule();
  ServerModule(const ServerModule&) = delete;
  ServerModule& operator=(const ServerModule&) = delete;
  ~ServerModule();

  // Creates both events and the monitor; false when the exit event could not be made.
  bool StartMonitor();
  void SignalExit();

  // After the loop: the pause before the end, which a fast quit skips.
  std::chrono::milliseconds end_pause() const { return std::chrono::milliseconds(end_pause_); }

  // The tray icon's requests, which keep the process whatever happens.
  static std::atomic<int> tray_requests;

 private:
  void Monitor(const base::StopToken& stop);
  static void OnIdle();

  DWORD main_thread_;
  base::UniqueHandle exit_event_;
  base::UniqueHandle fast_quit_event_;
  std::atomic<bool> active_ = false;
  std::atomic<long long> end_pause_ = kEndPause.count();
  base::Worker monitor_;
};

// Signals the exit event of the running module, if there is one.
void SignalExit();

}  // namespace ovix::haulder
