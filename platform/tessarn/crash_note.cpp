#include "platform/tessarn/crash_note.h"

#include "common/base/format.h"
#include "common/base/path.h"
#include "common/base/text.h"

namespace ovix::tessarn {

std::string CrashNoteText(const ProgramInfo& program, DWORD code, const void* address,
                          const SYSTEMTIME& time) {
  return base::Format(
      "Product: %s\r\nVersion: %s\r\nProgram: %s\r\nCommand line: %s\r\n"
      "Time: %04u-%02u-%02u %02u:%02u:%02u\r\nException: 0x%08lx at %p\r\n",
      base::ToUtf8(program.product).c_str(), base::ToUtf8(program.version).c_str(),
      base::ToUtf8(program.path).c_str(), base::ToUtf8(program.command_line).c_str(), time.wYear,
      time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
      static_cast<unsigned long>(code), address);
}

std::wstring CrashNotePath(const std::wstring& program_path) {
  return base::JoinPath(base::FolderOf(program_path), L"CrashNote.txt");
}

}  // namespace ovix::tessarn
