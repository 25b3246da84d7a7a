/*
 * Starts programs for tests, waits for their end and kills them, and finds running ones by file
 * name. The constructor keeps the process handle, and the other methods ask that handle, not the
 * id, so they still mean the same process after it has ended.
 */
#include "tests/support/process.h"

#include <windows.h>

#include <tlhelp32.h>

#include <stdexcept>

#include "common/base/format.h"
#include "common/base/text.h"

namespace ovix::test {

Process::Process(const std::wstring& program, const std::wstring& arguments) {
  // CreateProcessW may write to the command line, so it needs a string of its own. The quotes keep
  // a program path with spaces in one piece.
  std::wstring command_line = base::Format(L"\"%s\" %s", program, arguments);
  STARTUPINFOW startup = {.cb = sizeof startup};
  PROCESS_INFORMATION started;
  // Wine gives up starting a program now and then when the machine is very busy; that is not what
  // a test is about, so a start is tried a few times.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &started)) {
      break;
    }
    // Read at once, before another call can replace it.
    const DWORD error = GetLastError();
    if (attempt == kAttempts) {
      throw std::runtime_error(
          base::Format("cannot start %s (error %lu)", base::ToUtf8(program), error));
    }
    Sleep(500);
  }
  // The thread handle is not needed; this closes it at the end of the constructor.
  const base::UniqueHandle thread(started.hThread);
  process_.reset(started.hProcess);
  id_ = started.dwProcessId;
}

bool Process::running() const {
  // A zero wait returns at once and tells whether the process handle is signalled, which happens
  // at exit.
  return !base::WaitFor(handle(), {});
}

std::optional<DWORD> Process::WaitForExit(std::chrono::milliseconds deadline) const {
  DWORD code = 0;
  // The code is asked for after the exit, since a running process would give STILL_ACTIVE.
  if (!WaitUntil([&] { return !running(); }, deadline) || !GetExitCodeProcess(handle(), &code)) {
    return std::nullopt;
  }
  return code;
}

void Process::Kill() const {
  // TerminateProcess returns before the process is gone, hence the wait. A process that has
  // already ended keeps its own exit code.
  if (running() && TerminateProcess(handle(), 1)) base::WaitFor(handle(), kDeadline);
}

// The name is compared without regard to case and the first match is taken. The result is also
// null when the system refuses `access`.
base::UniqueHandle OpenProcessNamed(const wchar_t* file_name, DWORD access) {
  const base::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{.dwSize = sizeof entry};
  for (bool more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (_wcsicmp(entry.szExeFile, file_name) == 0) {
      return base::UniqueHandle(OpenProcess(access, FALSE, entry.th32ProcessID));
    }
  }
  return {};
}

}  // namespace ovix::test
