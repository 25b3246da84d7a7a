/*
 * Serves files over HTTP on a loopback port while they are still being downloaded. Accept gives
 * each connection a worker, which runs Serve for a single request and then closes the socket.
 * Serve turns the path into an id and calls the lookup again and again to learn how far the file
 * has grown. Bytes come from the file on disk, or through Relay from the origin when the player
 * asks for a place far ahead. All waits are short or watch the stop token, so that Stop can end
 * the workers.
 */
#include "platform/dunmere/play_server.h"

#include <winsock2.h>

#include <charconv>

#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/format.h"
#include "platform/http/transfer.h"

namespace ovix::dunmere {
namespace {

constexpr size_t kLongestRequest = 16 * 1024;
constexpr size_t kChunk = 256 * 1024;
constexpr auto kGrowthWait = std::chrono::milliseconds(100);
// A player that asks before the size is known waits this long at most.
constexpr auto kSizeWait = std::chrono::seconds(30);
// A range that starts this far beyond the bytes in place is read from the origin, if there is one:
// a player that looks at the end of a file first would otherwise wait for the whole download.
constexpr uint64_t kRelayDistance = 256 * 1024;

// Waits at most 100 ms, so callers can look at their stop token between waits; a blocking recv or
// accept would not notice a stop. Windows ignores the first argument of select.
bool WaitReadable(SOCKET socket) {
  fd_set sockets = {.fd_count = 1, .fd_array = {socket}};
  timeval moment = {.tv_usec = 100'000};
  return select(0, &sockets, nullptr, nullptr, &moment) > 0;
}

bool SendAll(SOCKET socket, std::string_view bytes, const base::StopToken& stop) {
  while (!bytes.empty() && !stop.stop_requested()) {
    const int sent =
        send(socket, bytes.data(), static_cast<int>(std::min(bytes.size(), kChunk)), 0);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  // A stop that comes after the last byte still counts as success.
  return bytes.empty();
}

struct ByteRange {
  uint64_t first = 0;
  std::optional<uint64_t> last;
};

// "bytes=500-999" gives 500 and 999, and "bytes=500-" gives 500 with no last. "bytes=-500" has no
// first number and is treated as no range. Of several ranges just the first is read.
std::optional<ByteRange> RangeOf(std::string_view request) {
  const size_t at = request.find("\r\nRange: bytes=");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view value = request.substr(at + 15);
  value = value.substr(0, value.find("\r\n"));
  ByteRange range;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), range.first);
  // The end is compared before *end is read, since the number may be the last thing in the value.
  if (error != std::errc() || end == value.data() + value.size() || *end != '-')
    return std::nullopt;
  uint64_t last = 0;
  const auto [last_end, last_error] = std::from_chars(end + 1, value.data() + value.size(), last);
  if (last_error == std::errc()) range.last = last;
  return range;
}

// Sends bytes [position, end) of the file as the origin gives them. False when the origin did not
// answer with exactly that range; then nothing was sent.
bool Relay(SOCKET socket, const std::string& origin, uint64_t position, uint64_t end,
           const base::StopToken& stop) {
  // The end is exclusive here but inclusive in HTTP: position 1000 and end 2000 ask for 1000-1999.
  http::Transfer transfer({.url = origin,
                           .headers = {base::Format("Range: bytes=%I64u-%I64u", position, end - 1)},
                           .follow_redirects = true},
                          [&] { return stop.stop_requested(); });
  // An origin that ignores ranges answers 200 and starts at byte 0, which would put the wrong
  // bytes into the player's stream.
  if (transfer.WaitForHead() != http::Status::kOk || transfer.head().status != 206) return false;
  uint64_t first = 0;
  const std::string range = transfer.head().Header("Content-Range").value_or("");
  constexpr std::string_view kUnit = "bytes ";
  if (!range.starts_with(kUnit) ||
      std::from_chars(range.data() + kUnit.size(), range.data() + range.size(), first).ec !=
          std::errc() ||
      first != position)
    return false;
  std::vector<uint8_t> buffer(kChunk);
  while (position < end) {
    size_t count = 0;
    // From here on the result is true even on failure: bytes may have gone out already, and Serve
    // would send them again from its own position.
    if (transfer.Read(buffer, count) != http::Status::kOk || count == 0) return true;
    count = static_cast<size_t>(std::min<uint64_t>(count, end - position));
    if (!SendAll(socket, base::AsText(std::span(buffer).first(count)), stop)) return true;
    position += count;
  }
  return true;
}

void Serve(SOCKET socket, const PlayServer::Lookup& lookup, plugin_host::EngineCounters& counters,
           const base::StopToken& stop) {
  std::string request;
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < kLongestRequest) {
    if (stop.stop_requested()) return;
    if (!WaitReadable(socket)) continue;
    char buffer[4096];
    const int count = recv(socket, buffer, sizeof buffer, 0);
    if (count <= 0) return;
    request.append(buffer, static_cast<size_t>(count));
  }
  const std::string_view line = std::string_view(request).substr(0, request.find("\r\n"));
  const auto not_found = [&] {
    SendAll(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
            stop);
  };
  if (!line.starts_with("GET ")) return not_found();
  // Without a second space the count is still huge, and substr cuts it to the rest of the line.
  const std::string_view path = line.substr(4, line.find(' ', 4) - 4);
  const auto id = PlayIdOfPath(path);
  std::optional<PlaySource> source = id ? lookup(*id) : std::nullopt;
  const auto size_wait_end = std::chrono::steady_clock::now() + kSizeWait;
  while (source && !source->size && !source->ended &&
         std::chrono::steady_clock::now() < size_wait_end) {
    if (!stop.Sleep(kGrowthWait)) return;
    source = lookup(*id);
  }
  if (!source) return not_found();
  // Sharing everything lets the download go on writing, renaming or deleting the file while it is
  // played.
  base::File file =
      base::File::Open(source->path, GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (!file) return not_found();

  const auto range = RangeOf(request);
  uint64_t position = range ? range->first : 0;
  std::optional<uint64_t> end;  // Exclusive.
  std::string head;
  if (source->size) {
    const uint64_t size = *source->size;
    // For a size of 0 the subtraction wraps around, but the next line tests for 0 before the
    // result matters. With a size of 1000, 900-5000 is cut to 900-999, while 1000- gets a 416.
    const uint64_t last = range && range->last ? std::min(*range->last, size - 1) : size - 1;
    if (size == 0 || position > last) {
      SendAll(socket,
              base::Format("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */%I64u\r\n"
                           "Content-Length: 0\r\nConnection: close\r\n\r\n",
                           size),
              stop);
      return;
    }
    end = last + 1;
    head = range ? base::Format(
                       "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes "
                       "%I64u-%I64u/%I64u\r\n",
                       position, last, size)
                 : std::string("HTTP/1.1 200 OK\r\n");
    head += base::Format("Content-Length: %I64u\r\nAccept-Ranges: bytes\r\n", *end - position);
  } else {
    // With no length to announce, the closing of the connection marks the end of the body.
    head = "HTTP/1.1 200 OK\r\n";
  }
  head += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
  if (!SendAll(socket, head, stop)) return;

  std::vector<uint8_t> buffer(kChunk);
  while (!stop.stop_requested() && (!end || position < *end)) {
    // Asked anew on each pass, because the available bytes grow and the source may be gone.
    source = lookup(*id);
    if (!source) return;
    const uint64_t limit = end ? std::min(*end, source->available) : source->available;
    if (position >= limit) {
      if (source->ended) return;
      // With 1,000,000 bytes available, position 1,262,144 goes to the origin and 1,200,000 waits
      // for the download. If Relay returns false nothing was sent, so waiting can go on from the
      // same position.
      if (end && !source->origin_url.empty() && position >= source->available + kRelayDistance &&
          Relay(socket, source->origin_url, position, *end, stop))
        return;
      if (!stop.Sleep(kGrowthWait)) return;
      continue;
    }
    const auto count = static_cast<size_t>(std::min<uint64_t>(limit - position, kChunk));
    if (!file.ReadAt(position, std::span(buffer).first(count))) return;
    counters.CountRead(count);
    if (!SendAll(socket, base::AsText(std::span(buffer).first(count)), stop)) return;
    position += count;
  }
}

}  // namespace

// The path is a slash and the Base64 form of a number followed by "&"; anything from the first dot
// on is dropped. "/NDIm.mp4" decodes to "42&" and gives 42, while a bare "42" would be refused.
std::optional<uint64_t> PlayIdOfPath(std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  path.remove_prefix(1);
  path = path.substr(0, path.find('.'));
  const std::string key = base::Base64Decode(path);
  uint64_t id = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
  if (error != std::errc() || end == key.data() + key.size() || *end != '&') return std::nullopt;
  return id;
}

bool PlayServer::Start() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  const SOCKET listener =
      WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (listener == INVALID_SOCKET) return false;
  // The port stays 0, so the system picks a free one, and getsockname tells which.
  sockaddr_in address = {.sin_family = AF_INET};
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    closesocket(listener);
    return false;
  }
  // Set before the acceptor starts, because Accept reads it on its own thread.
  listener_ = listener;
  port_ = ntohs(address.sin_port);
  return acceptor_.Start([this](const base::StopToken& stop) { Accept(stop); });
}

