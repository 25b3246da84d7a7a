#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace ovix::plugin_host {

// What the engine has moved since it started, which its plug-ins read. The engine adds to these
// from any thread; they outlive the plug-ins, so the engine keeps one set for its whole life.
struct EngineCounters {
  std::atomic<uint64_t> downloaded_bytes = 0;
  std::atomic<uint64_t> uploaded_bytes = 0;
  // The engine's own disk I/O.
  std::atomic<uint64_t> read_count = 0;
  std::atomic<uint64_t> write_count = 0;
  std::atomic<uint64_t> read_bytes = 0;
  std::atomic<uint64_t> write_bytes = 0;

  void CountRead(uint64_t bytes) {
    ++read_count;
    read_bytes += bytes;
  }
  void CountWrite(uint64_t bytes) {
    ++write_count;
    write_bytes += bytes;
  }
};

using SharedCounters = std::shared_ptr<EngineCounters>;

}  // namespace ovix::plugin_host
