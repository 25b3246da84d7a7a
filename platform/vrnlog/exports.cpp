// The library's exports, over one `LogFile` for each instance name.

#include <map>
#include <memory>

#include "common/base/text.h"
#include "common/interfaces/vrnlog.h"
#include "platform/vrnlog/log_file.h"

struct IVrnLog {
  ovix::vrnlog::LogFile log;
};

namespace {

constexpr int kFailed = -1;

IVrnLog* InstanceNamed(const std::wstring& name) {
  static std::mutex mutex;
  static std::map<std::wstring, std::unique_ptr<IVrnLog>> instances;
  const std::lock_guard lock(mutex);
  std::unique_ptr<IVrnLog>& instance = instances[name];
  if (!instance) instance = std::make_unique<IVrnLog>();
  return instance.get();
}

}  // namespace

extern "C" {

BOOL WINAPI VrnL_GetVrnLog(const wchar_t* name, IVrnLog** instance) {
  if (!instance) return FALSE;
  try {
    *instance = InstanceNamed(std::wstring(ovix::base::ViewOf(name)));
    return TRUE;
  } catch (const std::exception&) {
    *instance = nullptr;
    return FALSE;
  }
}

int WINAPI VrnL_LoadIniFile(IVrnLog* instance, const wchar_t* settings_path) {
  if (!instance || !settings_path) return kFailed;
  try {
    return instance->log.Load(settings_path) ? 0 : kFailed;
  } catch (const std::exception&) {
    return kFailed;
  }
}

int WINAPI VrnL_Log(IVrnLog* instance, int level, const wchar_t* module, const wchar_t* file,
                    int line, const wchar_t* text) {
  using ovix::base::ViewOf;
  if (!instance) return kFailed;
  try {
    return instance->log.Write({level, ViewOf(module), ViewOf(file), line, ViewOf(text)}) ? 0
                                                                                          : kFailed;
  } catch (const std::exception&) {
    return kFailed;
  }
}

BOOL WINAPI VrnL_GetIsLoadIniOk(IVrnLog* instance) {
  return instance && instance->log.loaded();
}

IVrnLogFactory* WINAPI VrnL_GetVrnLogFactroy() {
  return nullptr;
}

}  // extern "C"
