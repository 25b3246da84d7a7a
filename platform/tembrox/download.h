#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/base/worker.h"

namespace ovix::tembrox {

// An http body that arrives on a worker while a parser reads it at offsets of its choosing. It
// holds one stretch of the body; a read far ahead of it or behind it starts the download again at
// the read, with a Range request, when the server takes those. Only the last stretch of an endless
// stream is kept.
class Download {
 public:
  enum class Outcome { kData, kEnd, kFailed, kStopped };

  explicit Download(std::string url);
  ~Download();

  // Waits for the server's answer to the first request. False when it cannot be reached or
  // answers with no body.
  bool Start();
  void Stop();

  // Waits until the bytes are there, the body ends or fails, or `Stop`. On kData `count` bytes
  // were read, which is short only at the end of the body.
  Outcome Read(uint64_t offset, std::span<uint8_t> buffer, size_t& count);

  // Whether a read anywhere in the body can be answered.
  bool seekable() const;
  // The body's size, when the server announced one.
  std::optional<uint64_t> total() const;
  // How far the body has arrived from the start, or from the last restart.
  uint64_t available() const;
  // 0 to 100: how much of the body has arrived, or of a first second's worth of an endless one.
  int BufferedPercent() const;

  // Bytes that are kept of an endless stream, and the furthest that a read may lie ahead of the
  // data before the download restarts there.
  static constexpr size_t kKeptBytes = 16 << 20;
  static constexpr uint64_t kSkipAhead = 1 << 20;

 private:
  struct State;
  void Run(uint64_t from);

  const std::string url_;
  std::shared_ptr<State> state_;
  base::Worker worker_;
};

}  // namespace ovix::tembrox
