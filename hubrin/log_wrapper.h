#pragma once

#include <atomic>
#include <cstdint>
#include <source_location>
#include <string>

#include "common/base/format.h"

struct IVrnLogSink;

// Hubrin's log: each line goes, with its level, to the sink that the host handed out, and nowhere
// when there is none. Debugger-output lines are written apart from it, with `DebugOutput`.
namespace ovix::hubrin {

enum LogLevel : int {
  kLogTrace = 30,
  kLogInfo = 40,
  kLogWarning = 50,
  kLogError = 60,
  // States that should not occur, and the end of the data-center thread by an exception.
  kLogFatal = 70,
};

// A format with the place of the call that gave it.
struct LogSite {
  LogSite(const char* format, std::source_location where = std::source_location::current())
      : format(format), where(where) {}

  const char* format;
  std::source_location where;
};

inline constexpr size_t kLogRecordSize = 1024;
inline constexpr int kLongestLogText = 299999;

class VrnLogWrapper {
 public:
  // Made on first use and freed at process exit.
  static VrnLogWrapper& Instance();

  ~VrnLogWrapper();

  // Held without a reference: the host keeps the sink alive while the plug-in is connected.
  void SetSink(IVrnLogSink* sink, const std::string& module_name);
  void ClearSink() { sink_ = nullptr; }
  bool has_sink() const { return sink_ != nullptr; }

  // printf-style, with narrow text for %s. `file` is the source file's path.
  void Log(int level, const char* file, int line, const char* format, ...);

 private:
  VrnLogWrapper();

  std::atomic<IVrnLogSink*> sink_ = nullptr;
  std::string module_name_;
};

// The text of a printf-style format, formatted first into a record of `record_size` bytes and then
// into buffers that grow to the longest text allowed; a longer one is replaced by a notice.
std::string LogFormat(size_t record_size, const char* format, va_list arguments);

template <class... Arguments>
void Log(int level, LogSite site, const Arguments&... arguments) {
  VrnLogWrapper& log = VrnLogWrapper::Instance();
  if (!log.has_sink()) return;
  log.Log(level, site.where.file_name(), static_cast<int>(site.where.line()), site.format,
          base::FormatArgument(arguments)...);
}

// Always written, whether or not there is a sink.
void DebugOutput(const std::string& text);

// A pointer as the log's %x shows it: its low 32 bits.
inline unsigned Address(const void* pointer) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace ovix::hubrin
