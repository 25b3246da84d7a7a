#include "haulder/service/download_service.h"

#include <algorithm>

#include "common/com/guard.h"
#include "common/com/module_lock.h"
#include "common/com/variant.h"
#include "common/interfaces/haulder_verify.h"
#include "haulder/config/global_handler.h"
#include "haulder/engine/proxy_check.h"
#include "haulder/service/download_manager.h"
#include "haulder/service/server_module.h"
#include "haulder/service/tray_icon.h"
#include "haulder/tasks/importer.h"

namespace ovix::haulder {
namespace {

constexpr UINT kHeartbeatPeriod = 1000;
UINT_PTR heartbeat_timer = 0;

bool CheckVerifyValue(const VARIANT& value) {
  if (value.vt != (VT_ARRAY | VT_I1)) return false;
  const auto bytes = com::BytesOf(value);
  if (!bytes || bytes->size() < 16) return false;
  base::ByteReader reader(*bytes);
  std::array<uint32_t, 4> words{};
  for (uint32_t& word : words) word = reader.Read<uint32_t>();
  return CheckVerifyWords(words);
}

void CALLBACK ServerHeartbeat(HWND, UINT, UINT_PTR, DWORD);

void Heartbeat() {
  ServiceLists& lists = Lists();
  // Walked by index over a count taken now: a client may connect inside an event.
  const size_t count = lists.clients.size();
  for (size_t index = 0; index < count && index < lists.clients.size(); ++index) {
    // The list's reference keeps it: only this walk takes managers out. The walk holds none of its
    // own, which a fault inside it would leave behind.
    CVrnDownloadManager* manager = lists.clients[index].get();
    manager->CollectTaskChanges();
    manager->BatchStop();
    if (manager->leaving()) {
      RemoveLeavingClient(index);
      break;
    }
    if (!manager->alive()) {
      if (CVrnDownloadService* service = manager->service()) {
        RemoveDeadService(service);
      } else {
        // Its service object is gone, so it is removed on its own.
        manager->DestroyWithTasks();
        lists.clients.erase(lists.clients.begin() + static_cast<ptrdiff_t>(index));
        lists.forced_removal = true;
      }
      break;
    }
    manager->utility().PollServerMessages();
  }
  PollProxyVerify();
  TempTaskImporter::Instance().Poll();
  if (CGlobalHandler* handler = GlobalHandler()) handler->SendConfigNotifications();
}

void Tick() {
  // The timer runs on; the tray menu's loop dispatches its ticks.
  if (TrayMenuOpen()) return;
  StopHeartbeat();
  Heartbeat();
  ServiceLists& lists = Lists();
  if (!lists.clients.empty()) {
    StartHeartbeat();
  } else if (lists.services.empty() && com::ModuleLock::count() > 0) {
    SignalExit();
  }
}

void CALLBACK ServerHeartbeat(HWND, UINT, UINT_PTR, DWORD) {
  // A failure, a fault included, ends the tick where it happened. The timer, already killed,
  // stays so until the next Connect: a tick that faulted once would most likely fault again.
  com::GuardFaults([] {
    Tick();
    return S_OK;
  });
}

}  // namespace

ServiceLists& Lists() {
  static ServiceLists lists;
  return lists;
}

void StartHeartbeat() {
  if (!heartbeat_timer) heartbeat_timer = SetTimer(nullptr, 0, kHeartbeatPeriod, ServerHeartbeat);
}

void StopHeartbeat() {
  if (heartbeat_timer) KillTimer(nullptr, heartbeat_timer);
  heartbeat_timer = 0;
}

bool DisconnectObject(IUnknown* object) {
  return object && SUCCEEDED(CoDisconnectObject(object, 0));
}

CVrnDownloadService::CVrnDownloadService() {
  Lists().services.push_back(this);
}

CVrnDownloadService::~CVrnDownloadService() {
  ServiceLists& lists = Lists();
  std::erase(lists.services, this);
  // A client that simply lets its service object go has its managers removed at the next beat.
  for (const auto& manager : lists.clients) {
    if (manager->service() != this) continue;
    manager->set_leaving();
    manager->forget_service();
  }
}

STDMETHODIMP CVrnDownloadService::Connect(long product_id, VARIANT verify,
                                          IVrnDownloadManager** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return com::Guard([&] {
    if (!CheckVerifyValue(verify)) return E_FAIL;
    // Nobody is served before the engine runs.
    if (!GlobalHandler() || !GlobalHandler()->engine_initialised()) return E_FAIL;
    product_id_ = static_cast<uint32_t>(product_id);
    const auto manager = com::Make<CVrnDownloadManager>(product_id_, this);
    GUID id{};
    if (FAILED(CoCreateGuid(&id))) return E_FAIL;
    manager->set_id(id);
    const HRESULT result =
        manager->QueryInterface(IID_IVrnDownloadManager, reinterpret_cast<void**>(out));
    if (SUCCEEDED(result)) {
      auto& clients = Lists().clients;
      if (std::ranges::find(clients, manager) == clients.end()) clients.push_back(manager);
      StartHeartbeat();
    }
    return result;
  });
}

STDMETHODIMP CVrnDownloadService::Disconnect(IVrnDownloadManager* manager) {
  if (!manager) return S_OK;
  const com::Ptr<IVrnDownloadManager> held(manager);
  GUID id{};
  if (FAILED(held->GetManagerID(&id))) return S_OK;
  for (const auto& client : Lists().clients) {
    if (client->id() == id) {
      client->set_leaving();
      break;
    }
  }
  return S_OK;
}

void CVrnDownloadService::ForceDestroy() {
  const com::Ptr<CVrnDownloadService> hold(this);
  DisconnectObject(identity());
}

void RemoveLeavingClient(size_t index) {
  auto& clients = Lists().clients;
  com::Ptr<CVrnDownloadManager> manager = std::move(clients[index]);
  clients.erase(clients.begin() + static_cast<ptrdiff_t>(index));
  // The tasks stop now. With other processes' references dropped, the manager goes with the list's
  // reference, unless some remain inside the process (one that a fault left behind): then it ends
  // at once all the same.
  manager->Shutdown();
  DisconnectObject(manager->identity());
  manager->DisconnectEvents();
  const ULONG references = manager->AddRef();
  manager->Release();
  if (references > 2) manager->ForceDestroy();
}

void RemoveDeadService(CVrnDownloadService* service) {
  const com::Ptr<CVrnDownloadService> hold(service);
  auto& lists = Lists();
  for (size_t index = 0; index < lists.clients.size();) {
    const com::Ptr<CVrnDownloadManager> manager = lists.clients[index];
    if (manager->service() != service) {
      ++index;
      continue;
    }
    manager->DestroyWithTasks();
    lists.clients.erase(lists.clients.begin() + static_cast<ptrdiff_t>(index));
    lists.forced_removal = true;
  }
  service->ForceDestroy();
}

void BroadcastConfigChange(CVrnDownloadManager* sender, long key, const VARIANT& value) {
  const auto clients = Lists().clients;
  if (clients.size() < 2) return;
  for (const auto& manager : clients)
    if (manager.get() != sender) manager->FireConfigChanges(key, value);
}

}  // namespace ovix::haulder
