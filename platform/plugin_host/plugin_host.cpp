#include "platform/plugin_host/plugin_host.h"

#include "common/base/format.h"
#include "common/base/peer_id.h"
#include "common/base/text.h"
#include "platform/plugin_host/asyn_io_frame.h"
#include "platform/plugin_host/command_sender.h"
#include "platform/plugin_host/config_service.h"
#include "platform/plugin_host/host_object.h"
#include "platform/plugin_host/stat_store.h"
#include "platform/plugin_host/transfer_layer.h"

namespace ovix::plugin_host {
namespace {

void Log(const std::wstring& file_name, const char* what) {
  OutputDebugStringA(
      base::Format("Dunmere: %s %s\n", base::ToNarrow(file_name).c_str(), what).c_str());
}

com::Ptr<IDownloadLibPlugin> CreatePlugin(HMODULE library, REFCLSID clsid) {
  HRESULT(WINAPI * get_class_object)(REFCLSID, REFIID, void**) = nullptr;
  if (!base::BindExport(library, "DllGetClassObject", get_class_object)) return nullptr;
  com::Ptr<IClassFactory> factory;
  if (FAILED(get_class_object(clsid, IID_IClassFactory, factory.put_void())) || !factory) {
    return nullptr;
  }
  com::Ptr<IDownloadLibPlugin> plugin;
  if (FAILED(factory->CreateInstance(nullptr, IID_IDownloadLibPlugin, plugin.put_void()))) {
    return nullptr;
  }
  return plugin;
}

bool CanUnload(HMODULE library) {
  HRESULT(WINAPI * can_unload_now)() = nullptr;
  return base::BindExport(library, "DllCanUnloadNow", can_unload_now) && can_unload_now() == S_OK;
}

}  // namespace

std::vector<PluginEntry> EnginePlugins() {
  return {{L"Tallo.dll", CLSID_TalloPlugin}, {L"Metrel.dll", CLSID_MetrelPlugin}};
}

PluginHost::PluginHost(PluginHostOptions options)
    : options_(std::move(options)), frame_(std::make_shared<FrameThread>()) {
  if (options_.folder.empty()) options_.folder = base::ProgramFolder();
  if (options_.settings_path.empty()) options_.settings_path = options_.folder + L"Dunmere.ini";
  if (options_.store_path.empty()) options_.store_path = options_.folder + L"DunmereStat.dat";
  if (!options_.counters) options_.counters = std::make_shared<EngineCounters>();
}

PluginHost::~PluginHost() {
  Unload();
  frame_->Stop();
}

IPluginHost* PluginHost::host() const {
  return host_.get();
}

size_t PluginHost::Load() {
  Unload();
  frame_->Run([&] {
    host_ = com::Make<HostObject>(frame_);
    frame_service_ = com::Make<AsynIoFrame>(frame_, options_.file_write_rate);
    command_service_ = com::Make<CommandService>(frame_);
    const SharedCounters& counters = options_.counters;
    peer_id_ = options_.peer_id.empty() ? base::MachinePeerId().value_or("") : options_.peer_id;
    transfer_layer_ = com::Make<TransferLayer>(peer_id_, frame_, options_.transfer_address,
                                               options_.transfer_port);
    // The host's own services are there before any plug-in starts, so none hears of them.
    const std::pair<const IID&, com::Ptr<IUnknown>> services[] = {
        {IID_IAsynIoFrame, frame_service_},
        {IID_IConfigService, com::Make<ConfigService>(options_.settings_path)},
        {IID_IStatStore, com::Make<StatStore>(options_.store_path)},
        {IID_ICommandService, command_service_},
        {IID_IP2pTransferLayer, static_cast<IP2pTransferLayer*>(transfer_layer_.get())},
        {IID_IEngineStat, com::Ptr<IStatObject>(com::Make<EngineStat>(counters))},
        {IID_IUploadCounter, com::Make<UploadCounter>(counters)},
        {IID_IIoMonitor, com::Make<IoMonitor>(counters)},
    };
    for (const auto& [service, object] : services) host_->RegisterService(service, object.get());
    loaded_ = StartPlugins();
  });
  return loaded_.size();
}

std::vector<PluginHost::Loaded> PluginHost::StartPlugins() {
  std::vector<Loaded> started;
  for (const auto& entry : options_.plugins) {
    Loaded plugin{entry.file_name};
    plugin.library.reset(LoadLibraryW((options_.folder + entry.file_name).c_str()));
    if (!plugin.library) continue;
    plugin.plugin = CreatePlugin(plugin.library.get(), entry.clsid);
    if (!plugin.plugin) {
      Log(entry.file_name, "has no engine plug-in");
      continue;
    }
    const HRESULT result = com::Guard([&] { return plugin.plugin->InitPlugin(host_.get()); });
    if (FAILED(result)) {
      Log(entry.file_name, "did not start");
      plugin.plugin.reset();
      if (!CanUnload(plugin.library.get())) (void)plugin.library.release();
      continue;
    }
    started.push_back(std::move(plugin));
  }
  return started;
}

void PluginHost::Unload() {
  if (!host_) return;
  frame_->Run([&] {
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) {
      com::Guard([&] { return it->plugin->UninitPlugin(); });
      it->plugin.reset();
    }
    // What the plug-ins left with the host goes while their code is still there.
    command_service_->CloseAll();
    transfer_layer_->Stop();
    frame_service_->DropSinks();
    host_->DropAll();
    frame_->DropAll();
    command_service_.reset();
    frame_service_.reset();
    transfer_layer_.reset();
  });
  for (auto& plugin : loaded_) {
    if (!CanUnload(plugin.library.get())) {
      // Freeing it could pull code from under an object that someone still holds.
      Log(plugin.file_name, "still has live objects and stays loaded");
      (void)plugin.library.release();
    }
  }
  loaded_.clear();
  host_.reset();
}

}  // namespace ovix::plugin_host
