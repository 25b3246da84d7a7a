#include "marlet/core/data_center.h"

#include <new>

#include "common/base/module.h"
#include "common/com/create.h"
#include "common/com/variant.h"
#include "common/interfaces/hubrin.h"
#include "marlet/core/com_classes.h"
#include "marlet/core/log.h"

namespace ovix::marlet {
namespace {

constexpr wchar_t kModule[] = L"data_center";
constexpr wchar_t kReleaseModule[] = L"marlet_release";
constexpr wchar_t kLibraryName[] = L"Hubrin.dll";

struct Connection {
  com::Ptr<IVrnPlugin> plugin;
  com::Ptr<IHubrin> hubrin;
};

// Never destroyed: a process that ends without marlet_release must not call into Hubrin while the
// loader tears it down. Once connected, Marlet stays loaded (see ConnectDataCenter).
Connection& TheConnection() {
  static Connection* const connection = new Connection;
  return *connection;
}

bool Succeeded(HRESULT result, LONG flag) {
  return SUCCEEDED(result) && result != S_FALSE && flag != 0;
}

// VT_BSTR, with a null string for a null text, or VT_ERROR when the copy cannot be made.
com::Variant TextValue(const wchar_t* text) {
  VARIANT value{};
  value.vt = VT_BSTR;
  if (text) {
    try {
      return com::Variant::Text(text);
    } catch (const std::bad_alloc&) {
      value.vt = VT_ERROR;
      value.scode = E_OUTOFMEMORY;
    }
  }
  return com::Variant::Adopt(value);
}

}  // namespace

void ConnectDataCenter() {
  Connection& connection = TheConnection();
  if (connection.plugin) return;
  const std::wstring path = base::ProgramFolder() + kLibraryName;
  connection.plugin = com::CreateObjectFromDll<IVrnPlugin>(path, CLSID_VrnPlugin);
  if (!connection.plugin) {
    LogInfo(kModule, L"Hubrin.dll load failed.");
    return;
  }
  // The plug-in keeps the manager until Hubrin unloads, which is never; so its code must stay.
  base::PinThisModule();

  const auto manager = com::Make<FakePluginManager>();
  LONG connected = 1;
  const HRESULT result =
      connection.plugin->OnConnection(static_cast<IVrnPluginManager*>(manager.get()), &connected);
  if (!Succeeded(result, connected)) {
    LogInfo(kModule, L"FakePluginManagerObject onconnection failed.");
    return;
  }
  const HRESULT query = manager->QueryObject(IID_IHubrin, connection.hubrin.put_void());
  if (query == S_FALSE || !connection.hubrin) {
    connection.hubrin.reset();
    LogInfo(kModule, L"IHubrin interface query failed.");
  }
}

int DataCenterSetInteger(int key, int value) {
  IHubrin* const hubrin = TheConnection().hubrin.get();
  if (!hubrin) {
    LogInfo(kModule, L"data_center_setvalue Key: %d, Value: %d failed.", key, value);
    return 0;
  }
  hubrin->SetValue(static_cast<ULONG>(key), com::Variant::Integer(VT_I4, value).get());
  return 1;
}

int DataCenterSetString(int key, const wchar_t* text) {
  IHubrin* const hubrin = TheConnection().hubrin.get();
  if (!hubrin) {
    LogInfo(kModule, L"data_center_setvalue Key: %d, Value: %s failed.", key, text ? text : L"");
    return 0;
  }
  hubrin->SetValue(static_cast<ULONG>(key), TextValue(text).get());
  return 1;
}

void ReleaseDataCenter() {
  Connection& connection = TheConnection();
  if (connection.hubrin) {
    connection.hubrin.reset();
    LogInfo(kReleaseModule, L"g_pIHubrin Release");
  }
  if (!connection.plugin) return;
  connection.plugin->OnDisconnection();
  LogInfo(kReleaseModule, L"g_pIHubrinPlugin OnDisconnection");
  connection.plugin.reset();
  LogInfo(kReleaseModule, L"g_pIHubrinPlugin Release");
}

}  // namespace ovix::marlet
