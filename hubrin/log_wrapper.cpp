#include "hubrin/log_wrapper.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/base/path.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/interfaces/hubrin.h"

namespace ovix::hubrin {
namespace {

com::Bstr OemText(std::string_view text) {
  return com::Bstr(base::ToWide(text, CP_OEMCP));
}

void LogInternal(IVrnLogSink* sink, int level, const std::string& module_name, const char* file,
                 int line, const std::string& text) {
  const HRESULT result = sink->Log(level, OemText(module_name).get(),
                                   OemText(base::ViewOf(file)).get(), line, OemText(text).get());
  if (FAILED(result)) DebugOutput("VrnLogWrapper::LogInternal fail\r\n");
}

// The wrapper's own notices, in the code page that its lines are read in.
std::string OemNotice(const char* text) {
  return base::ToNarrow(base::FromUtf8(text), CP_OEMCP);
}

// The file's own name, without the folders that the build happened to see it in.
const char* FileNameOf(const char* path) {
  const char* name = path;
  for (const char* at = path; *at; ++at) {
    if (*at == '/' || *at == '\\') name = at + 1;
  }
  return name;
}

}  // namespace

void DebugOutput(const std::string& text) {
  OutputDebugStringA(text.c_str());
}

VrnLogWrapper& VrnLogWrapper::Instance() {
  static VrnLogWrapper wrapper;
  return wrapper;
}

VrnLogWrapper::VrnLogWrapper() {
  DebugOutput("VrnLogWrapper::VrnLogWrapper() threadId" + std::to_string(GetCurrentThreadId()) +
              " \r\n");
}

VrnLogWrapper::~VrnLogWrapper() {
  DebugOutput("~VrnLogWrapper \r\n");
}

void VrnLogWrapper::SetSink(IVrnLogSink* sink, const std::string& module_name) {
  module_name_ = module_name;
  sink_ = sink;
}

void VrnLogWrapper::Log(int level, const char* file, int line, const char* format, ...) {
  IVrnLogSink* const sink = sink_;
  if (!sink) return;
  LONG least = 0;
  if (FAILED(sink->GetLevel(&least))) least = 0;
  if (level < least) return;

  std::string text;
  try {
    va_list arguments;
    va_start(arguments, format);
    text = LogFormat(kLogRecordSize, format, arguments);
    va_end(arguments);
  } catch (...) {
    text = OemNotice("VrnLogWrapper::LOG_FORMAT: 遇到未知错误，请检查参数是否有坏指针。");
  }
  try {
    LogInternal(sink, level, module_name_, FileNameOf(file), line, text);
  } catch (...) {
    DebugOutput("VrnLogWrapper::LogInternal fail\r\n");
  }
}

std::string LogFormat(size_t record_size, const char* format, va_list arguments) {
  if (!format || record_size < kLogRecordSize) return {};
  try {
    const auto format_into = [&](std::vector<char>& buffer, size_t count) {
      va_list copy;
      va_copy(copy, arguments);
      const int length = std::vsnprintf(buffer.data(), count, format, copy);
      va_end(copy);
      return length >= 0 && static_cast<size_t>(length) < count;
    };
    std::vector<char> buffer(record_size, '\0');
    if (format_into(buffer, record_size - 2)) return buffer.data();
    for (size_t grown = record_size * 2;; grown *= 2) {
      const size_t count = std::min<size_t>(grown, kLongestLogText);
      buffer.assign(count + 1, '\0');
      if (format_into(buffer, count)) return buffer.data();
      if (count == kLongestLogText) {
        return base::Format(OemNotice("这条log信息超过%d个字符，请查看是不是字符串溢出。").c_str(),
                            kLongestLogText + 1);
      }
    }
  } catch (const std::exception& error) {
    return OemNotice("VrnLogWrapper::LogFormat: 遇到错误 ") + error.what();
  } catch (...) {
    return OemNotice("VrnLogWrapper::LogFormat: 遇到未知错误。请检查参数是否有坏指针。");
  }
}

}  // namespace ovix::hubrin
