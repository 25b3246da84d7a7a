#include "hubrin/utility.h"

#include <mutex>

#include "common/base/module.h"
#include "common/base/text.h"
#include "common/com/variant.h"
#include "common/interfaces/hubrin.h"
#include "common/interfaces/tessik.h"
#include "hubrin/log_wrapper.h"

namespace ovix::hubrin {
namespace {

constexpr LONG kPeerIdBufferSize = 40;

// Never destroyed by the runtime: at process exit the host's objects may be gone already, so only
// an unload while the process goes on lets them go.
struct ModuleObjects {
  std::mutex lock;
  com::Ptr<IVrnPluginManager> manager;
  com::Ptr<IVrnPeerId> peer_id;
};

ModuleObjects& Objects() {
  static auto* objects = new ModuleObjects;
  return *objects;
}

bool GetIVrnPeerId(com::Ptr<IVrnPeerId>& out) {
  ModuleObjects& objects = Objects();
  const std::scoped_lock lock(objects.lock);
  if (objects.peer_id) {
    out = objects.peer_id;
    return true;
  }
  // Tessik stays loaded for good once it has been used.
  const HMODULE library = LoadLibraryW((ModuleFolder() + L"Tessik.dll").c_str());
  if (!library) {
    DebugOutput("Utility::GetIVrnPeerId, cant load Tessik");
    return false;
  }
  decltype(&DllGetClassObject) get_class_object = nullptr;
  if (!base::BindExport(library, "DllGetClassObject", get_class_object)) {
    DebugOutput("Utility::GetIVrnPeerId, GetProcAddress DllGetClassObject fail");
    return false;
  }
  com::Ptr<IClassFactory> factory;
  if (FAILED(get_class_object(CLSID_VrnPeerId, IID_IClassFactory, factory.put_void())) ||
      !factory) {
    DebugOutput("Utility::GetIVrnPeerId, can't create factory");
    return false;
  }
  if (FAILED(factory->CreateInstance(nullptr, IID_IVrnPeerId, objects.peer_id.put_void())) ||
      !objects.peer_id) {
    objects.peer_id.reset();
    DebugOutput("Utility::GetIVrnPeerId, cant create m_spIVrnPeerId");
    return false;
  }
  out = objects.peer_id;
  return true;
}

// The host's task manager, when it has one.
com::Ptr<IVrnTaskMgr> TaskManager() {
  const com::Ptr<IVrnPluginManager> manager = PluginManager();
  com::Ptr<IVrnTaskMgr> task_manager;
  if (manager && manager->QueryObject(IID_IVrnTaskMgr, task_manager.put_void()) != S_OK) {
    task_manager.reset();
  }
  return task_manager;
}

std::optional<std::string> PeerIdText() {
  if (const com::Ptr<IVrnTaskMgr> task_manager = TaskManager()) {
    com::Variant out;
    const VARIANT none{};
    if (FAILED(task_manager->InvokeUtility(vrnUtility_GetPeerID, none, out.put()))) {
      Log(kLogError,
          "[ERROR]Utility::GetPeerID, spTaskMgr->InvokeUtility, vrnUtility_GetPeerID is %d",
          static_cast<int>(vrnUtility_GetPeerID));
      return std::nullopt;
    }
    com::Variant text;
    VARIANT given = out.get();
    if (FAILED(VariantChangeType(text.put(), &given, 0, VT_BSTR))) return std::nullopt;
    return base::ToNarrow(*com::TextOf(text.get()));
  }
  com::Ptr<IVrnPeerId> peer_id;
  if (!GetIVrnPeerId(peer_id)) return std::nullopt;
  char buffer[kPeerIdBufferSize] = {};
  LONG length = kPeerIdBufferSize;
  // Only 0 means that the buffer holds the id.
  if (peer_id->GetPeerId(kPeerIdProduct, buffer, &length) != S_OK || length < 0 ||
      length > kPeerIdBufferSize) {
    return std::nullopt;
  }
  return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

const std::wstring& ModuleFolder() {
  static const std::wstring folder = base::ModuleFolder(base::ThisModule());
  return folder;
}

void SetPluginManager(com::Ptr<IVrnPluginManager> manager) {
  ModuleObjects& objects = Objects();
  const std::scoped_lock lock(objects.lock);
  objects.manager = std::move(manager);
}

com::Ptr<IVrnPluginManager> PluginManager() {
  ModuleObjects& objects = Objects();
  const std::scoped_lock lock(objects.lock);
  return objects.manager;
}

std::optional<size_t> GetPeerID(char* buffer, size_t size) {
  if (!buffer) {
    Log(kLogError, "[ERROR]Utility::GetPeerID, pResultBuffer is NULL");
    return std::nullopt;
  }
  std::optional<std::string> id;
  try {
    id = PeerIdText();
  } catch (...) {
    id.reset();
  }
  if (!id) {
    Log(kLogError, "[ERROR]Utility::GetPeerID");
    return std::nullopt;
  }
  if (id->size() > size) {
    Log(kLogError, "[ERROR]Utility::GetPeerID,  bufferLen < strPeerID.length");
    return std::nullopt;
  }
  id->copy(buffer, id->size());
  return id->size();
}

void ReleaseModuleObjects() {
  ModuleObjects& objects = Objects();
  const std::scoped_lock lock(objects.lock);
  objects.manager.reset();
  objects.peer_id.reset();
}

}  // namespace ovix::hubrin
