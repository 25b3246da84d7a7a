#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/base/bytes.h"

// The one wrapper over libcurl. It speaks http and https only, and never inflates a body.
namespace ovix::http {

struct Request {
  // Blanks and bytes outside ASCII are escaped on the way.
  std::string url;
  std::string method = "GET";
  // Whole lines without their line ends.
  std::vector<std::string> headers;
  std::string body;
  // Sent to the first host only, unlike a line among `headers`.
  std::string cookie;
  bool follow_redirects = false;
  // "http://host:port" or "socks5://host:port", and "user:password". Empty means a direct
  // connection.
  std::string proxy;
  std::string proxy_credentials;
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(15);
  // The longest that one call waits without hearing from the server.
  std::chrono::milliseconds stall_timeout = std::chrono::seconds(30);
  // The most that one read from the connection takes. Under Wine a large one costs memory that
  // stays with the process for as long as the transfer is fast.
  long receive_buffer_size = 256 * 1024;
};

// The status line and headers of the final answer.
struct ResponseHead {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  // After redirects.
  std::string url;

  std::optional<std::string> Header(std::string_view name) const;
  std::optional<uint64_t> ContentLength() const;
};

enum class Status {
  kOk,
  kCancelled,
  kBadUrl,
  kUnknownHost,
  kCannotConnect,
  kTimedOut,
  // The body ended before its announced end.
  kTruncated,
  kFailed,
};

// One request and its answer, driven by the calls of one thread at a time. A failure is final.
class Transfer {
 public:
  // `cancelled` is asked at least every 20 ms while a call waits.
  Transfer(Request request, std::function<bool()> cancelled);
  ~Transfer();

  // Sends the request. An error status of the server is an answer like any other.
  Status WaitForHead();
  const ResponseHead& head() const;

  // Waits for the next bytes of the body; `count` is 0 at its end.
  Status Read(std::span<uint8_t> buffer, size_t& count);

  // Hands over the rest of the body as it arrives, without a copy. Answering false cancels.
  Status ReadAll(const std::function<bool(base::ByteSpan)>& consume);

 private:
  class Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace ovix::http
