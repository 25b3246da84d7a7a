#include <windows.h>

#include <gmock/gmock.h>

#include <cstdio>

#include "common/com/apartment.h"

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

}  // namespace

int main(int argc, char** argv) {
  SetUnhandledExceptionFilter(FailOnUnhandledException);
  const ovix::com::Apartment apartment;
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
