// Tessarn: the crash reporter. The note is written from the crashing thread, with everything it
// needs prepared at initialisation.

#include "common/interfaces/tessarn.h"

#include <atomic>
#include <memory>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "platform/tessarn/crash_note.h"

namespace ovix::tessarn {
namespace {

// Written once by InitBugReport, then only read.
std::unique_ptr<const ProgramInfo> program;
std::atomic<int> show_mode = 0;
std::atomic<bool> reported = false;

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  if (!program || reported.exchange(true)) return EXCEPTION_CONTINUE_SEARCH;
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::string note = CrashNoteText(*program, exception->ExceptionRecord->ExceptionCode,
                                         exception->ExceptionRecord->ExceptionAddress, now);
  const std::wstring path = CrashNotePath(program->path);
  base::File file = base::File::Create(path);
  const bool written = file && file.Write(base::AsBytes(note)) && file.Flush();
  if (written && show_mode != 0) {
    const std::wstring text = program->product + L" 意外关闭。错误报告已保存在：\n" + path;
    MessageBoxW(nullptr, text.c_str(), program->product.c_str(), MB_OK | MB_ICONERROR);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace
}  // namespace ovix::tessarn

namespace tessarn = ovix::tessarn;

BOOL WINAPI InitBugReport(const wchar_t* product, const wchar_t* version, const wchar_t* path,
                          const wchar_t* command_line) {
  if (!path || !*path || tessarn::program) return FALSE;
  try {
    tessarn::program = std::make_unique<const tessarn::ProgramInfo>(tessarn::ProgramInfo{
        std::wstring(ovix::base::ViewOf(product)), std::wstring(ovix::base::ViewOf(version)), path,
        std::wstring(ovix::base::ViewOf(command_line))});
  } catch (...) {
    return FALSE;
  }
  SetUnhandledExceptionFilter(tessarn::OnCrash);
  return TRUE;
}

BOOL WINAPI InitBugReportEx(const wchar_t* product, const wchar_t* version, const wchar_t* path,
                            const wchar_t* command_line, const wchar_t*, const wchar_t*) {
  // A caller that names neither is this process: the service passes empty texts for both.
  std::wstring own_path(ovix::base::ViewOf(path));
  if (own_path.empty()) {
    try {
      own_path = ovix::base::ModulePath(nullptr);
    } catch (...) {
      return FALSE;
    }
  }
  const std::wstring_view line = ovix::base::ViewOf(command_line);
  return InitBugReport(product, version, own_path.c_str(),
                       line.empty() ? GetCommandLineW() : command_line);
}

void WINAPI SetBugShowMode(int mode) {
  tessarn::show_mode = mode;
}
