#include "platform/dunmere/engine.h"

#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/path.h"
#include "common/base/peer_id.h"
#include "common/base/text.h"
#include "platform/dunmere/url.h"
#include "platform/plugin_host/plugin_host.h"

namespace ovix::dunmere {
namespace {

constexpr auto kEndWait = std::chrono::seconds(5);

// A server's bytes are UTF-8 when they read as such, else the ANSI code page's.
std::wstring DecodeName(const std::string& bytes) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                       static_cast<int>(bytes.size()), nullptr, 0);
  return size > 0 ? base::FromUtf8(bytes) : base::ToWide(bytes);
}

}  // namespace

std::wstring NameFromPath(std::string_view path) {
  return SafeFileName(DecodeName(LastPathLevel(path)));
}

std::wstring NameFromUrl(std::string_view url) {
  const auto parts = ParseUrl(url);
  const std::wstring name = parts ? NameFromPath(parts->path) : L"";
  return name.empty() ? L"index.htm" : name;
}

Engine& Engine::Instance() {
  static Engine engine;
  return engine;
}

Engine::Engine()
    : counters_(std::make_shared<plugin_host::EngineCounters>()),
      play_server_(
          [this](uint64_t id) -> std::optional<PlaySource> {
            const auto download = Find(static_cast<Handle>(id));
            if (!download || id > 0xFFFFFFFF) return std::nullopt;
            return download->PlayView();
          },
          counters_) {}

Engine::~Engine() {
  // A process that ends without `uninit` has lost the plug-ins' threads already, and their
  // libraries may be gone: nothing of theirs is called or waited for under the loader lock.
  (void)plugins_.release();
}

int32_t Engine::Init() {
  {
    const std::lock_guard lock(mutex_);
    if (initialised_) return 0;
    initialised_ = true;
  }
  // Playing while downloading is a convenience: the engine runs without it.
  play_server_.Start();
  plugins_ = std::make_unique<plugin_host::PluginHost>(plugin_host::PluginHostOptions{
      .folder = base::ModuleFolder(base::ThisModule()), .counters = counters_});
  // Without a plug-in the host's thread has nothing to do.
  if (plugins_->Load() == 0) plugins_.reset();
  return 0;
}

int32_t Engine::Uninit() {
  // The plug-ins go first, while everything they read is still there.
  plugins_.reset();
  std::map<Handle, Task> tasks;
  {
    const std::lock_guard lock(mutex_);
    initialised_ = false;
    tasks.swap(tasks_);
    peer_tasks_.clear();
  }
  play_server_.Stop();
  for (auto& [handle, task] : tasks) task.download->RequestStop();
  // Each worker saves its state as it ends; the wait is bounded, and a late one runs out alone.
  const auto deadline = std::chrono::steady_clock::now() + kEndWait;
  for (auto& [handle, task] : tasks) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (task.started) task.download->WaitForEnd(std::max(left, std::chrono::milliseconds(0)));
  }
  return 0;
}

Handle Engine::Create(DownloadOptions options) {
  if (!ParseUrl(options.url)) return 0;
  if (options.folder.empty()) return 0;
  options.folder = base::JoinPath(options.folder, L"");
  if (options.name.empty()) options.name = NameFromUrl(options.url);
  if (!base::IsBareFileName(options.name)) return 0;
  if (!base::CreateFolders(options.folder)) return 0;
  const std::lock_guard lock(mutex_);
  if (++last_handle_ == 0) ++last_handle_;
  tasks_.emplace(last_handle_,
                 Task{std::make_shared<Download>(std::move(options), limiter_, counters_)});
  return last_handle_;
}

std::shared_ptr<Download> Engine::Find(Handle handle) const {
  const std::lock_guard lock(mutex_);
  const auto task = tasks_.find(handle);
  return task == tasks_.end() ? nullptr : task->second.download;
}

bool Engine::StartTask(Handle handle) {
  const std::lock_guard lock(mutex_);
  if (const auto peer = peer_tasks_.find(handle); peer != peer_tasks_.end()) {
    peer->second->Start();
    return true;
  }
  const auto task = tasks_.find(handle);
  if (task == tasks_.end()) return false;
  if (task->second.started) return true;
  task->second.started = task->second.download->Start();
  return task->second.started;
}

Handle Engine::AddPeerTask(PeerTaskOptions options) {
  const std::lock_guard lock(mutex_);
  if (++last_handle_ == 0) ++last_handle_;
  peer_tasks_.emplace(last_handle_, std::make_shared<PeerTask>(std::move(options)));
  return last_handle_;
}

std::shared_ptr<PeerTask> Engine::FindPeerTask(Handle handle) const {
  const std::lock_guard lock(mutex_);
  const auto task = peer_tasks_.find(handle);
  return task == peer_tasks_.end() ? nullptr : task->second;
}

bool Engine::Delete(Handle handle) {
  std::shared_ptr<Download> download;
  {
    const std::lock_guard lock(mutex_);
    if (peer_tasks_.erase(handle)) return true;
    const auto task = tasks_.find(handle);
    if (task == tasks_.end()) return false;
    download = std::move(task->second.download);
    tasks_.erase(task);
  }
  download->RequestStop();
  return true;
}

std::optional<std::string> Engine::peer_id() const {
  return base::MachinePeerId();
}

void Engine::Store(const char* name, int64_t value) {
  const std::lock_guard lock(mutex_);
  stored_[name] = value;
}

std::optional<int64_t> Engine::Stored(const char* name) const {
  const std::lock_guard lock(mutex_);
  const auto value = stored_.find(name);
  return value == stored_.end() ? std::nullopt : std::optional(value->second);
}

}  // namespace ovix::dunmere
