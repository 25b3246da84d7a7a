// A test program whose one test faults on a thread of its own, as a broken component would.

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(FaultingTest, FaultsOnAnotherThread) {
  std::thread([] {
    volatile int* const nowhere = nullptr;
    *nowhere = 1;
  }).join();
}

}  // namespace
