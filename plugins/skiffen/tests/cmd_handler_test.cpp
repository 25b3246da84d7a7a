/*
 * Drives skiffen_p2p_cmd_handler against a scripted TCP peer and compares the complete sequence of
 * its reports with an expected list. The fixture loads a plug-in host, and the tests create, use
 * and close the handler on that host's frame thread through OnFrame. The test thread meanwhile
 * waits until Recorder has heard a given number of reports, and only then starts the next step,
 * which keeps the sequence the same from run to run. Recorder also keeps the reading going, so a
 * test calls start_read once and then counts what arrives.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "common/base/encoding.h"
#include "platform/plugin_host/plugin_host.h"
#include "plugins/skiffen/comwrapper/com_instance_factory.h"
#include "plugins/skiffen/p2p_transfer_layer.h"
#include "plugins/skiffen/skiffen_p2p_cmd_handler.h"
#include "tests/support/files.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace ovix::skiffen {
namespace {

// Frames are spelled out here byte by byte, so that the peer shares nothing with the codec.
std::string Bytes(std::string hex) {
  // The blanks only group the fields for the reader and have to go before decoding: "C548B632
  // 0A00" becomes twelve digits, six bytes.
  std::erase(hex, ' ');
  const auto bytes = base::FromHex(hex).value();
  return {bytes.begin(), bytes.end()};
}

// One report reduced to plain values, so that a run can be compared with a list in a single
// equality check.
struct Heard {
  std::string kind;
  int result;
  int type;  // 0 without a command
  bool operator==(const Heard&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints a mismatch as, say, "read(0, 101)"
// instead of raw bytes.
void PrintTo(const Heard& heard, std::ostream* out) {
  *out << heard.kind << "(" << heard.result << ", " << heard.type << ")";
}

// Records what the handler reports and asks for the next frame after each one that arrived.
class Recorder : public transfer_events {
 public:
  void connect_complete(int result, skiffen_p2p_cmd_handler*) override {
    Add({"connect", result, 0});
  }
  void read_cmd_complete(int result, p2p_cmd* command,
                         skiffen_p2p_cmd_handler* connection) override {
    // Only the type id is taken from the command, so nothing here refers to it after the callback.
    Add({"read", result, command ? command->type_id() : 0});
    // Results 13 and 14 come without a command but leave the connection readable, so reading goes
    // on. A result of 0 without a command is the peer's close, which ends the chain.
    if (result == 13 || result == 14 || command) connection->start_read();
  }
  void write_cmd_complete(int result, skiffen_p2p_cmd_handler*) override {
    Add({"write", result, 0});
  }

  // Hands out a copy made under the lock, because reports may be added while the test thread is
  // looking.
  std::vector<Heard> heard() const {
    const std::lock_guard hold(lock_);
    return heard_;
  }
  bool Has(size_t count) const { return heard().size() >= count; }

 private:
  void Add(Heard heard) {
    const std::lock_guard hold(lock_);
    heard_.push_back(std::move(heard));
  }

  mutable std::mutex lock_;
  std::vector<Heard> heard_;
};

class CmdHandlerTest : public testing::Test {
 protected:
  CmdHandlerTest() {
    host_.Load();
    // Goes through OnFrame because the ASSERT macros return from the function they stand in, which
    // a constructor does not permit.
    OnFrame([&] { ComInstanceFactory::create(host_.host()); });
  }
  ~CmdHandlerTest() override {
    OnFrame([&] {
      // The handler goes before the factory is destroyed, and on the frame thread. It is null when
      // a test ended before making one.
      if (handler_) handler_->close();
      handler_.reset();
      ComInstanceFactory::destroy_for_testing();
    });
  }

  // An ASSERT that fails inside the body leaves the body only; the test itself carries on after
  // this call.
  template <class Body>
  void OnFrame(Body body) {
    ASSERT_TRUE(host_.frame().Run([&] { body(); }));
  }

  // Declared before host_, whose initializer reads the path, and therefore destroyed after it.
  const test::TemporaryFolder folder_;
  plugin_host::PluginHost host_{{.folder = folder_.path(),
                                 .plugins = {},
                                 .peer_id = "LOCALPEER",
                                 .transfer_address = "127.0.0.1"}};
  // Declared before handler_, which is given its address, so it outlives the handler.
  Recorder recorder_;
  std::unique_ptr<skiffen_p2p_cmd_handler> handler_;
};

TEST_F(CmdHandlerTest, FramesGoOutWholeAndComeInPieceByPiece) {
  std::string written;
  std::mutex written_lock;
  test::TcpServer peer([&](test::TcpConnection& connection) {
    // 45 bytes are a 10-byte header and a body of 0x23 = 35: type 2, one zero byte, index 4, hash
    // length 4, hash 20 and a last field of 4.
    const std::string got = connection.ReceiveExactly(45);
    {
      const std::lock_guard hold(written_lock);
      written = got;
    }
    // A handshake answer, dribbled one byte at a time.
    for (const char byte : Bytes("C548B632 0A00 03000000 6500 00")) {
      // One send for each byte, with a pause after it, makes the handler put the 13-byte frame
      // together from several reads.
      connection.Send(std::string(1, byte));
      Sleep(2);
    }
    // Any magic, a body of the largest size, a type that nothing serves, then two bad headers.
    connection.Send(Bytes("01020304 0000 03000000 6B00 01"));
    // The length 00 80 00 00 is little-endian 0x8000 = 32768: three bytes spelled out and 32765 of
    // filler.
    connection.Send(Bytes("C548B632 0A00 00800000 6700 01") + std::string(32765, 'z'));
    // Type 0x6C is reported as result 13, and the frames after it are still read.
    connection.Send(Bytes("C548B632 0A00 03000000 6C00 00"));
    // A length of 0 and, in the next frame, 0x8001 = 32769, one above the largest, are both
    // reported as 14. Neither has a body to skip.
    connection.Send(Bytes("C548B632 0A00 00000000"));
    connection.Send(Bytes("C548B632 0A00 01800000"));
  });

  OnFrame([&] {
    handler_ = std::make_unique<skiffen_p2p_cmd_handler>(&recorder_);
    ASSERT_EQ(handler_->connect_tcp("127.0.0.1", peer.port(), 0), 0);
  });
  ASSERT_TRUE(test::WaitUntil([&] { return recorder_.Has(1); }));
  OnFrame([&] {
    cmd_get_bcid_resp answer;
    answer.m_block_index = 1;
    answer.m_hash.fill(0x11);
    ASSERT_EQ(handler_->write(&answer), 0);
  });
  // Reading starts after the write was reported, otherwise the two kinds of report could come in
  // either order.
  ASSERT_TRUE(test::WaitUntil([&] { return recorder_.Has(2); }));
  OnFrame([&] { ASSERT_EQ(handler_->start_read(), 0); });
  ASSERT_TRUE(test::WaitUntil([&] { return recorder_.Has(9); }));

  const std::vector<Heard> expected = {
      {"connect", 0, 0}, {"write", 0, 0}, {"read", 0, 101}, {"read", 0, 107}, {"read", 0, 103},
      {"read", 13, 0},   {"read", 14, 0}, {"read", 14, 0},  {"read", 0, 0},  // the peer closed
  };
  EXPECT_EQ(recorder_.heard(), expected);
  // The peer's callback fills the string under the same lock.
  const std::lock_guard hold(written_lock);
  EXPECT_EQ(base::ToHex(base::AsBytes(written)),
            base::ToHex(base::AsBytes(Bytes("C548B632 0A00 23000000 6900 00 01000000 14000000" +
                                            std::string(40, '1') + "00000000"))));
}

TEST_F(CmdHandlerTest, APeerThatClosesOrIsNotThereIsReported) {
  // The peer's callback returns at once, which ends the connection without a byte sent.
  test::TcpServer peer([](test::TcpConnection&) {});
  OnFrame([&] {
    handler_ = std::make_unique<skiffen_p2p_cmd_handler>(&recorder_);
    ASSERT_EQ(handler_->connect_tcp("127.0.0.1", peer.port(), 0), 0);
  });
  ASSERT_TRUE(test::WaitUntil([&] { return recorder_.Has(1); }));
  OnFrame([&] { ASSERT_EQ(handler_->start_read(), 0); });
  ASSERT_TRUE(test::WaitUntil([&] { return recorder_.Has(2); }));
  OnFrame([&] {
    handler_->close();
    handler_ = std::make_unique<skiffen_p2p_cmd_handler>(&recorder_);
    // Nothing listens on this port, so the failure arrives as a connect report with result 15,
    // while the call itself still returns 0.
    ASSERT_EQ(handler_->connect_tcp("127.0.0.1", test::ClosedPort(), 0), 0);
  });
  ASSERT_TRUE(test::WaitUntil([&] { return recorder_.Has(3); }));
  const std::vector<Heard> expected = {{"connect", 0, 0}, {"read", 0, 0}, {"connect", 15, 0}};
  EXPECT_EQ(recorder_.heard(), expected);
}

TEST_F(CmdHandlerTest, AStreamOfTheTransferLayerCarriesCommandsToo) {
  test::TcpServer peer([](test::TcpConnection& connection) {
    connection.Send(Bytes("C548B632 0A00 03000000 3300 00"));
    // Holds the connection open: a close would add a third report, which could slip in before the
    // comparison.
    connection.ReceiveUntilClosed();
  });
  OnFrame([&] {
    EXPECT_EQ(p2p_transfer_layer::local_peer_id(), "LOCALPEER");
    EXPECT_NE(p2p_transfer_layer::listen_port(), 0);
    handler_ = std::make_unique<skiffen_p2p_cmd_handler>(&recorder_);
    ASSERT_EQ(handler_->connect_p2p({.peer_id = "REMOTE"}, "127.0.0.1", peer.port(), 1 << 20, 0),
              0);
  });
  ASSERT_TRUE(test::WaitUntil([&] { return recorder_.Has(1); }));
  OnFrame([&] { ASSERT_EQ(handler_->start_read(), 0); });
  ASSERT_TRUE(test::WaitUntil([&] { return recorder_.Has(2); }));
  const std::vector<Heard> expected = {{"connect", 0, 0}, {"read", 0, CMD_TYPEID_RELAY_RESP}};
  EXPECT_EQ(recorder_.heard(), expected);
}

}  // namespace
}  // namespace ovix::skiffen
