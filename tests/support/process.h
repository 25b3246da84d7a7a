#pragma once

#include <optional>
#include <string>

#include "common/base/handle.h"
#include "tests/support/wait.h"

namespace ovix::test {

// A program that a test started. It is killed at the end of the scope if it still runs.
class Process {
 public:
  // Throws when the program does not start.
  explicit Process(const std::wstring& program, const std::wstring& arguments = L"");
  ~Process() { Kill(); }

  DWORD id() const { return id_; }
  HANDLE handle() const { return process_.get(); }
  bool running() const;

  // Pumps messages meanwhile. The exit code, or nothing at the deadline.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds deadline = kDeadline) const;
  void Kill() const;

 private:
  base::UniqueHandle process_;
  DWORD id_ = 0;
};

// A running process of that program file name ("Haulder.exe"), opened with `access`; null when none
// runs.
base::UniqueHandle OpenProcessNamed(const wchar_t* file_name, DWORD access);

}  // namespace ovix::test
