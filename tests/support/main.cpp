#include <windows.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "common/base/text.h"
#include "common/com/apartment.h"
#include "tests/support/pixels.h"

namespace {

// Wine ends a process whose thread faults with exit code 0 once its debugger has run, which would
// count as a pass. A fault on any thread fails the program instead.
LONG WINAPI FailOnUnhandledException(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  fprintf(stderr, "\nUnhandled exception 0x%08lX at %p on thread %lu\n", record.ExceptionCode,
          record.ExceptionAddress, GetCurrentThreadId());
  fflush(stderr);
  TerminateProcess(GetCurrentProcess(), record.ExceptionCode ? record.ExceptionCode : 1);
  return EXCEPTION_CONTINUE_SEARCH;
}

// The screen as a test's first failure found it, to tell what its input met there.
class ScreenAtFailure : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& /*test*/) override { saved_ = false; }

  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed() || std::exchange(saved_, true)) return;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return;
    std::string name = std::string("failed_") + test->test_suite_name() + "." + test->name();
    std::ranges::replace(name, '/', '_');
    ovix::test::SaveScreenshot(ovix::base::ToWide(name));
  }

  bool saved_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  SetUnhandledExceptionFilter(FailOnUnhandledException);
  const ovix::com::Apartment apartment;
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ScreenAtFailure);
  return RUN_ALL_TESTS();
}
