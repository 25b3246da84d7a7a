#pragma once

#include <windows.h>

#include <oaidl.h>

#include <span>

#include "common/com/ptr.h"

namespace ovix::com {

// One creatable class of a server.
struct ClassInfo {
  const CLSID& clsid;
  // Usually `com::Construct<T>`.
  HRESULT (*construct)(REFIID iid, void** out);
  // Version-independent; ".1" is registered beside it. Without one the class is not registered, and
  // only `DllGetClassObject` finds it.
  const wchar_t* prog_id = nullptr;
  const wchar_t* description = L"";
  const wchar_t* threading_model = L"Apartment";
  bool programmable = true;
  // An ActiveX control.
  bool control = false;
  // Usually `com::ConstructInside<T>`, for a class that can be a part of an outer object.
  HRESULT (*construct_inside)(IUnknown* outer, REFIID iid, void** out) = nullptr;
};

// Everything that a server's class factories and its registration are made from.
struct ServerInfo {
  // The AppID's name; with ".DLL" or ".EXE" also the key that points to it.
  const wchar_t* name = nullptr;
  const GUID* app_id = nullptr;
  std::span<const ClassInfo> classes;
};

// Defined once by each server, in its entry file.
const ServerInfo& ThisServer();

// The factory takes no module lock, so that registering it doesn't keep a local server alive.
HRESULT GetClassObject(const ServerInfo& server, REFCLSID clsid, REFIID iid, void** out);

// These write or remove the AppID, the classes and the module's type library, if it has one. A
// program is registered as a local server and a library as an in-process one.
HRESULT RegisterServer(const ServerInfo& server);
HRESULT UnregisterServer(const ServerInfo& server);

// Null when this module carries none.
Ptr<ITypeLib> LoadOwnTypeLibrary();

}  // namespace ovix::com
