#include "common/base/fault_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ovix::base {
namespace {

std::vector<DWORD> filtered;

LONG WINAPI NoteException(EXCEPTION_POINTERS* exception) {
  filtered.push_back(exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Read at run time, so that the compiler cannot see the fault coming.
volatile uintptr_t nowhere = 0;

void WriteNowhere() {
  *reinterpret_cast<volatile int*>(nowhere) = 1;
}

class FaultGuardTest : public testing::Test {
 protected:
  void SetUp() override {
    filtered.clear();
    previous_ = SetUnhandledExceptionFilter(&NoteException);
  }
  void TearDown() override { SetUnhandledExceptionFilter(previous_); }

 private:
  LPTOP_LEVEL_EXCEPTION_FILTER previous_ = nullptr;
};

TEST_F(FaultGuardTest, AFaultGoesToTheFilterAndFailsTheCall) {
  EXPECT_EQ(FaultGuard([] { return S_FALSE; }), S_FALSE);
  int reached = 0;
  EXPECT_EQ(FaultGuard([&] {
              ++reached;
              WriteNowhere();
              ++reached;
              return S_OK;
            }),
            E_FAIL);
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(filtered, std::vector<DWORD>{EXCEPTION_ACCESS_VIOLATION});

  // Nested: the inner guard answers, the outer one goes on.
  filtered.clear();
  EXPECT_EQ(FaultGuard([] {
              const HRESULT inner = FaultGuard([] {
                RaiseException(0xE0000001, 0, 0, nullptr);
                return S_OK;
              });
              return inner == E_FAIL ? S_FALSE : E_UNEXPECTED;
            }),
            S_FALSE);
  EXPECT_EQ(filtered, std::vector<DWORD>{0xE0000001});

  // The thread's chain of handlers is whole again: a fault after the guards still reaches one.
  filtered.clear();
  EXPECT_EQ(FaultGuard([] {
              WriteNowhere();
              return S_OK;
            }),
            E_FAIL);
  EXPECT_EQ(filtered.size(), 1u);
}

TEST_F(FaultGuardTest, HandlersFurtherInAndCppExceptionsComeFirst) {
  // The system catches this fault itself, inside the body: the guard never hears of it.
  EXPECT_EQ(FaultGuard([] {
              const void* nothing = reinterpret_cast<const void*>(nowhere);
              return IsBadReadPtr(nothing, 4) ? S_OK : E_UNEXPECTED;
            }),
            S_OK);
  EXPECT_TRUE(filtered.empty());

  // A C++ exception passes through to the caller's own handler.
  bool caught = false;
  try {
    FaultGuard([]() -> HRESULT { throw std::runtime_error("passes"); });
  } catch (const std::runtime_error&) {
    caught = true;
  }
  EXPECT_TRUE(caught);
  EXPECT_TRUE(filtered.empty());
  EXPECT_EQ(FaultGuard([] {
              WriteNowhere();
              return S_OK;
            }),
            E_FAIL);
}

// Faults with three values on the floating-point stack, as code that faults in the middle of a
// calculation can.
void FaultWithFloatsPushed() {
  asm volatile("fld1\n\tfld1\n\tfld1\n\tmovl $1, (%0)"
               :
               : "r"(nowhere)
               : "memory", "st", "st(1)", "st(2)");
}

TEST_F(FaultGuardTest, CalculationsAfterFaultsInCalculationsStayRight) {
  // Three such faults would fill the eight registers of the stack.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FaultGuard([] {
                FaultWithFloatsPushed();
                return S_OK;
              }),
              E_FAIL);
  }
  // Done on that stack on both targets.
  volatile long double half = 1.5L;
  const long double whole = half * 2;
  EXPECT_EQ(whole, 3.0L);
}

std::atomic<int> counted;

LONG WINAPI CountException(EXCEPTION_POINTERS*) {
  ++counted;
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST(FaultGuardThreadsTest, GuardsFaultOnSeveralThreadsAtOnceAndTheFilterStays) {
  constexpr int kThreads = 4;
  constexpr int kFaults = 50;
  counted = 0;
  const LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(&CountException);
  std::atomic<int> failed_calls = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kFaults; ++i) {
        if (FaultGuard([] {
              WriteNowhere();
              return S_OK;
            }) == E_FAIL) {
          ++failed_calls;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(SetUnhandledExceptionFilter(previous), &CountException);
  EXPECT_EQ(failed_calls, kThreads * kFaults);
  EXPECT_EQ(counted, kThreads * kFaults);
}

}  // namespace
}  // namespace ovix::base
