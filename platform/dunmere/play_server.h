#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>

#include "common/base/worker.h"
#include "platform/plugin_host/engine_counters.h"

namespace ovix::dunmere {

// What the play server needs to know of a task's file, at any moment.
struct PlaySource {
  std::wstring path;
  // Bytes from the start that are in place.
  uint64_t available = 0;
  // Nothing while the server has not said.
  std::optional<uint64_t> size;
  // No more bytes will come.
  bool ended = false;
  // Where the file comes from, when a range far ahead of the download may be read from there
  // directly instead of waiting for the download to reach it; empty otherwise.
  std::string origin_url;
};

// An HTTP server on 127.0.0.1 only that serves a downloading file by its task's play id, with
// `Range`, waiting for the bytes that have not arrived yet. A player reads the file as it grows.
class PlayServer {
 public:
  using Lookup = std::function<std::optional<PlaySource>(uint64_t id)>;

  // The file reads are added to `counters`.
  PlayServer(Lookup lookup, plugin_host::SharedCounters counters)
      : lookup_(std::move(lookup)), counters_(std::move(counters)) {}
  PlayServer(const PlayServer&) = delete;
  PlayServer& operator=(const PlayServer&) = delete;
  ~PlayServer() { Stop(); }

  bool Start();
  void Stop();
  // 0 until it listens.
  uint16_t port() const { return port_; }

 private:
  void Accept(const base::StopToken& stop);

  Lookup lookup_;
  plugin_host::SharedCounters counters_;
  uintptr_t listener_ = ~uintptr_t{0};
  uint16_t port_ = 0;
  base::Worker acceptor_;
  std::mutex mutex_;
  std::list<base::Worker> connections_;
};

// "/<Base64 of "id&n">.ext" as the service builds it; nothing for any other path.
std::optional<uint64_t> PlayIdOfPath(std::string_view path);

}  // namespace ovix::dunmere