void PlayServer::Stop() {
  // The acceptor goes first, so that no connection is added while the others are being ended.
  acceptor_.Stop();
  {
    const std::lock_guard lock(mutex_);
    // All workers are asked to stop before the first is stopped in turn, so they wind down
    // together.
    for (base::Worker& connection : connections_) connection.RequestStop();
  }
  for (base::Worker& connection : connections_) connection.Stop();
  connections_.clear();
  if (listener_ != ~uintptr_t{0}) closesocket(listener_);
  listener_ = ~uintptr_t{0};
  port_ = 0;
}

void PlayServer::Accept(const base::StopToken& stop) {
  const auto listener = static_cast<SOCKET>(listener_);
  while (!stop.stop_requested()) {
    if (!WaitReadable(listener)) continue;
    const SOCKET socket = accept(listener, nullptr, nullptr);
    if (socket == INVALID_SOCKET) continue;
    const std::lock_guard lock(mutex_);
    // Finished workers stay in the list until the next connection arrives.
    std::erase_if(connections_, [](const base::Worker& worker) { return !worker.running(); });
    // The worker gets its own copies of the socket, lookup and counters pointer, and closes the
    // socket whichever way Serve returns.
    connections_.emplace_back().Start(
        [socket, lookup = lookup_, counters = counters_](const base::StopToken& token) {
          Serve(socket, lookup, *counters, token);
          closesocket(socket);
        });
  }
}

}  // namespace ovix::dunmere
