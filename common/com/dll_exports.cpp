// The four entry points of an in-process server. The build adds this file to each of them.

#include <olectl.h>

#include "common/com/module_lock.h"
#include "common/com/server.h"

namespace com = ovix::com;

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return com::GetClassObject(com::ThisServer(), clsid, iid, out);
}

STDAPI DllCanUnloadNow() {
  return com::ModuleLock::count() == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
  return com::RegisterServer(com::ThisServer());
}

STDAPI DllUnregisterServer() {
  return com::UnregisterServer(com::ThisServer());
}
