#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/base/module.h"
#include "common/com/ptr.h"
#include "common/interfaces/engine_plugin.h"
#include "platform/plugin_host/engine_services.h"
#include "platform/plugin_host/frame_thread.h"

namespace ovix::plugin_host {

struct PluginEntry {
  std::wstring file_name;
  CLSID clsid;
};

// Tallo, then Metrel, which reports through Tallo's service.
std::vector<PluginEntry> EnginePlugins();

struct PluginHostOptions {
  // Where the plug-ins, the settings and the store are; the program folder when empty.
  std::wstring folder;
  std::vector<PluginEntry> plugins = EnginePlugins();
  // Both default to files in the folder: Dunmere.ini and DunmereStat.dat.
  std::wstring settings_path;
  std::wstring store_path;
  // The engine's counters, which outlive the host; the host's own when none are given.
  SharedCounters counters;
  // The peer id the transfer layer gives; the machine's when empty.
  std::string peer_id;
  // Where the transfer layer listens for peers: any address and any free port when left so.
  std::string transfer_address;
  uint16_t transfer_port = 0;
  // The file devices write at most this many bytes a second, as a slow disk would; as fast as the
  // disk allows when 0. For measuring how the plug-ins bear a slow disk.
  uint64_t file_write_rate = 0;
};

class AsynIoFrame;
class CommandService;
class HostObject;
class TransferLayer;

// Loads the engine's plug-ins and gives them their services. The plug-ins live on a frame thread
// of the host's own; everything they are called with runs there. A plug-in that is missing or
// fails to start is left out, and the engine runs without it.
//
//   PluginHost host({.counters = counters});
//   host.Load();          // in the engine's start
//   counters->downloaded_bytes += received;
//   host.Unload();        // in the engine's end, also done by the destructor
class PluginHost {
 public:
  explicit PluginHost(PluginHostOptions options);
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;
  ~PluginHost();

  // From the thread that owns the host. The number of plug-ins that started.
  size_t Load();
  // Ends the plug-ins in the reverse order and drops everything of theirs that the host held.
  // A library is unloaded only when it says that nothing of it is left.
  void Unload();

  EngineCounters& counters() { return *options_.counters; }
  const std::string& peer_id() const { return peer_id_; }
  FrameThread& frame() { return *frame_; }
  // For the engine's own use, on the frame thread.
  IPluginHost* host() const;

 private:
  struct Loaded {
    std::wstring file_name;
    base::UniqueModule library;
    com::Ptr<IDownloadLibPlugin> plugin;
  };

  std::vector<Loaded> StartPlugins();

  PluginHostOptions options_;
  // Shared with the services, which a plug-in that could not be unloaded may still hold.
  std::shared_ptr<FrameThread> frame_;
  com::Ptr<HostObject> host_;
  com::Ptr<AsynIoFrame> frame_service_;
  com::Ptr<CommandService> command_service_;
  std::string peer_id_;
  com::Ptr<TransferLayer> transfer_layer_;
  std::vector<Loaded> loaded_;
};

}  // namespace ovix::plugin_host
