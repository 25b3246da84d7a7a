#pragma once

#include <chrono>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/base/handle.h"
#include "tests/support/tcp.h"

namespace ovix::test {

struct HttpRequest {
  std::string method;
  // As sent: the path and the query.
  std::string target;
  // By lower-case name.
  std::map<std::string, std::string> headers;
  std::string body;

  std::string path() const;
  // A query value, still escaped; empty when absent.
  std::string Query(std::string_view key) const;
  std::string Header(const std::string& lower_case_name) const;
};

// An answer, and the ways in which it can be slow or wrong.
struct HttpResponse {
  enum class Framing { kContentLength, kChunked, kUntilClose };

  int status = 200;
  std::string body;
  // Whole lines without their line ends. A Content-Length among them replaces the true one.
  std::vector<std::string> headers;
  Framing framing = Framing::kContentLength;
  bool gzip = false;
  // Whether a Range request is honoured.
  bool ranges = false;
  // The body stands this many times in a row, for an answer larger than memory.
  uint64_t repeat = 1;

  // Nothing is sent before the delay is over and the gate, if there is one, is set.
  std::chrono::milliseconds delay{};
  std::shared_ptr<base::Event> gate;
  // 0 is as fast as possible.
  uint64_t bytes_per_second = 0;
  // After this many bytes of the body the connection closes, or stays open and silent.
  std::optional<uint64_t> truncate_after;
  std::optional<uint64_t> stall_after;
};

// An HTTP server on the loopback address that records its requests. A path without a route gives
// 404.
class HttpServer {
 public:
  // Runs on one of the server's threads.
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  HttpServer();

  // A path ending in '*' matches every path that starts so. A later route replaces an earlier one.
  void Route(const std::string& path, HttpResponse response);
  // A template, so that a braced answer such as `{.body = text}` can only mean the one above.
  template <std::invocable<const HttpRequest&> Function>
  void Route(const std::string& path, Function handler) {
    RouteHandler(path, Handler(std::move(handler)));
  }

  uint16_t port() const { return tcp_.port(); }
  // "127.0.0.1:port".
  std::wstring host() const;
  std::string Url(std::string_view path) const;
  std::wstring Url(std::wstring_view path) const;

  std::vector<HttpRequest> requests() const;

 private:
  void RouteHandler(const std::string& path, Handler handler);
  void Serve(TcpConnection& connection);
  Handler Record(const HttpRequest& request);

  mutable std::mutex mutex_;
  std::map<std::string, Handler> routes_;
  std::vector<HttpRequest> requests_;
  // Last, so that its threads end before what they use.
  TcpServer tcp_;
};

std::string Gzip(std::string_view bytes);

}  // namespace ovix::test
