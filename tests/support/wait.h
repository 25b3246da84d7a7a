#pragma once

#include <chrono>
#include <functional>

namespace ovix::test {

// Generous, since it is waited out only when a test fails and the machines are noisy.
inline constexpr std::chrono::seconds kDeadline{60};

// Dispatches this thread's messages and APCs until the condition holds. False at the deadline.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds deadline = kDeadline);

// Dispatches what is waiting now.
void PumpMessages();

// For showing that something does not happen. To see that it does, use `WaitUntil`.
void PumpFor(std::chrono::milliseconds duration);

}  // namespace ovix::test
