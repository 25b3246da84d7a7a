#include "common/base/lock.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

namespace ovix::base {
namespace {

TEST(LockTest, AConditionVariableHandsEveryItemOverAndADeadlineEndsAWait) {
  Lock lock;
  ConditionVariable changed;
  std::deque<int> items;
  constexpr int kItems = 10'000;
  long long sum = 0;
  std::thread consumer([&] {
    for (int taken = 0; taken < kItems; ++taken) {
      std::unique_lock held(lock);
      changed.Wait(held, [&] { return !items.empty(); });
      sum += items.front();
      items.pop_front();
    }
  });
  for (int i = 1; i <= kItems; ++i) {
    {
      const std::lock_guard held(lock);
      items.push_back(i);
    }
    changed.NotifyOne();
  }
  consumer.join();
  EXPECT_EQ(sum, 1LL * kItems * (kItems + 1) / 2);

  std::unique_lock held(lock);
  const auto due = ConditionVariable::Clock::now() + std::chrono::milliseconds(30);
  while (ConditionVariable::Clock::now() < due) changed.WaitUntil(held, due);
  EXPECT_TRUE(held.owns_lock());
  // A deadline long past returns at once.
  changed.WaitUntil(held, due - std::chrono::hours(1));
}

}  // namespace
}  // namespace ovix::base
