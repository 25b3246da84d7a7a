#include "common/base/worker.h"

#include <gtest/gtest.h>

#include "common/ui/window.h"
#include "tests/support/wait.h"

namespace ovix::base {
namespace {

TEST(WorkerTest, StoppingAnswersWhatTheWorkerSendsMeanwhile) {
  ui::Window owner;
  ASSERT_TRUE(owner.Create({L"WorkerOwner"}, {.parent = HWND_MESSAGE}));
  Worker worker;
  ASSERT_TRUE(worker.Start([window = owner.window()](const StopToken& stop) {
    if (!stop.Sleep(test::kDeadline)) SendMessageW(window, WM_SETTEXT, 0, LPARAM(L"stopped"));
  }));
  worker.Stop();
  EXPECT_EQ(ui::WindowText(owner.window()), L"stopped");
}

TEST(WorkerTest, ABoundedStopLeavesAStubbornWorkerItsState) {
  const auto release = std::make_shared<Event>();
  Worker worker;
  ASSERT_TRUE(worker.Start([release](const StopToken&) { release->Wait(test::kDeadline); }));
  EXPECT_FALSE(worker.StopWithin(std::chrono::milliseconds(50)));
  EXPECT_EQ(release.use_count(), 2);
  release->Set();
  EXPECT_TRUE(test::WaitUntil([&] { return release.use_count() == 1; }));
}

}  // namespace
}  // namespace ovix::base
