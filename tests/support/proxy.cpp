/*
 * Plays a proxy's part in the greeting and counts the clients that connect. The server calls Serve
 * with a connection, and Serve counts it, then either stays silent or passes it to the HTTP or
 * SOCKS 5 dialogue. The counters are atomic because a test reads them while connections are being
 * served.
 */
#include "tests/support/proxy.h"

#include "common/base/encoding.h"
#include "common/base/unique_resource.h"

namespace ovix::test {

// `server_` is the last member, so the options and counters exist before the first connection and
// outlive the server.
TestProxy::TestProxy(Options options)
    : options_(std::move(options)), server_([this](TcpConnection& c) { Serve(c); }) {}

void TestProxy::Serve(TcpConnection& connection) {
  ++connections_;
  ++open_;
  // Lowers the count on whichever path Serve is left.
  const base::ScopeExit closed([this] { --open_; });
  if (options_.silent) {
    // Until the client gives up.
    while (!connection.Receive().empty()) {
    }
    return;
  }
  if (options_.kind == Kind::kHttp) {
    ServeHttp(connection);
  } else {
    ServeSocks(connection);
  }
}

void TestProxy::ServeHttp(TcpConnection& connection) {
  std::string request;
  // The request can come in pieces, so reading goes on to the blank line that ends the headers. An
  // empty piece means the client has gone.
  while (request.find("\r\n\r\n") == std::string::npos) {
    const std::string piece = connection.Receive();
    if (piece.empty()) return;
    request += piece;
  }
  bool allowed = options_.user.empty();
  if (!allowed) {
    // User "ab" with password "c" must send "Basic YWI6Yw==". The closing line break keeps a
    // longer value from matching.
    const std::string expected =
        "Proxy-Authorization: Basic " +
        base::Base64Encode(base::AsBytes(options_.user + ":" + options_.password)) + "\r\n";
    allowed = request.find(expected) != std::string::npos;
  }
  connection.Send(allowed
                      ? "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"
                      : "HTTP/1.1 407 Proxy Authentication Required\r\n"
                        "Proxy-Authenticate: Basic realm=\"proxy\"\r\nContent-Length: 0\r\n\r\n");
}

void TestProxy::ServeSocks(TcpConnection& connection) {
  const std::string head = connection.ReceiveExactly(2);
  if (head.size() < 2 || head[0] != 5) return;
  // The count goes through uint8_t because a char may be signed, and 200 would turn negative.
  const std::string methods = connection.ReceiveExactly(static_cast<uint8_t>(head[1]));
  // Method 0 is no login, method 2 is user and password. With a user set, the greeting 05 02 00 02
  // is answered 05 02.
  const char wanted = options_.user.empty() ? 0 : 2;
  if (methods.find(wanted) == std::string::npos) {
    // The braces make a string of these two bytes, not five copies of one; 0xFF says that no
    // offered method will do.
    connection.Send(std::string{5, static_cast<char>(0xFF)});
    return;
  }
  connection.Send(std::string{5, wanted});
  if (wanted == 0) return;
  // Version 1, the user and the password, each after its length.
  const std::string version = connection.ReceiveExactly(2);
  if (version.size() < 2) return;
  const std::string user = connection.ReceiveExactly(static_cast<uint8_t>(version[1]));
  const std::string length = connection.ReceiveExactly(1);
  if (length.empty()) return;
  const std::string password = connection.ReceiveExactly(static_cast<uint8_t>(length[0]));
  const bool allowed = user == options_.user && password == options_.password;
  connection.Send(std::string{1, static_cast<char>(allowed ? 0 : 1)});
}

}  // namespace ovix::test
