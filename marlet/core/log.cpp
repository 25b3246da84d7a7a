#include "marlet/core/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <functional>

#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/text.h"

namespace ovix::marlet {
namespace {

constexpr size_t kLongestLine = 299999;

std::atomic<LogMode> g_log_mode = LogMode::kLogFile;

std::wstring OverflowNotice() {
  return base::Format(L"这条log信息超过%d个字符，请查看是不是字符串溢出。", 300000);
}

std::wstring FormatInto(wchar_t* buffer, size_t size, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::wstring text = LogFormat(buffer, size, format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace

std::wstring LogFormat(wchar_t* buffer, size_t size, const wchar_t* format, va_list arguments) {
  try {
    std::fill_n(buffer, size, L'\0');
    size_t limit = size - 2;
    va_list copy;
    va_copy(copy, arguments);
    int length = _vsnwprintf(buffer, limit, format, copy);
    va_end(copy);
    if (length >= 0) return std::wstring(buffer, length);

    std::wstring larger;
    while (length < 0 && limit < kLongestLine) {
      limit = std::min(limit == size - 2 ? size * 2 : limit * 2, kLongestLine);
      larger.assign(limit + 1, L'\0');
      va_copy(copy, arguments);
      length = _vsnwprintf(larger.data(), limit, format, copy);
      va_end(copy);
    }
    if (length < 0) return OverflowNotice();
    larger.resize(length);
    return larger;
  } catch (const std::exception& error) {
    return L"VrnLogWrapper::LogFormat: 遇到错误 " + base::ToWide(error.what(), CP_OEMCP);
  } catch (...) {
    return L"VrnLogWrapper::LogFormat: 遇到未知错误。请检查参数是否有坏指针。";
  }
}

VrnLogWrapperCapi& VrnLogWrapperCapi::GetInstance() {
  static VrnLogWrapperCapi wrapper;
  return wrapper;
}

VrnLogWrapperCapi::VrnLogWrapperCapi() {
  OutputDebugStringW(
      base::Format(L"VrnLogWrapperCapi::VrnLogWrapperCapi() threadId%lu \r\n", GetCurrentThreadId())
          .c_str());
}

VrnLogWrapperCapi::~VrnLogWrapperCapi() {
  OutputDebugStringW(L"~VrnLogWrapperCapi \r\n");
}

bool VrnLogWrapperCapi::InitDll(const std::wstring& library_path) {
  if (!base::File::OpenForReading(library_path)) {
    OutputDebugStringW(L"VrnLogWrapperCapi::InitDll 无法打开vrnlog.dll文件\r\n");
    OutputDebugStringW(L"VrnLogWrapperCapi::InitDll 加载vrnlog.dll失败\r\n");
    return false;
  }
  if (!library_) {
    library_ = LoadLibraryW(library_path.c_str());
    if (!library_) {
      OutputDebugStringW(L"VrnLogWrapperCapi::InitDll 无法加载vrnlog.dll\r\n");
      OutputDebugStringW(L"VrnLogWrapperCapi::InitDll 加载vrnlog.dll失败\r\n");
      return false;
    }
    // Every export is looked up, whether or not another one is missing.
    const bool bound[] = {base::BindExport(library_, "VrnL_GetVrnLog", get_log_),
                          base::BindExport(library_, "VrnL_Log", log_),
                          base::BindExport(library_, "VrnL_LoadIniFile", load_ini_file_),
                          base::BindExport(library_, "VrnL_GetVrnLogFactroy", get_factory_),
                          base::BindExport(library_, "VrnL_GetIsLoadIniOk", get_is_load_ini_ok_)};
    if (!std::ranges::all_of(bound, std::identity{})) {
      OutputDebugStringW(L"VrnLogWrapperCapi::InitDll 加载vrnlog.dll失败\r\n");
      return false;
    }
  }
  if (!get_log_ || !log_ || !load_ini_file_) return false;
  OutputDebugStringW(L"VrnLogWrapperCapi::InitDll 加载vrnlog.dll成功\r\n");
  return true;
}

IVrnLog* VrnLogWrapperCapi::GetIVrnLog(const wchar_t* name) {
  IVrnLog* instance = nullptr;
  if (get_log_) get_log_(name, &instance);
  if (!instance) {
    OutputDebugStringW(L"VrnLogWrapperCapi::GetIVrnLog 无法从dll中获取IVrnLog的实例！！\r\n");
  }
  return instance;
}

void VrnLogWrapperCapi::SetIVrnLog(IVrnLog* instance) {
  if (!instance) {
    OutputDebugStringW(L"VrnLogWrapperCapi::SetIVrnLog m_pIVrnLog == NULL");
    return;
  }
  m_pIVrnLog = instance;
}

bool VrnLogWrapperCapi::LoadIniFile(const std::wstring& settings_path) {
  if (!m_pIVrnLog || !load_ini_file_) {
    OutputDebugStringW(L"VrnLogWrapperCapi::LoadIniFile m_pIVrnLog == NULL \r\n");
    return false;
  }
  const bool accepted = load_ini_file_(m_pIVrnLog, settings_path.c_str()) >= 0;
  OutputDebugStringW(accepted ? L"VrnLogWrapperCapi::LoadIniFile 成功\r\n"
                              : L"VrnLogWrapperCapi::LoadIniFile 失败\r\n");
  return accepted;
}

void VrnLogWrapperCapi::Log(int level, const wchar_t* file, int line, const wchar_t* text) {
  IVrnLog* const instance = m_pIVrnLog.load();
  if (!instance || !log_) {
    OutputDebugStringW(L"VrnLogWrapperCapi::Log m_pIVrnLog == NULL");
    return;
  }
  std::wstring formatted;
  {
    const std::lock_guard lock(mutex_);
    try {
      formatted = FormatInto(buffer_, kBufferSize, L"%s", text);
    } catch (...) {
      formatted = L"VrnLogWrapper::LOG_FORMAT: 遇到未知错误，请检查参数是否有坏指针。";
    }
  }
  log_(instance, level, module_name_.c_str(), file, line, formatted.c_str());
}

void InitLogMode() {
  OutputDebugStringW(L"LOG mode starting ...");
  VrnLogWrapperCapi& wrapper = VrnLogWrapperCapi::GetInstance();
  const std::wstring folder = base::ProgramFolder();
  const std::wstring library = folder + L"VrnLog.dll";
  if (base::FileExists(library) && wrapper.InitDll(library)) {
    wrapper.SetIVrnLog(wrapper.GetIVrnLog(L""));
    if (wrapper.LoadIniFile(folder + L"vrnlog.ini")) {
      wrapper.set_module_name(L"marlet");
      g_log_mode = LogMode::kLogFile;
      OutputDebugStringW(L"marlet LOG mode switch to logfile mode. !!!");
      LogInfo(L"marlet", L"LOG mode switch to logfile mode. !!!");
      return;
    }
  }
  g_log_mode = LogMode::kDebugger;
  LogInfo(L"marlet", L"LOG mode switch to dbgview mode. !!!");
}

LogMode CurrentLogMode() {
  return g_log_mode;
}

void LogInfoV(const wchar_t*, const wchar_t* format, va_list arguments) {
  if (!format) return;
  const std::wstring text = base::FormatV(format, arguments);
  if (g_log_mode == LogMode::kDebugger) {
    OutputDebugStringW((L"marlet--" + text).c_str());
  } else {
    VrnLogWrapperCapi::GetInstance().Log(VrnLogWrapperCapi::kLevel, VrnLogWrapperCapi::kSourceFile,
                                         VrnLogWrapperCapi::kSourceLine, text.c_str());
  }
}

void LogInfo(const wchar_t* module, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogInfoV(module, format, arguments);
  va_end(arguments);
}

}  // namespace ovix::marlet
