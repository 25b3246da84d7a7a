#include "haulder/service/server_module.h"

#include <vector>

#include "common/com/module_lock.h"

namespace ovix::haulder {
namespace {

ServerModule* running_module = nullptr;

constexpr const wchar_t* kExitEventName = L"_PELLCOURT_EXIT_EVENT_";
constexpr const wchar_t* kFastQuitEventName = L"_PELLCOURT_FASTQUIT_EVENT_";

}  // namespace

std::atomic<int> ServerModule::tray_requests = 0;

ServerModule::ServerModule() : main_thread_(GetCurrentThreadId()) {
  running_module = this;
  com::ModuleLock::SetIdleHandler(&ServerModule::OnIdle);
}

ServerModule::~ServerModule() {
  com::ModuleLock::SetIdleHandler(nullptr);
  monitor_.StopWithin(std::chrono::milliseconds(0));
  running_module = nullptr;
}

void SignalExit() {
  if (running_module) running_module->SignalExit();
}

void ServerModule::OnIdle() {
  if (!running_module) return;
  running_module->active_ = true;
  running_module->SignalExit();
}

void ServerModule::SignalExit() {
  if (exit_event_) SetEvent(exit_event_.get());
}

bool ServerModule::StartMonitor() {
  exit_event_.reset(CreateEventW(nullptr, FALSE, FALSE, kExitEventName));
  if (!exit_event_) return false;
  fast_quit_event_.reset(CreateEventW(nullptr, FALSE, FALSE, kFastQuitEventName));
  return monitor_.Start([this](const base::StopToken& stop) { Monitor(stop); });
}

void ServerModule::Monitor(const base::StopToken& stop) {
  for (;;) {
    if (!stop.WaitFor(exit_event_.get())) return;
    for (;;) {
      active_ = false;
      std::vector<HANDLE> watched = {exit_event_.get()};
      if (fast_quit_event_) watched.push_back(fast_quit_event_.get());
      watched.push_back(stop.event());
      const DWORD result =
          WaitForMultipleObjects(static_cast<DWORD>(watched.size()), watched.data(), FALSE,
                                 static_cast<DWORD>(kMonitorTimeout.count()));
      if (stop.stop_requested()) return;
      if (result == WAIT_OBJECT_0) continue;
      if (tray_requests > 0) continue;
      if (fast_quit_event_ && result == WAIT_OBJECT_0 + 1) {
        end_pause_ = 0;
        PostThreadMessageW(main_thread_, WM_QUIT, 0, 0);
        return;
      }
      if (active_) break;
      if (com::ModuleLock::count() == 0) {
        PostThreadMessageW(main_thread_, WM_QUIT, 0, 0);
        return;
      }
      break;
    }
  }
}

}  // namespace ovix::haulder
