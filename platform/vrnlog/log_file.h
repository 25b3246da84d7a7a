#pragma once

#include <windows.h>

#include <mutex>
#include <string>

#include "common/base/file.h"

namespace ovix::vrnlog {

struct LogLine {
  int level = 0;
  std::wstring_view module;
  std::wstring_view file;
  int line = 0;
  std::wstring_view text;
};

// One log: the file that its settings name, written a whole line at a time from any thread.
class LogFile {
 public:
  // False when the settings name no file or it cannot be opened; an earlier file stays in use.
  bool Load(const std::wstring& settings_path);
  bool loaded() const;
  bool Write(const LogLine& line);

 private:
  mutable std::mutex mutex_;
  base::File file_;
};

// The text of one line with its line end, as UTF-8.
std::string FormatLine(const SYSTEMTIME& time, DWORD thread_id, const LogLine& line);

}  // namespace ovix::vrnlog
