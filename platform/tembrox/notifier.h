#pragma once

#include <windows.h>

#include <functional>

#include "common/ui/window.h"

namespace ovix::tembrox {

// A message-only window on the control's thread. Work that ends elsewhere, and every event, is
// posted here first, so events reach the sinks on the control's thread and after the call that
// caused them has returned.
class Notifier : public ui::Window {
 public:
  enum class Note : WORD { kBuilt, kOpened, kStarted, kGraph, kTick, kWatch };
  static constexpr UINT kMessage = WM_APP + 1;
  // What the graph posts when it has events queued.
  static constexpr UINT kGraphMessage = WM_APP + 2;

  // `generation` tells an open from the ones before it.
  using Handler = std::function<void(Note note, WPARAM generation)>;

  bool Create(Handler handler) {
    handler_ = std::move(handler);
    return ui::Window::Create({L"TembroxNotifier"}, {.parent = HWND_MESSAGE});
  }

  static void Post(HWND window, Note note, WPARAM generation) {
    PostMessageW(window, kMessage, MAKEWPARAM(static_cast<WORD>(note), generation & 0xFFFF), 0);
  }
  void Post(Note note, WPARAM generation) const { Post(window(), note, generation); }

  // A kTick note at every period until stopped.
  void StartTicks() const { SetTimer(window(), kTickTimer, kTickPeriodMs, nullptr); }
  void StopTicks() const { KillTimer(window(), kTickTimer); }

  // A kWatch note at every period until stopped, while something that may never end is watched.
  void StartWatch() const { SetTimer(window(), kWatchTimer, kTickPeriodMs, nullptr); }
  void StopWatch() const { KillTimer(window(), kWatchTimer); }

  static bool IsCurrent(WPARAM posted, WPARAM current) { return posted == (current & 0xFFFF); }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == kMessage) {
      handler_(static_cast<Note>(LOWORD(wparam)), HIWORD(wparam));
      return 0;
    }
    if (message == kGraphMessage) {
      handler_(Note::kGraph, 0);
      return 0;
    }
    if (message == WM_TIMER && wparam == kTickTimer) {
      handler_(Note::kTick, 0);
      return 0;
    }
    if (message == WM_TIMER && wparam == kWatchTimer) {
      handler_(Note::kWatch, 0);
      return 0;
    }
    return ui::Window::HandleMessage(message, wparam, lparam);
  }

 private:
  static constexpr UINT_PTR kTickTimer = 1;
  static constexpr UINT_PTR kWatchTimer = 2;
  static constexpr UINT kTickPeriodMs = 250;

  Handler handler_;
};

}  // namespace ovix::tembrox
