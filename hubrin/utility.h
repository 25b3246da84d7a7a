#pragma once

#include <optional>
#include <string>

#include "common/com/ptr.h"

struct IVrnPluginManager;

// What the rest of Hubrin shares: its folder, the host's plug-in manager and the peer id.
namespace ovix::hubrin {

// The folder of Hubrin's own file, ending in a backslash.
const std::wstring& ModuleFolder();

// The manager of the current connection. It stays referenced after a disconnection, until another
// connection replaces it or the library is unloaded.
void SetPluginManager(com::Ptr<IVrnPluginManager> manager);
com::Ptr<IVrnPluginManager> PluginManager();

// Asks the host's task manager for the peer id, or else Tessik.dll beside this library. Writes at
// most `size` bytes of ANSI text and no terminator into `buffer`, and returns the length, or
// nothing when there is no id or it is longer than `size`.
std::optional<size_t> GetPeerID(char* buffer, size_t size);

// Drops what the library holds module-wide; for an unload while the process goes on.
void ReleaseModuleObjects();

}  // namespace ovix::hubrin
