#include "tests/support/http_server.h"

#include <gtest/gtest.h>

namespace ovix::test {
namespace {

std::string Fetch(const HttpServer& server, const std::string& range) {
  const auto connection = TcpConnection::Connect(server.port());
  if (!connection ||
      !connection->Send("GET /file HTTP/1.1\r\nRange: bytes=" + range + "\r\n\r\n")) {
    return {};
  }
  return connection->ReceiveUntilClosed();
}

TEST(HttpServerTest, ServesEveryFormOfARange) {
  HttpServer server;
  server.Route("/file", {.body = "abcdefghij", .ranges = true});
  const struct {
    const char* range;
    const char* status;
    const char* content_range;
    const char* body;
  } cases[] = {
      {"2-4", "206", "2-4/10", "cde"},     {"7-", "206", "7-9/10", "hij"},
      {"-3", "206", "7-9/10", "hij"},      {"-30", "206", "0-9/10", "abcdefghij"},
      {"5-100", "206", "5-9/10", "fghij"}, {"10-", "416", "*/10", ""},
  };
  for (const auto& c : cases) {
    const std::string answer = Fetch(server, c.range);
    EXPECT_TRUE(answer.starts_with(std::string("HTTP/1.1 ") + c.status)) << c.range;
    EXPECT_NE(answer.find(std::string("Content-Range: bytes ") + c.content_range + "\r\n"),
              answer.npos)
        << c.range;
    EXPECT_TRUE(answer.ends_with(std::string("\r\n\r\n") + c.body)) << c.range;
  }
  EXPECT_EQ(server.requests().size(), std::size(cases));
}

}  // namespace
}  // namespace ovix::test
