/*
 * Answers one HTTP request per connection, with faults and delays that a test asks for. Serve
 * reads the request, records it and finds its route under the mutex, then runs the handler without
 * the lock. The answer is compressed, cut to the requested range, held until its delay and gate
 * allow it, and sent. The waits watch for an interrupted connection, so that a held or slow answer
 * does not keep the server from ending.
 */
#include "tests/support/http_server.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <ranges>

#include "common/base/format.h"
#include "common/base/strings.h"
#include "common/base/text.h"

namespace ovix::test {
namespace {

using Clock = std::chrono::steady_clock;
using Framing = HttpResponse::Framing;

// The part of the body that is sent.
struct Extent {
  // Half open: end is one past the last byte, and offsets count through the repeated body.
  uint64_t begin;
  uint64_t end;
};

std::optional<HttpRequest> ReadRequest(TcpConnection& connection) {
  std::string received;
  size_t head_end;
  // The whole text is searched again after each piece, because the blank line can be split between
  // two of them.
  while ((head_end = received.find("\r\n\r\n")) == received.npos) {
    const std::string piece = connection.Receive();
    if (piece.empty()) return std::nullopt;
    received += piece;
  }
  // Splitting at the line feed leaves a carriage return on each line. In "GET /a HTTP/1.1" it ends
  // up in the third word, so the target stays clean of it.
  const auto lines = base::Split(std::string_view(received).substr(0, head_end), '\n');
  const auto words = base::Split(lines[0], ' ');
  if (words.size() < 2) return std::nullopt;

  HttpRequest request = {.method = std::string(words[0]), .target = std::string(words[1])};
  for (const std::string_view line : std::span(lines).subspan(1)) {
    const size_t colon = line.find(':');
    // A repeated header keeps its last value. A line without a colon becomes both name and value,
    // as npos + 1 wraps to 0.
    request.headers[base::ToLowerAscii(line.substr(0, colon))] = base::Trim(line.substr(colon + 1));
  }
  request.body = received.substr(head_end + 4);
  const size_t length = base::ParseInteger<size_t>(request.Header("content-length")).value_or(0);
  // Part of the body may have arrived with the head: with a Content-Length of 100 and 30 bytes
  // here, 70 are still to come. The min keeps the unsigned subtraction from wrapping when more has
  // arrived than was announced.
  request.body += connection.ReceiveExactly(length - std::min(length, request.body.size()));
  return request;
}

// False when the server is going away.
bool WaitWhile(const TcpConnection& connection, const std::function<bool()>& waiting) {
  while (!connection.interrupted() && waiting()) Sleep(5);
  return !connection.interrupted();
}

// Settles the status and range headers as well as the extent, so it has to run before HeadOf.
Extent ApplyRange(const HttpRequest& request, HttpResponse& response) {
  const uint64_t size = response.body.size() * response.repeat;
  if (!response.ranges) return {0, size};
  response.headers.push_back("Accept-Ranges: bytes");
  const std::string range = request.Header("range");
  if (!range.starts_with("bytes=")) return {0, size};

  const auto bounds = base::Split(std::string_view(range).substr(6), '-');
  const std::optional<uint64_t> first = base::ParseInteger<uint64_t>(bounds.front());
  const std::optional<uint64_t> last = base::ParseInteger<uint64_t>(bounds.back());
  // "bytes=-n" asks for the last n bytes.
  const uint64_t begin = first ? *first : size - std::min(size, last.value_or(0));
  // The last position in a Range header is inclusive. For 2000 bytes, "bytes=500-999" gives begin
  // 500 and end 1000, and the answer says "bytes 500-999/2000".
  const uint64_t end = first && last ? std::min(size, *last + 1) : size;
  // Nothing of the body is in the range: "bytes=2000-2999" of 2000 bytes gives 2000 for both ends.
  if (begin >= end) {
    response.status = 416;
    response.headers.push_back(base::Format("Content-Range: bytes */%I64u", size));
    return {0, 0};
  }
  response.status = 206;
  response.headers.push_back(
      base::Format("Content-Range: bytes %I64u-%I64u/%I64u", begin, end - 1, size));
  return {begin, end};
}

// The length is that of the whole extent, even if SendBody will stop early, so a client can tell
// that a truncated body is incomplete.
std::string HeadOf(const HttpResponse& response, uint64_t length) {
  std::string head = base::Format("HTTP/1.1 %d Test\r\nConnection: close\r\n", response.status);
  for (const std::string& line : response.headers) head += line + "\r\n";
  if (response.gzip) head += "Content-Encoding: gzip\r\n";
  if (response.framing == Framing::kChunked) head += "Transfer-Encoding: chunked\r\n";
  // The search is case-sensitive, so a test that replaces the length must spell the header exactly
  // this way. With kUntilClose neither length nor chunks are announced, and the closing connection
  // ends the body.
  if (response.framing == Framing::kContentLength && head.find("Content-Length:") == head.npos) {
    head += base::Format("Content-Length: %I64u\r\n", length);
  }
  return head + "\r\n";
}

void SendBody(TcpConnection& connection, const HttpResponse& response, Extent extent) {
  const bool chunked = response.framing == Framing::kChunked;
  const uint64_t rate = response.bytes_per_second;
  // A limited rate is sent in pieces of about a twentieth of a second: 5001 bytes at 100000 a
  // second. The added 1 keeps the piece from being empty at rates below 20.
  const uint64_t piece_size = rate ? rate / 20 + 1 : chunked ? 8000 : 1 << 20;
  const uint64_t whole = extent.end - extent.begin;
  const uint64_t length = std::min(
      {whole, response.truncate_after.value_or(whole), response.stall_after.value_or(whole)});
  const auto start = Clock::now();
  // An empty body gives a length of 0, so the loop is skipped and the modulo below never divides
  // by zero.
  for (uint64_t sent = 0; sent < length;) {
    // Counted from the start and not from the previous piece, so that late wake-ups don't add up.
    // At 100000 bytes a second, the piece after 5001 bytes is due at 50 ms.
    const auto due = start + std::chrono::milliseconds(rate ? sent * 1000 / rate : 0);
    // The offset wraps around the body, and substr stops at its end, so a piece may be shorter
    // than asked. With 10 bytes repeated 3 times, offset 25 sends the last 5 bytes of the third
    // copy.
    const std::string_view piece = std::string_view(response.body)
                                       .substr((extent.begin + sent) % response.body.size(),
                                               std::min(piece_size, length - sent));
    if (!WaitWhile(connection, [&] { return Clock::now() < due; }) ||
        (chunked &&
         !connection.Send(base::Format("%x\r\n", static_cast<unsigned>(piece.size())))) ||
        !connection.Send(piece) || (chunked && !connection.Send("\r\n"))) {
      return;
    }
    sent += piece.size();
  }
  // A stalled answer keeps the connection open until the client gives up. A truncated chunked one
  // returns without the final empty chunk, which shows the client that the body was cut.
  if (response.stall_after) {
    connection.ReceiveUntilClosed();
  } else if (chunked && !response.truncate_after) {
    connection.Send("0\r\n\r\n");
  }
}

}  // namespace

std::string HttpRequest::path() const {
  return target.substr(0, target.find('?'));
}

std::string HttpRequest::Query(std::string_view key) const {
  const std::string prefix = std::string(key) + '=';
  // The first match wins. Without a question mark npos + 1 wraps to 0 and the whole target is
  // searched, where a leading slash keeps a plain key from matching.
  for (const auto pair : base::Split(std::string_view(target).substr(target.find('?') + 1), '&')) {
    if (pair.starts_with(prefix)) return std::string(pair.substr(prefix.size()));
  }
  return {};
}

std::string HttpRequest::Header(const std::string& lower_case_name) const {
  const auto header = headers.find(lower_case_name);
  return header == headers.end() ? std::string() : header->second;
}

HttpServer::HttpServer() : tcp_([this](TcpConnection& connection) { Serve(connection); }) {}

void HttpServer::Route(const std::string& path, HttpResponse response) {
  // Shared, so that copying the handler in Record does not copy the body. Each request still gets
  // its own copy of the response, because Serve changes it.
  const auto shared = std::make_shared<const HttpResponse>(std::move(response));
  RouteHandler(path, [shared](const HttpRequest&) { return *shared; });
}

void HttpServer::RouteHandler(const std::string& path, Handler handler) {
  const std::lock_guard lock(mutex_);
  routes_[path] = std::move(handler);
}

std::wstring HttpServer::host() const {
  return base::Format(L"127.0.0.1:%d", port());
}

std::string HttpServer::Url(std::string_view path) const {
  return "http://" + base::ToUtf8(host()) + std::string(path);
}

std::wstring HttpServer::Url(std::wstring_view path) const {
  return L"http://" + host() + std::wstring(path);
}

std::vector<HttpRequest> HttpServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void HttpServer::Serve(TcpConnection& connection) {
  const std::optional<HttpRequest> request = ReadRequest(connection);
  if (!request) return;
  // A copy of the handler, so it can run without the mutex: a slow one does not block other
  // requests, and it may call requests() itself.
  const Handler handler = Record(*request);
  HttpResponse response = handler ? handler(*request) : HttpResponse{.status = 404};
  // Before ApplyRange, so that ranges and lengths count compressed bytes.
  if (response.gzip) response.body = Gzip(response.body);
  const Extent extent = ApplyRange(*request, response);

  // The delay starts once the handler has returned, so the handler's own time comes on top.
  const auto due = Clock::now() + response.delay;
  const auto held = [&] {
    return Clock::now() < due || (response.gate && !response.gate->IsSet());
  };
  // HEAD gets the same head as GET, with the length of the body that is left out.
  if (WaitWhile(connection, held) && connection.Send(HeadOf(response, extent.end - extent.begin)) &&
      request->method != "HEAD") {
    SendBody(connection, response, extent);
  }
}

HttpServer::Handler HttpServer::Record(const HttpRequest& request) {
  const std::lock_guard lock(mutex_);
  // Recorded before the answer is held, so a test can see a request that is still waiting at a
  // gate, and also one that has no route.
  requests_.push_back(request);
  const std::string path = request.path();
  // Backwards, so that the longest pattern wins.
  for (const auto& [pattern, handler] : routes_ | std::views::reverse) {
    if (pattern.ends_with('*') ? path.starts_with(pattern.substr(0, pattern.size() - 1))
                               : path == pattern) {
      return handler;
    }
  }
  return nullptr;
}

std::string Gzip(std::string_view bytes) {
  // Added to the window bits, 16 makes zlib write a gzip header and trailer instead of its own.
  constexpr int kGzipHeader = 16;
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, MAX_WBITS + kGzipHeader, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the settings of the stream, so it comes after deflateInit2. A buffer of
  // this size lets the single Z_FINISH call below complete.
  std::string packed(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<const Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

}  // namespace ovix::test
