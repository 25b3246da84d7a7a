#include "platform/http/transfer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/base/compression.h"
#include "common/base/format.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"

namespace ovix::http {
namespace {

using Framing = test::HttpResponse::Framing;

class TransferTest : public testing::Test {
 protected:
  Status Fetch(Request request, std::function<bool()> cancelled = nullptr) {
    Transfer transfer(std::move(request), std::move(cancelled));
    Status status = transfer.WaitForHead();
    head_ = transfer.head();
    body_.clear();
    uint8_t buffer[5000];
    for (size_t count = 1; status == Status::kOk && count > 0;) {
      status = transfer.Read(buffer, count);
      body_.append(base::AsText({buffer, count}));
    }
    return status;
  }

  test::HttpServer server_;
  const std::string content_ = test::RandomBytes(700'000);
  ResponseHead head_;
  std::string body_;
};

TEST_F(TransferTest, DechunksButDoesNotInflate) {
  server_.Route("/a%20b", {.body = content_, .framing = Framing::kChunked, .gzip = true});
  ASSERT_EQ(Fetch({.url = server_.Url("/a b")}), Status::kOk);
  EXPECT_EQ(head_.Header("content-encoding"), "gzip");
  EXPECT_TRUE(base::AsText(base::Inflate(base::AsBytes(body_), 1 << 20).value()) == content_);
  EXPECT_FALSE(base::Inflate(base::AsBytes(body_), 1000));
  EXPECT_FALSE(base::Inflate(base::AsBytes(body_).first(body_.size() - 1), 1 << 20));
}

TEST_F(TransferTest, FollowsRedirectsOnlyWhenAskedAndNeverToFiles) {
  server_.Route("/old", {.status = 302, .body = "moved", .headers = {"Location: /new"}});
  server_.Route("/new", {.body = content_, .ranges = true});
  server_.Route("/local", {.status = 302, .headers = {"Location: file:///C:/windows/win.ini"}});

  ASSERT_EQ(Fetch({.url = server_.Url("/old")}), Status::kOk);
  EXPECT_EQ(head_.status, 302);
  ASSERT_EQ(Fetch({.url = server_.Url("/old"),
                   .headers = {"Range: bytes=699990-"},
                   .follow_redirects = true}),
            Status::kOk);
  EXPECT_EQ(head_.status, 206);
  EXPECT_EQ(body_, content_.substr(699'990));
  EXPECT_EQ(Fetch({.url = server_.Url("/local"), .follow_redirects = true}), Status::kBadUrl);
}

TEST_F(TransferTest, TellsItsFailuresApart) {
  server_.Route("/cut", {.body = content_, .truncate_after = 1000});
  server_.Route("/stall", {.body = content_, .stall_after = 1000});

  EXPECT_EQ(Fetch({.url = server_.Url("/cut")}), Status::kTruncated);
  EXPECT_EQ(Fetch({.url = server_.Url("/stall"), .stall_timeout = std::chrono::milliseconds(300)}),
            Status::kTimedOut);
  body_.clear();
  EXPECT_EQ(Fetch({.url = server_.Url("/stall")}, [&] { return body_.size() == 1000; }),
            Status::kCancelled);
  EXPECT_EQ(Fetch({.url = base::Format("http://127.0.0.1:%d/", test::ClosedPort())}),
            Status::kCannotConnect);
}

// A reader that takes its time must not have the rest of the answer pile up in memory meanwhile:
// one read hands on all that waits, and no more than a receive buffer's worth may wait.
TEST_F(TransferTest, HoldsLittleOfAnAnswerThatIsNotReadYet) {
  constexpr size_t kBlock = 1 << 20;
  constexpr uint64_t kBlocks = 64;
  constexpr long kReceiveBuffer = 64 * 1024;
  // libcurl hands on at most 16 KiB at a time, and a piece that finds the bound reached waits.
  constexpr size_t kMostWaiting = kReceiveBuffer + 16 * 1024;
  const std::string block = test::RandomBytes(kBlock);
  server_.Route("/large", {.body = block, .repeat = kBlocks});
  Transfer transfer({.url = server_.Url("/large"), .receive_buffer_size = kReceiveBuffer}, nullptr);
  ASSERT_EQ(transfer.WaitForHead(), Status::kOk);
  // Larger than all that libcurl could read in one go unpaused, a hundred receive buffers.
  std::vector<uint8_t> buffer(128 * kBlock);
  size_t most = 0;
  uint64_t total = 0;
  bool same = true;
  size_t count = 0;
  for (Status status = transfer.Read(buffer, count); status == Status::kOk && count > 0;
       status = transfer.Read(buffer, count)) {
    most = std::max(most, count);
    for (size_t done = 0; done < count;) {
      const size_t offset = static_cast<size_t>((total + done) % kBlock);
      const size_t length = std::min(count - done, kBlock - offset);
      same = same && std::memcmp(buffer.data() + done, block.data() + offset, length) == 0;
      done += length;
    }
    total += count;
  }
  EXPECT_LE(most, kMostWaiting);
  EXPECT_EQ(total, kBlock * kBlocks);
  EXPECT_TRUE(same);
}

}  // namespace
}  // namespace ovix::http
