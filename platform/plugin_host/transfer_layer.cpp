#include "platform/plugin_host/transfer_layer.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "common/com_utility/tag_string.h"
#include "platform/plugin_host/tcp_connection.h"

namespace ovix::plugin_host {
namespace {

using Clock = std::chrono::steady_clock;

// Enough for any sink's test; a stream that shows fewer within the wait is dropped.
constexpr int kFirstBytes = 16;
constexpr int kLeastFirstBytes = 4;
constexpr auto kFirstBytesWait = std::chrono::seconds(30);

struct Pending {
  Clock::time_point since;
  int seen = 0;
};

}  // namespace

TransferLayer::TransferLayer(std::string peer_id, std::shared_ptr<FrameThread> frame,
                             const std::string& address, uint16_t port)
    : peer_id_(std::move(peer_id)), frame_(std::move(frame)) {
  StartWinsock();
  // Accepted streams take the listener's overlapped attribute, which lets their connections send
  // without waiting.
  listener_ = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                         WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (listener_ == INVALID_SOCKET) return;
  sockaddr_in at = {.sin_family = AF_INET, .sin_port = htons(port)};
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!address.empty()) inet_pton(AF_INET, address.c_str(), &at.sin_addr);
  int size = sizeof at;
  if (bind(listener_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
      listen(listener_, SOMAXCONN) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    closesocket(std::exchange(listener_, INVALID_SOCKET));
    return;
  }
  port_ = ntohs(at.sin_port);
  thread_ = std::thread([this] { Listen(); });
}

TransferLayer::~TransferLayer() {
  inbound_->stopping = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
}

void TransferLayer::Stop() {
  inbound_->stopping = true;
  if (thread_.joinable()) thread_.join();
  inbound_->sinks.clear();
}

void TransferLayer::Listen() {
  std::map<SOCKET, Pending> pending;
  while (!inbound_->stopping) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener_, &readable);
    for (const auto& [socket, state] : pending) FD_SET(socket, &readable);
    timeval slice = {0, 50 * 1000};
    if (select(0, &readable, nullptr, nullptr, &slice) < 0) {
      Sleep(50);
      continue;
    }
    if (FD_ISSET(listener_, &readable)) {
      const SOCKET accepted = accept(listener_, nullptr, nullptr);
      if (accepted != INVALID_SOCKET && pending.size() < FD_SETSIZE - 1)
        pending[accepted] = {Clock::now()};
      else if (accepted != INVALID_SOCKET)
        closesocket(accepted);
    }
    bool waiting_for_more = false;
    for (auto entry = pending.begin(); entry != pending.end();) {
      const SOCKET socket = entry->first;
      Pending& state = entry->second;
      char first[kFirstBytes];
      int got = 0;
      if (FD_ISSET(socket, &readable)) got = recv(socket, first, kFirstBytes, MSG_PEEK);
      const bool stale = Clock::now() - state.since > kFirstBytesWait;
      if ((FD_ISSET(socket, &readable) && got <= 0) || stale) {
        closesocket(socket);
        entry = pending.erase(entry);
      } else if (got >= kLeastFirstBytes) {
        const std::string bytes(first, got);
        if (!frame_->Post([inbound = inbound_, socket, bytes] { inbound->Offer(socket, bytes); }))
          closesocket(socket);
        entry = pending.erase(entry);
      } else {
        // A stream that dribbles in stays readable while it shows too little.
        waiting_for_more = waiting_for_more || (got > 0 && got == state.seen);
        state.seen = std::max(state.seen, got);
        ++entry;
      }
    }
    if (waiting_for_more) Sleep(5);
  }
  for (const auto& [socket, state] : pending) closesocket(socket);
}

void TransferLayer::Inbound::Offer(SOCKET socket, const std::string& first_bytes) {
  const auto connection = com::Make<TcpConnection>(socket);
  if (stopping) return;
  // A sink may unregister itself while it accepts.
  const auto offered = sinks;
  for (const auto& sink : offered) {
    if (sink->Test(reinterpret_cast<const BYTE*>(first_bytes.data()),
                   static_cast<ULONG>(first_bytes.size())) != S_OK)
      continue;
    sink->Accept(static_cast<IP2pConnection*>(connection.get()));
    return;
  }
  // Nobody wanted it: the connection closes with its last reference.
}

STDMETHODIMP TransferLayer::GetLayerValue(ULONG* value) {
  if (!value) return E_POINTER;
  *value = 0;
  return S_OK;
}

STDMETHODIMP TransferLayer::GetListenPort(USHORT* port) {
  if (!port) return E_POINTER;
  *port = port_;
  return port_ ? S_OK : E_FAIL;
}

STDMETHODIMP TransferLayer::GetLocalPeerId(IStringSetter* peer_id) {
  if (!peer_id) return E_POINTER;
  // Without the machine's id a plug-in uses its own stand-in.
  if (peer_id_.empty()) return E_FAIL;
  return peer_id->SetString(com_utility::ToTag(peer_id_));
}

STDMETHODIMP TransferLayer::RegisterAcceptSink(IUnknown* sink) {
  if (!frame_->IsFrameThread()) return RPC_E_WRONG_THREAD;
  const auto accept_sink = com::Ptr<IUnknown>(sink).As<IP2pAcceptSink>();
  if (!accept_sink) return E_INVALIDARG;
  return com::Guard([&] {
    for (const auto& known : inbound_->sinks)
      if (known.get() == accept_sink.get()) return S_FALSE;
    inbound_->sinks.push_back(accept_sink);
    return S_OK;
  });
}

STDMETHODIMP TransferLayer::UnregisterAcceptSink(IUnknown* sink) {
  if (!frame_->IsFrameThread()) return RPC_E_WRONG_THREAD;
  const auto accept_sink = com::Ptr<IUnknown>(sink).As<IP2pAcceptSink>();
  auto& sinks = inbound_->sinks;
  const auto found = std::find(sinks.begin(), sinks.end(), accept_sink);
  if (!accept_sink || found == sinks.end()) return S_FALSE;
  const auto released = std::move(*found);
  sinks.erase(found);
  return S_OK;
}

STDMETHODIMP TransferLayer::CreateConnection(tagSTRING, ULONG, tagSTRING, USHORT, tagSTRING, USHORT,
                                             ULONG, IP2pConnection** connection) {
  if (!connection) return E_POINTER;
  return com::Guard([&] {
    *connection = static_cast<IP2pConnection*>(com::Make<TcpConnection>().Detach());
    return S_OK;
  });
}

}  // namespace ovix::plugin_host
