#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/tcp.h"

// A relay server of the peer transfer protocol on the loopback address. Each side sends one relay
// request naming itself and the other; once both have come, each is answered with success and the
// relay carries their bytes both ways. A side whose partner does not come within the wait is
// refused. It is written from the protocol's bytes alone.
namespace ovix::test {

class Relay {
 public:
  explicit Relay(std::chrono::milliseconds wait = std::chrono::seconds(30));

  uint16_t port() const { return server_.port(); }
  // The pairs that were joined so far.
  int joined() const;

 private:
  // Both sides of a pair stay until both have stopped, since each writes to the other.
  struct Pair {
    std::mutex lock;
    std::condition_variable done;
    int running = 2;
  };
  struct Side {
    std::string local_peer;
    uint32_t local_key = 0;
    std::string remote_peer;
    uint32_t remote_key = 0;
    TcpConnection* connection = nullptr;
    TcpConnection* partner = nullptr;
    std::shared_ptr<Pair> pair;
  };

  void Serve(TcpConnection& connection);

  const std::chrono::milliseconds wait_;
  mutable std::mutex lock_;
  std::condition_variable paired_;
  std::vector<Side*> waiting_;
  int joined_ = 0;
  TcpServer server_;
};

}  // namespace ovix::test
