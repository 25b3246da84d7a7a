#include "platform/vrnlog/log_file.h"

#include <algorithm>

#include "common/base/format.h"
#include "common/base/ini_file.h"
#include "common/base/path.h"
#include "common/base/text.h"

namespace ovix::vrnlog {

std::string FormatLine(const SYSTEMTIME& time, DWORD thread_id, const LogLine& line) {
  std::wstring text(line.text);
  std::ranges::replace_if(
      text, [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
  return base::ToUtf8(base::Format(
      L"%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu] %d %ls %ls(%d) %ls\r\n", time.wYear, time.wMonth,
      time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds, thread_id, line.level,
      std::wstring(line.module), std::wstring(line.file), line.line, text));
}

bool LogFile::Load(const std::wstring& settings_path) {
  if (GetFileAttributesW(settings_path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  const std::wstring name = base::IniFile(settings_path).GetString(L"VrnLog", L"File");
  if (name.empty()) return false;
  const bool absolute = name.starts_with(L"\\\\") || (name.size() > 1 && name[1] == L':');
  const std::wstring path = absolute ? name : base::JoinPath(base::FolderOf(settings_path), name);
  base::File file =
      base::File::Open(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
  if (!file) return false;
  const std::lock_guard lock(mutex_);
  file_ = std::move(file);
  return true;
}

bool LogFile::loaded() const {
  const std::lock_guard lock(mutex_);
  return static_cast<bool>(file_);
}

bool LogFile::Write(const LogLine& line) {
  SYSTEMTIME time;
  GetLocalTime(&time);
  const std::string text = FormatLine(time, GetCurrentThreadId(), line);
  const std::lock_guard lock(mutex_);
  return file_ && file_.Write(base::AsBytes(text));
}

}  // namespace ovix::vrnlog
