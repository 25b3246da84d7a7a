#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A torrent or ed2k task. The peer networks themselves are not part of this engine, so a started
// peer task ends at once in state 12 with its reason among its connection events, and no byte of
// it is ever reported complete.
namespace ovix::dunmere {

enum class PeerNetwork { kBitTorrent, kEd2k };

struct PeerTaskOptions {
  PeerNetwork network = PeerNetwork::kBitTorrent;
  // A torrent's files in its order; an ed2k task has one.
  std::vector<uint64_t> file_sizes;
  std::string name;
  std::array<uint8_t, 16> hash{};
};

class PeerTask {
 public:
  explicit PeerTask(PeerTaskOptions options) : options_(std::move(options)) {}

  const PeerTaskOptions& options() const { return options_; }
  void Start();
  // 0 before the start, 12 after it.
  int32_t state() const;
  // The reason, once, after the start.
  std::optional<std::string> TakeEvent();

 private:
  mutable std::mutex mutex_;
  PeerTaskOptions options_;
  bool started_ = false;
  bool event_taken_ = false;
};

}  // namespace ovix::dunmere
