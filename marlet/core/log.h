#pragma once

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>

#include "common/base/module.h"
#include "common/interfaces/vrnlog.h"

// Marlet's diagnostic lines: to the log library when it and its settings sit beside the program,
// else to the debugger output.
namespace ovix::marlet {

enum class LogMode { kLogFile = 0, kDebugger = 1 };

// The binding of the log library, one for the process.
class VrnLogWrapperCapi {
 public:
  static constexpr int kLevel = 40;
  static constexpr wchar_t kSourceFile[] = L".\\global";
  static constexpr int kSourceLine = 81;

  static VrnLogWrapperCapi& GetInstance();

  VrnLogWrapperCapi(const VrnLogWrapperCapi&) = delete;
  VrnLogWrapperCapi& operator=(const VrnLogWrapperCapi&) = delete;

  bool InitDll(const std::wstring& library_path);
  IVrnLog* GetIVrnLog(const wchar_t* name);
  void SetIVrnLog(IVrnLog* instance);
  bool LoadIniFile(const std::wstring& settings_path);
  // `text` is data, not a format.
  void Log(int level, const wchar_t* file, int line, const wchar_t* text);

  const std::wstring& module_name() const { return module_name_; }
  void set_module_name(std::wstring name) { module_name_ = std::move(name); }

 private:
  static constexpr size_t kBufferSize = 1024;

  VrnLogWrapperCapi();
  ~VrnLogWrapperCapi();

  std::mutex mutex_;
  std::atomic<IVrnLog*> m_pIVrnLog = nullptr;
  std::wstring module_name_;
  wchar_t buffer_[kBufferSize];
  // Loaded once and never freed: lines may still come from other threads at unload.
  HMODULE library_ = nullptr;
  decltype(&VrnL_GetVrnLog) get_log_ = nullptr;
  decltype(&VrnL_Log) log_ = nullptr;
  decltype(&VrnL_LoadIniFile) load_ini_file_ = nullptr;
  decltype(&VrnL_GetVrnLogFactroy) get_factory_ = nullptr;
  decltype(&VrnL_GetIsLoadIniOk) get_is_load_ini_ok_ = nullptr;
};

// Formats into `buffer` when the text fits in its size less 2, else into larger buffers of up to
// 299999 characters; a longer text becomes a notice that says so.
std::wstring LogFormat(wchar_t* buffer, size_t size, const wchar_t* format, va_list arguments);

// Chooses the log mode once, from what the program folder holds.
void InitLogMode();
LogMode CurrentLogMode();

// The body of log_info.
void LogInfoV(const wchar_t* module, const wchar_t* format, va_list arguments);
void LogInfo(const wchar_t* module, const wchar_t* format, ...);

}  // namespace ovix::marlet
