#include "hubrin/data_center.h"

#include <winsock2.h>

#include "common/base/file.h"
#include "common/base/path.h"
#include "common/base/strings.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "hubrin/data_center_thread.h"
#include "hubrin/log_wrapper.h"
#include "hubrin/setting.h"
#include "hubrin/static_data_line.h"
#include "hubrin/utility.h"

namespace ovix::hubrin {
namespace {

constexpr wchar_t kCommonSection[] = L"Common";
constexpr wchar_t kLastStaticFileKey[] = L"LastStaticFile";

}  // namespace

std::wstring NextValuesFile(const std::wstring& last, const std::wstring& folder) {
  const std::wstring_view name = base::FileNameOf(last);
  if (base::EqualsNoCase(name, kFirstValuesFileName)) {
    return last.substr(0, last.size() - name.size()) + kSecondValuesFileName;
  }
  if (base::EqualsNoCase(name, kSecondValuesFileName)) {
    return last.substr(0, last.size() - name.size()) + kFirstValuesFileName;
  }
  // Also a name that someone else put there: it is never written to.
  return folder + kFirstValuesFileName;
}

STDMETHODIMP CDataCenter::SetValue(ULONG key, VARIANT value) {
  return com::Guard([&] {
    const auto short_key = static_cast<uint16_t>(key);
    uint32_t integer = 0;
    switch (value.vt) {
      case VT_I2:
        integer = static_cast<uint32_t>(static_cast<int32_t>(value.iVal));
        break;
      case VT_UI2:
        integer = value.uiVal;
        break;
      case VT_I4:
      case VT_UI4:
        integer = value.ulVal;
        break;
      case VT_BSTR: {
        const std::string text = base::ToNarrow(com::BstrView(value.bstrVal));
        strings_.emplace(short_key, text);
        Log(kLogInfo, "[INFO]CDataCenter::SetValue, set bstr key name is %d, val is %s",
            static_cast<int>(short_key), text);
        return S_OK;
      }
      default:
        // The saved-values file holds integers and texts only; the caller is told nothing else.
        Log(kLogWarning, "[WARN]CDataCenter::SetValue, key name is %d, the type %d is not kept",
            static_cast<int>(short_key), static_cast<int>(value.vt));
        return S_OK;
    }
    integers_.emplace(short_key, integer);
    Log(kLogInfo, "[INFO]CDataCenter::SetValue, set integer key name is %d, val is %u",
        static_cast<int>(short_key), integer);
    return S_OK;
  });
}

STDMETHODIMP CDataCenter::AddValue(ULONG key, LONG value) {
  return com::Guard([&] {
    const auto short_key = static_cast<uint16_t>(key);
    if (const auto found = integers_.find(short_key); found != integers_.end()) {
      found->second += static_cast<uint32_t>(value);
      Log(kLogInfo, "[INFO]CDataCenter::AddValue, key name is %d, val is %d, find in the ori map",
          static_cast<int>(short_key), static_cast<int>(value));
    } else {
      integers_.emplace(short_key, static_cast<uint32_t>(value));
      Log(kLogInfo,
          "[INFO]CDataCenter::AddValue, key name is %d, val is %d, cant find in the ori map",
          static_cast<int>(short_key), static_cast<int>(value));
    }
    return S_OK;
  });
}

bool CDataCenter::Init(IVrnPluginManager* manager) {
  VrnLogWrapper& log = VrnLogWrapper::Instance();
  {
    com::Ptr<IVrnLogSink> sink;
    HRESULT result = E_FAIL;
    try {
      result = manager->QueryObject(IID_IVrnLogSink, sink.put_void());
    } catch (...) {
      result = E_FAIL;
    }
    // The host keeps its sink alive while the plug-in is connected.
    if (SUCCEEDED(result)) log.SetSink(sink.get(), "Hubrin");
  }
  Log(kLogInfo, "DataCenter Module starting...");

  const std::wstring& folder = ModuleFolder();
  CSetting::Load(folder + kSettingsFileName);

  WSADATA winsock;
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) {
    log.ClearSink();
    return false;
  }
  winsock_started_ = true;

  file_ = CSetting::GetString(kCommonSection, kLastStaticFileKey, L"");
  CDataCenterThread* thread = nullptr;
  // The thread is the process's one: a second data center may not connect beside the first.
  try {
    if (!CDataCenterThread::Existing()) thread = &CDataCenterThread::CreateInstance();
  } catch (...) {
    thread = nullptr;
  }
  if (!thread || !(thread->SetFileToLoad(file_), thread->Start())) {
    Log(kLogInfo, "Creat DataCenterThread error.");
    if (thread) CDataCenterThread::DeleteInstance();
    WSACleanup();
    winsock_started_ = false;
    log.ClearSink();
    return false;
  }
  return true;
}

void CDataCenter::Uninit() {
  Log(kLogInfo, "[INFO]CDataCenter::Uninit, DataCenter Uninit start!");
  if (CDataCenterThread* thread = CDataCenterThread::Existing()) {
    thread->StopThread();
    CDataCenterThread::DeleteInstance();
  }
  if (std::exchange(winsock_started_, false)) WSACleanup();

  std::wstring name = NextValuesFile(file_, ModuleFolder());
  if (!SaveStaticData(name)) name.clear();
  file_ = name;
  CSetting::WriteString(kCommonSection, kLastStaticFileKey, name);

  Log(kLogInfo, "[INFO]CDataCenter::Uninit, DataCenter Uninit complete!");
  VrnLogWrapper::Instance().ClearSink();
}

bool CDataCenter::SaveStaticData(const std::wstring& path) {
  if (integers_.empty() && strings_.empty()) {
    Log(kLogInfo, "[INFO]CDataCenter::SaveStaticData, there is no static data to be save");
    return false;
  }
  std::string content;
  for (const auto& [key, value] : integers_) content += FormatStaticDataLine({key, value});
  for (const auto& [key, value] : strings_) content += FormatStaticDataLine({key, value});
  if (!base::SaveFile(path, base::AsBytes(content))) {
    Log(kLogInfo, "[INFO]CDataCenter::SaveStaticData, cant create save file %s",
        base::ToNarrow(path));
    return false;
  }
  return true;
}

}  // namespace ovix::hubrin
