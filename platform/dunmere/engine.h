#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/interfaces/dunmere.h"
#include "platform/dunmere/download.h"
#include "platform/dunmere/peer_task.h"
#include "platform/dunmere/play_server.h"
#include "platform/dunmere/rate_limiter.h"
#include "platform/dunmere/server_list.h"
#include "platform/plugin_host/engine_counters.h"

namespace ovix::plugin_host {
class PluginHost;
}

namespace ovix::dunmere {

// The engine's state behind its exports. Any thread may call it; the tasks run on workers.
class Engine {
 public:
  static Engine& Instance();

  Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // Both from the thread that owns the engine. The start loads the statistics plug-ins beside the
  // engine, and the end unloads them; without them the engine runs all the same.
  int32_t Init();
  int32_t Uninit();

  // Nothing for an address or a name that cannot be used. A name that is empty means the one that
  // the address gives.
  Handle Create(DownloadOptions options);
  std::shared_ptr<Download> Find(Handle handle) const;
  bool Delete(Handle handle);

  // Changes a task's settings; false once it was started.
  template <class Change>
  bool Configure(Handle handle, Change change) {
    const std::lock_guard lock(mutex_);
    const auto task = tasks_.find(handle);
    if (task == tasks_.end() || task->second.started) return false;
    change(task->second.download->mutable_options());
    return true;
  }
  bool StartTask(Handle handle);

  // Torrent and ed2k tasks share the handles of the others; `Delete` ends them too.
  Handle AddPeerTask(PeerTaskOptions options);
  std::shared_ptr<PeerTask> FindPeerTask(Handle handle) const;
  ServerList& servers() { return servers_; }

  RateLimiter& limiter() { return *limiter_; }
  // 0 while the play server is not running.
  uint16_t play_port() const { return play_server_.port(); }
  // The machine's peer id, which the suite's other programs share; nothing when there is none.
  std::optional<std::string> peer_id() const;
  // Every byte the engine moves, for its plug-ins.
  const plugin_host::SharedCounters& counters() const { return counters_; }

  // A value that the engine only keeps, by its setter's name.
  void Store(const char* name, int64_t value);
  std::optional<int64_t> Stored(const char* name) const;

 private:
  struct Task {
    std::shared_ptr<Download> download;
    bool started = false;
  };

  mutable std::mutex mutex_;
  bool initialised_ = false;
  Handle last_handle_ = 0;
  std::map<Handle, Task> tasks_;
  std::map<Handle, std::shared_ptr<PeerTask>> peer_tasks_;
  ServerList servers_;
  std::map<std::string, int64_t, std::less<>> stored_;
  std::shared_ptr<RateLimiter> limiter_ = std::make_shared<RateLimiter>();
  const plugin_host::SharedCounters counters_;
  PlayServer play_server_;
  // The owning thread's; set from a start that found a plug-in to its end.
  std::unique_ptr<plugin_host::PluginHost> plugins_;
};

// The name that an address gives: the last level of its path, made safe, or "index.htm".
std::wstring NameFromUrl(std::string_view url);
// The same for the path alone, and empty when it gives none.
std::wstring NameFromPath(std::string_view path);

}  // namespace ovix::dunmere
