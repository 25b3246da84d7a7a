#pragma once

#include <string>

#include "common/com/ptr.h"

namespace ovix::com {

// A registered class's object, or null.
template <class Interface>
Ptr<Interface> CreateInstance(REFCLSID clsid, DWORD context = CLSCTX_INPROC_SERVER) {
  Ptr<Interface> object;
  CoCreateInstance(clsid, nullptr, context, __uuidof(Interface), object.put_void());
  return object;
}

// Creates an object from a library file without the registry. On success the library stays loaded
// for good and its handle is returned; on failure it is freed again and the result is null.
HMODULE CreateObjectFromDll(const std::wstring& path, REFCLSID clsid, REFIID iid, void** out);

template <class Interface>
Ptr<Interface> CreateObjectFromDll(const std::wstring& path, REFCLSID clsid) {
  Ptr<Interface> object;
  CreateObjectFromDll(path, clsid, __uuidof(Interface), object.put_void());
  return object;
}

}  // namespace ovix::com
