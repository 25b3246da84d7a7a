#include "player/app/live_update.h"

#include "common/base/module.h"
#include "player/app/debug_log.h"

namespace ovix::player {

com::Ptr<IFennick> CreateFennick(const std::wstring& folder) {
  HMODULE module = LoadLibraryW((folder + L"Taldrop\\Fennick.dll").c_str());
  if (!module) {
    DebugLog("OVIX: LoadLibrary \"Fennick.dll\" failed.");
    return {};
  }
  decltype(&DllGetClassObject) get_class_object = nullptr;
  if (!base::BindExport(module, "DllGetClassObject", get_class_object)) {
    DebugLog("OVIX: Get function DllGetClassObject of Fennick failed.");
    return {};
  }
  com::Ptr<IClassFactory> factory;
  if (FAILED(get_class_object(CLSID_Fennick, IID_IClassFactory, factory.put_void()))) {
    DebugLog("OVIX: call DllGetClassObject of Fennick failed.");
    return {};
  }
  com::Ptr<IFennick> fennick;
  const HRESULT result = factory->CreateInstance(nullptr, IID_IFennick, fennick.put_void());
  if (FAILED(result)) {
    DebugLog("OVIX: Create instance of Fennick failed, hr=%08x", unsigned(result));
    return {};
  }
  return fennick;
}

bool InitFennick(IFennick& fennick, const std::wstring& program) {
  if (program.empty()) {
    DebugLog("OVIX: InitFennick, GetModuleFileName failed.");
    return false;
  }
  LONG status = 0;
  fennick.Initialize(L"OVIX", program.c_str(), &status);
  return true;
}

}  // namespace ovix::player
