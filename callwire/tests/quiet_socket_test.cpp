#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>

#include "callwire/tests/rpc_client.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace ovix::callwire {
namespace {

// Waits out the real minute after which a caller that has heard nothing is told so.
TEST(QuietSocketTest, ACallerThatHearsNothingForAMinuteIsToldSoAndItsSocketCloses) {
  std::atomic<int> connections = 0;
  test::TcpServer server([&](test::TcpConnection& connection) {
    ++connections;
    connection.Send("hello");
    connection.ReceiveUntilClosed();
  });
  Client silent;
  Client busy;
  ASSERT_EQ(Connect(busy.rpc.get(), 1, L"127.0.0.1", server.port()), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return busy.sink->received(1) == "hello"; }));

  test::PumpFor(std::chrono::seconds(50));
  EXPECT_TRUE(silent.sink->errors().empty());
  ASSERT_TRUE(test::WaitUntil([&] { return !silent.sink->errors().empty(); }));
  EXPECT_EQ(silent.sink->errors(), std::vector<int>{258});
  EXPECT_TRUE(busy.sink->errors().empty());

  // The socket is closed for good: a server named now is never reached.
  ASSERT_EQ(Connect(silent.rpc.get(), 1, L"127.0.0.1", server.port()), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return silent.sink->errors().size() == 2; }));
  EXPECT_EQ(connections, 1);
}

}  // namespace
}  // namespace ovix::callwire
