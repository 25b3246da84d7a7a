#pragma once

#include <winsock2.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/base/bytes.h"
#include "common/base/worker.h"

namespace ovix::plugin_host {

// One blocking TCP connection for a sender's worker. Every wait is cut into short slices, so a stop
// request ends it within a moment. Failures are HRESULTs from the socket error.
class TcpLink {
 public:
  TcpLink() = default;
  TcpLink(const TcpLink&) = delete;
  TcpLink& operator=(const TcpLink&) = delete;
  ~TcpLink() { Close(); }

  bool connected() const { return socket_ != INVALID_SOCKET; }

  HRESULT Connect(const std::string& host, uint16_t port, const base::StopToken& stop);
  HRESULT SendAll(base::ByteSpan bytes, const base::StopToken& stop);
  // Exactly `count` bytes, within `timeout`.
  HRESULT ReceiveExactly(size_t count, base::Bytes& out, std::chrono::milliseconds timeout,
                         const base::StopToken& stop);
  void Close();

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace ovix::plugin_host
