#include "tests/support/wait.h"

#include <windows.h>

namespace ovix::test {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  constexpr DWORD kPollMilliseconds = 10;
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    PumpMessages();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    MsgWaitForMultipleObjectsEx(0, nullptr, kPollMilliseconds, QS_ALLINPUT, MWMO_ALERTABLE);
  }
}

void PumpMessages() {
  // Bounded, since on a busy machine a short timer can keep the queue from ever running dry.
  constexpr int kMostMessages = 500;
  MSG message;
  for (int i = 0; i < kMostMessages && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void PumpFor(std::chrono::milliseconds duration) {
  static_cast<void>(WaitUntil([] { return false; }, duration));
}

}  // namespace ovix::test
