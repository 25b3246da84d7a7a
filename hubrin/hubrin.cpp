// Hubrin.dll, the usage data center. Its host loads it by path and takes `VrnPlugin` through
// `DllGetClassObject`.

#include "common/interfaces/hubrin.h"

#include "common/com/server.h"
#include "hubrin/data_center.h"
#include "hubrin/utility.h"
#include "hubrin/vrn_plugin.h"

namespace ovix::com {
namespace {

constexpr ClassInfo kClasses[] = {
    {CLSID_DataCenter, Construct<hubrin::CDataCenter>, L"Hubrin.DataCenter", L"DataCenter Class",
     L"Both"},
    {CLSID_VrnPlugin, Construct<hubrin::CVrnPlugin>, L"Hubrin.VrnPlugin", L"VrnPlugin Class",
     L"Both"},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Hubrin", nullptr, kClasses};
  return kServer;
}

}  // namespace ovix::com

extern "C" BOOL WINAPI DllMain(HINSTANCE library, DWORD reason, void* reserved) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(library);
  // At process exit the host's objects may be gone already; only an unload lets them go.
  if (reason == DLL_PROCESS_DETACH && !reserved) ovix::hubrin::ReleaseModuleObjects();
  return TRUE;
}
