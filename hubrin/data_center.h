#pragma once

#include <map>
#include <string>

#include "common/com/object.h"
#include "common/interfaces/hubrin.h"

namespace ovix::hubrin {

inline constexpr wchar_t kSettingsFileName[] = L"Hubrin.ini";
inline constexpr wchar_t kFirstValuesFileName[] = L"LastStatic0.txt";
inline constexpr wchar_t kSecondValuesFileName[] = L"LastStatic1.txt";

// The values that the host reports during a run. They are kept in memory only, written to a
// saved-values file at disconnection and sent by the next run, which loads that file.
//
// `SetValue` and `AddValue` run on the host's thread and take no lock; the data-center thread never
// touches these values.
class CDataCenter : public com::Object<IHubrin> {
 public:
  STDMETHODIMP SetValue(ULONG key, VARIANT value) override;
  STDMETHODIMP AddValue(ULONG key, LONG value) override;

  // Called by the plug-in only. `Init` starts the data-center thread, which sends the previous
  // run's values; `Uninit` stops it and saves this run's.
  bool Init(IVrnPluginManager* manager);
  void Uninit();
  bool SaveStaticData(const std::wstring& path);

 private:
  std::multimap<uint16_t, uint32_t> integers_;
  std::multimap<uint16_t, std::string> strings_;
  // The file that the last disconnection wrote, or empty.
  std::wstring file_;
  bool winsock_started_ = false;
};

// The saved-values file that follows `last`, the one written the time before: the two names
// alternate in the folder, and anything else starts again at the first.
std::wstring NextValuesFile(const std::wstring& last, const std::wstring& folder);

}  // namespace ovix::hubrin
