#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "plugins/skiffen/tests/scripted_sender.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

// Skiffen driven by SkiffenContractHost, a host that knows only the plug-in contract.
namespace ovix::skiffen {
namespace {

constexpr uint32_t kFailedEvent = 1u << 28;

std::wstring Quoted(std::wstring text) {
  // A backslash before a closing quote would escape it.
  while (text.ends_with(L'\\')) text.pop_back();
  return L"\"" + text + L"\" ";
}

std::wstring Wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

std::string Hex(const std::string& bytes) {
  return base::ToHex(base::AsBytes(bytes));
}

std::string ReadIfThere(const std::wstring& path) {
  return base::FileExists(path) ? test::ReadWholeFile(path) : std::string();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

struct Offer {
  std::string port;
  std::string tcid;
  std::string size;
};

class ContractHostTest : public testing::Test {
 protected:
  std::unique_ptr<test::Process> Start(const test::TemporaryFolder& data,
                                       const std::wstring& arguments) const {
    return std::make_unique<test::Process>(
        test::FixturePath(L"SkiffenContractHost.exe"),
        Quoted(base::ProgramFolder()) + Quoted(data.path()) + arguments);
  }

  std::unique_ptr<test::Process> StartOffer(const std::string& content, const std::string& user,
                                            Offer& offer, const std::wstring& more = L"") {
    test::WriteWholeFile(sender_ / L"offered.bin", content);
    auto process =
        Start(sender_, L"offer " + Quoted(sender_ / L"offered.bin") + Wide(user) + L" 7 " + more);
    EXPECT_TRUE(test::WaitUntil([&] { return base::FileExists(sender_ / L"offer.txt"); }));
    std::istringstream line(test::ReadWholeFile(sender_ / L"offer.txt"));
    line >> offer.port >> offer.tcid >> offer.size;
    return process;
  }

  std::unique_ptr<test::Process> StartFetch(const std::string& user, uint16_t port,
                                            const std::string& tcid_hex, uint64_t size,
                                            const std::wstring& more = L"") const {
    return Start(receiver_, L"fetch " + Wide(user) + L" " + std::to_wstring(port) + L" " +
                                Wide(tcid_hex) + L" " + std::to_wstring(size) + L" " +
                                Quoted(receiver_ / L"fetched.bin") + more);
  }

  void Stop(test::Process& offer) const {
    test::WriteWholeFile(sender_ / L"stop", "");
    EXPECT_EQ(offer.WaitForExit(), 0u);
  }

  // Every call of the plug-in kept to the contract on both sides.
  void ExpectNoBrokenContract() const {
    EXPECT_EQ(ReadIfThere(sender_ / L"contract.txt"), "");
    EXPECT_EQ(ReadIfThere(receiver_ / L"contract.txt"), "");
  }

  const test::TemporaryFolder sender_;
  const test::TemporaryFolder receiver_;
};

TEST_F(ContractHostTest, AHostWrittenFromTheContractCarriesAFileDirectlyBetweenTwoProcesses) {
  const std::string content = test::RandomBytes(700000, 21);
  Offer offer;
  const auto sender = StartOffer(content, "bob", offer);
  ASSERT_EQ(offer.size, std::to_string(content.size()));
  const auto fetch =
      StartFetch("bob", static_cast<uint16_t>(std::stoi(offer.port)), offer.tcid, content.size());
  EXPECT_EQ(fetch->WaitForExit(), 0u);
  EXPECT_EQ(test::ReadWholeFile(receiver_ / L"fetched.bin"), content);
  EXPECT_FALSE(base::FileExists(receiver_ / L"fetched.bin.wxq"));
  Stop(*sender);
  ExpectNoBrokenContract();
  // The task messages and the frame's messages went through the host's frame.
  EXPECT_NE(ReadIfThere(sender_ / L"events.txt").find("2026 7 "), std::string::npos);
}

// The sender reaches the receiver with Connect, and calls Connect again while the first connection
// is being served: the first receiver still gets the whole file.
TEST_F(ContractHostTest, ASecondConnectDuringATransferLeavesTheFirstOneServed) {
  const std::string content = test::RandomBytes(600000, 22);
  Offer offer;
  const auto sender = StartOffer(content, "bob", offer, L"connect relay.invalid 4321 twice");
  const auto fetch =
      StartFetch("bob", test::ClosedPort(), offer.tcid, content.size(), L" after-accept");
  ASSERT_TRUE(test::WaitUntil([&] { return base::FileExists(receiver_ / L"listen.txt"); }));
  test::WriteWholeFile(sender_ / L"connect.txt", test::ReadWholeFile(receiver_ / L"listen.txt"));

  EXPECT_EQ(fetch->WaitForExit(), 0u);
  EXPECT_EQ(ReadIfThere(receiver_ / L"fetched.bin"), content);
  Stop(*sender);
  ExpectNoBrokenContract();
  const auto probes = Lines(ReadIfThere(sender_ / L"probes.txt"));
  // A null string that claims bytes is refused, the unused user name included.
  EXPECT_EQ(probes, (std::vector<std::string>{"null-ip 80070057", "null-user 80070057",
                                              "connected-again"}));
  // Connect's relay server reached the transfer layer with the other hints, both times.
  const std::string hints = "receiver|7|super.invalid:8000|relay.invalid:4321|" + offer.size;
  EXPECT_EQ(Lines(ReadIfThere(sender_ / L"hints.txt")), (std::vector<std::string>{hints, hints}));
}

TEST_F(ContractHostTest, ASenderThatClosesInsteadOfAnsweringTheHandshakeFailsTheTaskAtOnce) {
  std::atomic<int> connections = 0;
  test::TcpServer sender([&](test::TcpConnection& peer) {
    ++connections;
    const std::string header = peer.ReceiveExactly(10);
    if (header.size() == 10) peer.ReceiveExactly(ScriptedSender::U32(header, 6));
  });
  const auto fetch = StartFetch("bob", sender.port(), Hex(test::RandomBytes(20, 23)), 5000);
  EXPECT_EQ(fetch->WaitForExit(), 1u);
  const auto events = Lines(ReadIfThere(receiver_ / L"events.txt"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].ends_with(" " + std::to_string(kFailedEvent))) << events[0];
  // Not taken for a lost connection: nothing was tried again.
  EXPECT_EQ(connections, 1);
  ExpectNoBrokenContract();
}

// The sender's bytes and block hashes agree with each other, but they are another file.
TEST_F(ContractHostTest, AConsistentFileThatIsNotTheOneAskedForFailsAndIsNotSaved) {
  const ScriptedSender other{test::RandomBytes(300000, 24)};
  test::TcpServer sender([&](test::TcpConnection& peer) { other.Serve(peer); });
  const auto fetch =
      StartFetch("bob", sender.port(), Hex(test::RandomBytes(20, 25)), other.content.size());
  EXPECT_EQ(fetch->WaitForExit(), 1u);
  const auto events = Lines(ReadIfThere(receiver_ / L"events.txt"));
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(events.back().ends_with(" " + std::to_string(kFailedEvent))) << events.back();
  EXPECT_FALSE(base::FileExists(receiver_ / L"fetched.bin"));
  // A failed task keeps what it received under the temporary name.
  EXPECT_TRUE(base::FileExists(receiver_ / L"fetched.bin.wxq"));
  ExpectNoBrokenContract();
}

}  // namespace
}  // namespace ovix::skiffen
