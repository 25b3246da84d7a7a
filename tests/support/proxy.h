#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "tests/support/tcp.h"

// A proxy on the loopback address that answers a client's greeting and carries nothing further:
// HTTP answers any request with a status line, SOCKS 5 goes through the method choice and the
// user's login. It is written from the two protocols alone.
namespace ovix::test {

class TestProxy {
 public:
  enum class Kind { kHttp, kSocks5 };
  struct Options {
    Kind kind = Kind::kHttp;
    // When set, only this login is taken.
    std::string user;
    std::string password;
    // Takes connections but never answers.
    bool silent = false;
  };

  explicit TestProxy(Options options);

  uint16_t port() const { return server_.port(); }
  // So far, and open now.
  int connections() const { return connections_; }
  int open_connections() const { return open_; }

 private:
  void Serve(TcpConnection& connection);
  void ServeHttp(TcpConnection& connection);
  void ServeSocks(TcpConnection& connection);

  const Options options_;
  std::atomic<int> connections_ = 0;
  std::atomic<int> open_ = 0;
  TcpServer server_;
};

}  // namespace ovix::test
