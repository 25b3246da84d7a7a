#include <olectl.h>

#include <optional>
#include <string>
#include <vector>

#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/com/guard.h"
#include "common/com/guid.h"
#include "common/com/server.h"

namespace ovix::com {
namespace {

// A value under HKEY_CLASSES_ROOT. Registering writes them all; unregistering deletes their keys.
struct Entry {
  std::wstring key;
  std::wstring value;
  const wchar_t* name = nullptr;
};

bool IsProgram() {
  return base::ThisModule() == GetModuleHandleW(nullptr);
}

std::optional<TLIBATTR> AttributesOf(const Ptr<ITypeLib>& library) {
  TLIBATTR* borrowed = nullptr;
  if (!library || FAILED(library->GetLibAttr(&borrowed))) return std::nullopt;
  const TLIBATTR attributes = *borrowed;
  library->ReleaseTLibAttr(borrowed);
  return attributes;
}

void AddClassEntries(const ServerInfo& server, const ClassInfo& info,
                     const std::optional<TLIBATTR>& library, std::vector<Entry>& entries) {
  const std::wstring clsid = GuidText(info.clsid);
  const std::wstring key = L"CLSID\\" + clsid;
  const std::wstring prog_id = info.prog_id;
  const std::wstring versioned = prog_id + L".1";
  const std::wstring path = base::ModulePath(base::ThisModule());
  entries.insert(entries.end(), {{versioned, info.description},
                                 {versioned + L"\\CLSID", clsid},
                                 {prog_id, info.description},
                                 {prog_id + L"\\CLSID", clsid},
                                 {prog_id + L"\\CurVer", versioned},
                                 {key, info.description},
                                 {key + L"\\ProgID", versioned},
                                 {key + L"\\VersionIndependentProgID", prog_id}});
  if (IsProgram()) {
    entries.push_back({key + L"\\LocalServer32", L'"' + path + L'"'});
  } else {
    entries.push_back({key + L"\\InprocServer32", path});
    entries.push_back({key + L"\\InprocServer32", info.threading_model, L"ThreadingModel"});
  }
  if (info.programmable) entries.push_back({key + L"\\Programmable"});
  if (info.control) entries.push_back({key + L"\\Control"});
  if (server.app_id) entries.push_back({key, GuidText(*server.app_id), L"AppID"});
  if (library) entries.push_back({key + L"\\TypeLib", GuidText(library->guid)});
}

std::vector<Entry> EntriesOf(const ServerInfo& server, const std::optional<TLIBATTR>& library) {
  std::vector<Entry> entries;
  if (server.app_id) {
    const std::wstring app_id = GuidText(*server.app_id);
    const std::wstring file = std::wstring(server.name) + (IsProgram() ? L".EXE" : L".DLL");
    entries.push_back({L"AppID\\" + app_id, server.name});
    entries.push_back({L"AppID\\" + file, app_id, L"AppID"});
  }
  for (const ClassInfo& info : server.classes) {
    if (info.prog_id) AddClassEntries(server, info, library, entries);
  }
  return entries;
}

}  // namespace

Ptr<ITypeLib> LoadOwnTypeLibrary() {
  Ptr<ITypeLib> library;
  LoadTypeLibEx(base::ModulePath(base::ThisModule()).c_str(), REGKIND_NONE, library.put());
  return library;
}

HRESULT RegisterServer(const ServerInfo& server) {
  return Guard([&] {
    const Ptr<ITypeLib> library = LoadOwnTypeLibrary();
    for (const Entry& entry : EntriesOf(server, AttributesOf(library))) {
      const auto key = base::RegistryKey::Create(HKEY_CLASSES_ROOT, entry.key);
      if (!key.WriteString(entry.name, entry.value)) return SELFREG_E_CLASS;
    }
    if (!library) return S_OK;
    return RegisterTypeLib(library.get(), base::ModulePath(base::ThisModule()).data(), nullptr);
  });
}

HRESULT UnregisterServer(const ServerInfo& server) {
  return Guard([&] {
    const std::optional<TLIBATTR> library = AttributesOf(LoadOwnTypeLibrary());
    HRESULT result = S_OK;
    for (const Entry& entry : EntriesOf(server, library)) {
      const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, entry.key.c_str());
      if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) result = SELFREG_E_CLASS;
    }
    // This fails for a library that was never registered, which is no failure of ours.
    if (library) {
      UnRegisterTypeLib(library->guid, library->wMajorVerNum, library->wMinorVerNum, library->lcid,
                        library->syskind);
    }
    return result;
  });
}

}  // namespace ovix::com
