#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "common/base/module.h"
#include "common/base/services.h"
#include "tests/support/files.h"
#include "tests/support/tcp.h"

// Every outside server the player may reach, played on the loopback address by one that fails.
namespace ovix::player::test {

enum class Fault {
  kRefused,      // nobody listens
  kUnreachable,  // the connect is never answered
  kStalled,      // accepted, read, never answered
  kGarbage,      // answered with bytes that mean nothing
};

inline const char* NameOf(Fault fault) {
  switch (fault) {
    case Fault::kRefused:
      return "refused";
    case Fault::kUnreachable:
      return "unreachable";
    case Fault::kStalled:
      return "stalled";
    case Fault::kGarbage:
      return "garbage";
  }
  return "";
}

inline constexpr Fault kFaults[] = {Fault::kRefused, Fault::kUnreachable, Fault::kStalled,
                                    Fault::kGarbage};

// Points every key of Services.ini, and the statistics hub of Hubrin.ini, at a server with
// `fault` for as long as it lives. Keys added to Services.ini later are covered without a change.
class FaultyServers {
 public:
  explicit FaultyServers(Fault fault) {
    uint16_t port = 0;
    switch (fault) {
      case Fault::kRefused:
        port = ovix::test::ClosedPort();
        break;
      case Fault::kUnreachable:
        silent_.emplace();
        port = silent_->port();
        break;
      case Fault::kStalled:
        server_ = std::make_unique<ovix::test::TcpServer>(
            [count = connections_](ovix::test::TcpConnection& peer) {
              ++*count;
              while (!peer.Receive().empty()) {
              }
            });
        port = server_->port();
        break;
      case Fault::kGarbage:
        server_ = std::make_unique<ovix::test::TcpServer>(
            [count = connections_](ovix::test::TcpConnection& peer) {
              ++*count;
              peer.Receive();
              peer.Send("\x89\x01garbage\r\n\r\n" + ovix::test::RandomBytes(64 * 1024));
            });
        port = server_->port();
        break;
    }
    const std::wstring host = L"127.0.0.1:" + std::to_wstring(port);
    for (int i = 0; i <= static_cast<int>(base::Service::kDownloadPage); ++i)
      ovix::test::SetService(static_cast<base::Service>(i), host);
    const std::wstring hubrin = base::ProgramFolder() + L"Hubrin.ini";
    WritePrivateProfileStringW(L"data_center_hub", L"hub_host", L"127.0.0.1", hubrin.c_str());
    WritePrivateProfileStringW(L"data_center_hub", L"hub_port", std::to_wstring(port).c_str(),
                               hubrin.c_str());
  }

  // The connections accepted so far, by the servers that accept.
  int connections() const { return *connections_; }

 private:
  std::shared_ptr<std::atomic<int>> connections_ = std::make_shared<std::atomic<int>>(0);
  std::optional<ovix::test::SilentListener> silent_;
  std::unique_ptr<ovix::test::TcpServer> server_;
};

}  // namespace ovix::player::test
