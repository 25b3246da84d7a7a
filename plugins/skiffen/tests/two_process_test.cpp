#include <gtest/gtest.h>

#include <sstream>

#include "common/base/file.h"
#include "common/base/module.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/relay.h"
#include "tests/support/wait.h"

namespace ovix::skiffen {
namespace {

std::wstring Quoted(std::wstring folder) {
  // A backslash before a closing quote would escape it.
  while (folder.ends_with(L'\\')) folder.pop_back();
  return L"\"" + folder + L"\" ";
}

std::wstring Wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

struct Offer {
  std::string port;
  std::string tcid;
  std::string size;
};

class TwoProcessTest : public testing::Test {
 protected:
  // Starts the offering side and waits until it is registered.
  std::unique_ptr<test::Process> StartOffer(const std::wstring& file, const std::string& user,
                                            Offer& offer, const std::wstring& relay = L"") {
    const std::wstring arguments = Quoted(base::ProgramFolder()) + Quoted(sender_.path()) +
                                   L"offer \"" + file + L"\" " + Wide(user) + L" 7 " + relay;
    auto process =
        std::make_unique<test::Process>(test::FixturePath(L"SkiffenHost.exe"), arguments);
    EXPECT_TRUE(test::WaitUntil([&] { return base::FileExists(sender_ / L"offer.txt"); }));
    std::istringstream line(test::ReadWholeFile(sender_ / L"offer.txt"));
    line >> offer.port >> offer.tcid >> offer.size;
    return process;
  }

  std::optional<DWORD> Fetch(const Offer& offer, const std::string& user, const std::wstring& save,
                             const std::wstring& relay = L"") {
    const std::wstring arguments = Quoted(base::ProgramFolder()) + Quoted(receiver_.path()) +
                                   L"fetch " + Wide(user) + L" " + Wide(offer.port) + L" " +
                                   Wide(offer.tcid) + L" " + Wide(offer.size) + L" \"" + save +
                                   L"\" " + relay;
    const test::Process fetch(test::FixturePath(L"SkiffenHost.exe"), arguments);
    return fetch.WaitForExit();
  }

  void Stop(test::Process& offer) {
    test::WriteWholeFile(sender_ / L"stop", "");
    EXPECT_EQ(offer.WaitForExit(), 0u);
  }

  const test::TemporaryFolder sender_;
  const test::TemporaryFolder receiver_;
};

TEST_F(TwoProcessTest, AFileMovesDirectlyBetweenTwoProcessesWithIdenticalBytes) {
  const std::string content = test::RandomBytes(3 * 1024 * 1024 + 17, 11);
  test::WriteWholeFile(sender_ / L"movie.bin", content);
  Offer offer;
  const auto sender = StartOffer(sender_ / L"movie.bin", "bob", offer);
  EXPECT_EQ(offer.size, std::to_string(content.size()));

  EXPECT_EQ(Fetch(offer, "bob", receiver_ / L"movie.bin"), 0u);
  EXPECT_EQ(test::ReadWholeFile(receiver_ / L"movie.bin"), content);
  EXPECT_FALSE(base::FileExists(receiver_ / L"movie.bin.wxq"));
  Stop(*sender);
  // The sender heard the receiver's progress.
  EXPECT_NE(test::ReadWholeFile(sender_ / L"events.txt").find("2026 7 "), std::string::npos);
}

TEST_F(TwoProcessTest, AFileMovesThroughARelayWithIdenticalBytes) {
  const test::Relay relay;
  const std::wstring port = std::to_wstring(relay.port());
  const std::string content = test::RandomBytes(700000, 13);
  test::WriteWholeFile(sender_ / L"song.bin", content);
  Offer offer;
  const auto sender = StartOffer(sender_ / L"song.bin", "bob", offer, port);
  EXPECT_EQ(Fetch(offer, "bob", receiver_ / L"song.bin", port), 0u);
  EXPECT_EQ(test::ReadWholeFile(receiver_ / L"song.bin"), content);
  EXPECT_EQ(relay.joined(), 1);
  Stop(*sender);
}

TEST_F(TwoProcessTest, AReceiverThatTheSenderDoesNotExpectGetsNothing) {
  test::WriteWholeFile(sender_ / L"private.bin", test::RandomBytes(4096, 12));
  Offer offer;
  const auto sender = StartOffer(sender_ / L"private.bin", "bob", offer);
  EXPECT_EQ(Fetch(offer, "eve", receiver_ / L"private.bin"), 1u);
  EXPECT_FALSE(base::FileExists(receiver_ / L"private.bin"));
  Stop(*sender);
}

}  // namespace
}  // namespace ovix::skiffen
