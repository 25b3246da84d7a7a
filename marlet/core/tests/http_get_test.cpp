/*
 * Runs a getter against a loopback HTTP server and checks the codes, cookies and answers it gives
 * back. A test sets a request with the holder for its answer and posts it; the result comes as a
 * message to a window on the test's own thread, so nothing is heard until that thread handles
 * messages. InternetDownload is the exception and answers directly. The later tests stop, replace
 * or destroy things between those steps to pin which request an answer belongs to.
 */
#include "marlet/core/http_get.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/base/file.h"
#include "common/base/text.h"
#include "common/com/ptr.h"
#include "marlet/core/net_session.h"
#include "marlet/core/tests/result_window.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::literals;
using Framing = test::HttpResponse::Framing;

constexpr int kUtf8Text = 1000;
constexpr int kAnsiText = 1006;

class HttpGetTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(getter_.Start(), 1); }

  // Posts one request and waits for its result.
  ResultWindow::Result Fetch(int code, const std::wstring& path, AnswerHolder holder) {
    // The kind is the code's last two digits: 1006 gives 6, and 1000 gives 0.
    getter_.set_request_kind(code % 100);
    getter_.SetRequest(server_.Url(path), holder);
    getter_.PostRequest(code, ++cookie_);
    // Counting after the post loses nothing, since results grows as this thread handles messages,
    // which starts in the wait below.
    const size_t before = window_.results.size();
    EXPECT_TRUE(test::WaitUntil([&] { return window_.results.size() > before; }));
    return window_.results.back();
  }

  // Takes the window's next result message off the queue without handing it to the window, nor
  // any other message to its window.
  static MSG TakeResultMessage(HWND window) {
    MSG message{};
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!PeekMessageW(&message, window, WM_HTTPGET_RESULT, WM_HTTPGET_RESULT, PM_REMOVE)) {
      if (std::chrono::steady_clock::now() > deadline) {
        // ASSERT macros return without a value and so cannot be used in a function that returns a
        // MSG.
        ADD_FAILURE() << "no result message";
        break;
      }
      Sleep(10);
    }
    return message;
  }

  std::string ReadStream(IStream* stream) {
    std::string bytes;
    char buffer[4096];
    ULONG count = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &count)) && count > 0) {
      bytes.append(buffer, count);
    }
    return bytes;
  }

  test::HttpServer server_;
  HttpGet getter_;
  // Declared after the getter it refers to, so it is built after it and destroyed before it.
  ResultWindow window_{getter_};
  LPARAM cookie_ = 0;
};

TEST_F(HttpGetTest, AChunkedGzippedTextArrivesWholeAndDecoded) {
  // The text mixes three-byte UTF-8 characters into at least 300,000 bytes, so a piece of the body
  // may end inside a character, and decoding piece by piece would garble it.
  std::string text;
  while (text.size() < 300'000) text += "中文 line " + std::to_string(text.size()) + "\n";
  server_.Route("/text", {.body = text, .framing = Framing::kChunked, .gzip = true});
  server_.Route("/gbk", {.body = "\xD6\xD0\xCE\xC4"});
  // One body of 100 KiB exactly and one a byte longer, to catch a loss at that border.
  server_.Route("/exact", {.body = std::string(102'400, 'e')});
  server_.Route("/over", {.body = std::string(102'401, 'o')});

  std::wstring answer = L"old";
  const ResultWindow::Result result = Fetch(kUtf8Text, L"/text", &answer);
  EXPECT_EQ(result.code, kDownloadSucceeded);
  EXPECT_EQ(result.kind, kUtf8Text % 100);
  EXPECT_EQ(result.cookie, cookie_);
  EXPECT_TRUE(result.received);
  EXPECT_TRUE(answer == base::FromUtf8(text));
  EXPECT_EQ(server_.requests().back().Header("accept-encoding"), "gzip, deflate");

  EXPECT_EQ(Fetch(kAnsiText, L"/gbk", &answer).code, kDownloadSucceeded);
  EXPECT_EQ(answer, L"中文");
  EXPECT_EQ(Fetch(kUtf8Text, L"/exact", &answer).code, kDownloadSucceeded);
  EXPECT_EQ(answer.size(), 102'400u);
  EXPECT_EQ(Fetch(kUtf8Text, L"/over", &answer).code, kDownloadSucceeded);
  EXPECT_EQ(answer.size(), 102'401u);
}

TEST_F(HttpGetTest, EachFailureHasItsCodeAndEmptiesTheText) {
  server_.Route("/moved", {.status = 302, .body = "away", .headers = {"Location: /text"}});
  server_.Route("/short", {.body = std::string(5000, 's'), .truncate_after = 2000});
  server_.Route("/bad-gzip", {.body = "not gzip at all", .headers = {"Content-Encoding: gzip"}});
  const std::pair<const wchar_t*, int> cases[] = {
      {L"/moved", kDownloadBadStatus},
      {L"/missing", kDownloadBadStatus},
      {L"/short", kDownloadReadFailed},
      {L"/bad-gzip", kDownloadInflateFailed},
  };
  for (const auto& [path, code] : cases) {
    std::wstring answer = L"old";
    EXPECT_EQ(Fetch(kUtf8Text, path, &answer).code, code) << path;
    EXPECT_EQ(answer, L"") << path;
  }
  // /text has no route here and would answer with a bad status too, so only the request count
  // tells that the Location was left alone.
  EXPECT_EQ(server_.requests().size(), 4u) << "no redirect is followed";

  std::wstring answer = L"old";
  getter_.SetRequest(L"", &answer);
  getter_.PostRequest(kUtf8Text, 99);
  ASSERT_TRUE(test::WaitUntil([&] { return window_.results.size() == 5; }));
  EXPECT_EQ(window_.results.back().code, kDownloadOpenFailed);
  EXPECT_EQ(server_.requests().size(), 4u);
}

TEST_F(HttpGetTest, StreamsAndFlagsHoldTheBodyAsItCame) {
  server_.Route("/picture", {.body = "\x89PNG\0body"s, .framing = Framing::kUntilClose});
  server_.Route("/big", {.body = std::string(300'000, 'b'), .headers = {"Content-Length: 10"}});
  server_.Route("/short", {.body = "12345", .headers = {"Content-Length: 10"}});
  server_.Route("/one", {.body = "1abc"});
  server_.Route("/zero", {.body = "0"});
  server_.Route("/letter", {.body = "x"});

  IStream* stream = nullptr;
  getter_.RequestStream(server_.Url(L"/picture"), &stream, 5);
  ASSERT_TRUE(test::WaitUntil([&] { return !window_.results.empty(); }));
  EXPECT_EQ(window_.results[0].kind, kKindStream);
  ASSERT_EQ(window_.results[0].code, kDownloadSucceeded);
  ASSERT_TRUE(stream);
  // Adopt takes over the reference the holder received, so it is released at the end of the test.
  const com::Ptr<IStream> owned = com::Ptr<IStream>::Adopt(stream);
  EXPECT_EQ(ReadStream(stream), "\x89PNG\0body"s);
  EXPECT_EQ(server_.requests().back().Header("connection"), "close");

  // A junk pointer that is not null, so that the failure has to clear the holder to pass.
  IStream* short_stream = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(Fetch(kRequestStream, L"/short", &short_stream).code, kDownloadReadFailed);
  EXPECT_EQ(short_stream, nullptr);

  for (const auto& [path, value] :
       {std::pair(L"/one", 1), std::pair(L"/zero", 0), std::pair(L"/letter", 0)}) {
    // Starts at neither 0 nor 1, so an unwritten flag fails the test.
    LONG flag = 7;
    EXPECT_EQ(Fetch(kRequestFlag, path, &flag).code, kDownloadSucceeded);
    EXPECT_EQ(flag, value) << path;
  }
}

TEST_F(HttpGetTest, ANewerRequestEndsAStalledOneAndEachResultKeepsItsOwnAnswer) {
  server_.Route("/stall", {.body = std::string(50'000, 's'), .stall_after = 1000});
  server_.Route("/quick", {.body = "quick"});
  server_.Route("/silent", {.body = "late", .delay = 1h});
  std::vector<std::wstring> seen;
  std::wstring first = L"first", second = L"second";
  // Copies both holders as each result is heard, which shows what had been filled by then.
  window_.on_result = [&](const ResultWindow::Result&) { seen.push_back(first + L"|" + second); };

  getter_.set_request_kind(1);
  getter_.SetRequest(server_.Url(L"/stall"), &first);
  getter_.PostRequest(kUtf8Text, 1);
  // Waits until the server has the first request, so that the second interrupts a fetch in
  // progress and not one still queued.
  ASSERT_TRUE(test::WaitUntil([&] { return !server_.requests().empty(); }));
  getter_.set_request_kind(2);
  getter_.SetRequest(server_.Url(L"/quick"), &second);
  getter_.PostRequest(kUtf8Text, 2);

  ASSERT_TRUE(test::WaitUntil([&] { return window_.results.size() == 2; }));
  EXPECT_EQ(window_.results[0].cookie, 1);
  // The server has the request, but on a busy machine its answer's head may still be on the way.
  const int stalled = window_.results[0].code;
  EXPECT_TRUE(stalled == kDownloadReadFailed || stalled == kDownloadOpenFailed) << stalled;
  EXPECT_EQ(window_.results[1].cookie, 2);
  EXPECT_EQ(window_.results[1].code, kDownloadSucceeded);
  // At the first result its own text is already emptied while the second still holds its old one;
  // quick appears with the second result.
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"|second", L"|quick"}));

  // One waiting behind a silent fetch is dropped unheard, and its owner hears of the cookie.
  std::vector<LPARAM> dropped;
  getter_.SetDroppedHandler([&](int, LPARAM cookie) { dropped.push_back(cookie); });
  getter_.SetRequest(server_.Url(L"/silent"), &first);
  getter_.PostRequest(kUtf8Text, 3);
  ASSERT_TRUE(test::WaitUntil([&] { return server_.requests().size() == 3; }));
  getter_.SetRequest(server_.Url(L"/quick"), &first);
  getter_.PostRequest(kUtf8Text, 4);
  // Posting again without SetRequest reuses the url and holder set last, so 4, 5 and 6 all ask for
  // /quick.
  getter_.PostRequest(kUtf8Text, 5);
  getter_.PostRequest(kUtf8Text, 6);
  ASSERT_TRUE(test::WaitUntil([&] { return window_.results.back().cookie == 6; }));
  EXPECT_EQ(window_.results[2].cookie, 3);
  EXPECT_EQ(first, L"quick");
  // Every cookie comes back once, as a result or as dropped.
  for (const LPARAM cookie : {4, 5}) {
    // Timing decides whether 4 or 5 is fetched before the next post replaces it, so either outcome
    // counts, but not both or neither.
    const auto answered = std::ranges::count_if(
        window_.results, [&](const ResultWindow::Result& r) { return r.cookie == cookie; });
    EXPECT_EQ(answered + std::ranges::count(dropped, cookie), 1) << cookie;
  }
  EXPECT_FALSE(dropped.empty());
  // The handler refers to the local vector, and the getter outlives this test body.
  getter_.SetDroppedHandler(nullptr);
}

TEST_F(HttpGetTest, AbortingEndsTheFetchInProgressAndTheGetterGoesOn) {
  server_.Route("/silent", {.body = "late", .delay = 1h});
  server_.Route("/quick", {.body = "quick"});
  std::wstring text = L"untouched";
  getter_.set_request_kind(1);
  getter_.SetRequest(server_.Url(L"/silent"), &text);
  getter_.PostRequest(kUtf8Text, 1);
  ASSERT_TRUE(test::WaitUntil([&] { return !server_.requests().empty(); }));
  getter_.Abort();
  ASSERT_TRUE(test::WaitUntil([&] { return !window_.results.empty(); }));
  EXPECT_EQ(window_.results[0].cookie, 1);
  // An aborted fetch still reports its cookie, with a failure code; the getter then serves the
  // next request without a new Start.
  EXPECT_NE(window_.results[0].code, kDownloadSucceeded);
  EXPECT_EQ(Fetch(kUtf8Text, L"/quick", &text).code, kDownloadSucceeded);
  EXPECT_EQ(text, L"quick");
}

TEST_F(HttpGetTest, AnOwnerThatOnlyReadsItsHolderReadsEachMessagesOwnAnswer) {
  server_.Route("/one", {.body = "one"});
  server_.Route("/two", {.body = "two"});
  // This owner does nothing to fetch its answer; the callback reads the holder as it stands when
  // the message is handled.
  window_.hand_over = false;
  std::wstring answer;
  std::vector<std::wstring> read;
  window_.on_result = [&](const ResultWindow::Result&) { read.push_back(answer); };

  // Both answers wait, under the same kind and cookie, before the window hears of either.
  getter_.set_request_kind(1);
  getter_.SetRequest(server_.Url(L"/one"), &answer);
  getter_.PostRequest(kUtf8Text, 0);
  const MSG first = TakeResultMessage(window_.window());
  getter_.SetRequest(server_.Url(L"/two"), &answer);
  getter_.PostRequest(kUtf8Text, 0);
  const MSG second = TakeResultMessage(window_.window());
  // Both fetches are over, yet the holder is still empty: an answer is put there as its own
  // message is dispatched.
  EXPECT_EQ(answer, L"");
  DispatchMessageW(&first);
  DispatchMessageW(&second);
  EXPECT_EQ(read, (std::vector<std::wstring>{L"one", L"two"}));

  // A getter destroyed before its result is heard fills nothing.
  auto getter = std::make_unique<HttpGet>();
  ASSERT_EQ(getter->Start(), 1);
  ResultWindow window(*getter);
  window.hand_over = false;
  std::wstring late = L"untouched";
  getter->SetRequest(server_.Url(L"/one"), &late);
  getter->PostRequest(kUtf8Text, 0);
  const MSG message = TakeResultMessage(window.window());
  // The message is already off the queue, so dispatching it after the getter is gone still reaches
  // the window, but the answer went with the getter.
  getter.reset();
  DispatchMessageW(&message);
  EXPECT_EQ(window.results.size(), 1u);
  EXPECT_EQ(late, L"untouched");
}

TEST_F(HttpGetTest, StoppingEndsAFetchInProgressWithoutAResultForTheGoneWindow) {
  server_.Route("/silent", {.body = "late", .delay = 1h});
  auto getter = std::make_unique<HttpGet>();
  ASSERT_EQ(getter->Start(), 1);
  std::vector<LPARAM> dropped;
  getter->SetDroppedHandler([&](int, LPARAM cookie) { dropped.push_back(cookie); });
  std::wstring answer;
  {
    ResultWindow window(*getter);
    getter->SetRequest(server_.Url(L"/silent"), &answer);
    getter->PostRequest(kUtf8Text, 1);
    ASSERT_TRUE(test::WaitUntil([&] { return !server_.requests().empty(); }));
    // The block closes without another wait, so the window is gone before it can hear of the
    // stopped fetch.
    getter->Stop();
  }
  // Destroyed while dropped is still alive, since the handler writes to it; the check below reads
  // what has come back by then.
  getter.reset();
  EXPECT_EQ(answer, L"");
  // The cookie of the answer that no window heard of comes back at the end.
  EXPECT_EQ(dropped, std::vector<LPARAM>{1});
}

TEST_F(HttpGetTest, InternetDownloadStoresTheInflatedBodyOrNothing) {
  const test::TemporaryFolder folder;
  server_.Route("/vcodec.ini", {.body = "[codec]\r\nwmv=3\r\n", .gzip = true});
  server_.Route("/short", {.body = std::string(5000, 's'), .truncate_after = 2000});
  server_.Route("/bad-gzip", {.body = "not gzip", .headers = {"Content-Encoding: gzip"}});

  const std::wstring path = folder / L"vcodec.ini";
  EXPECT_EQ(getter_.InternetDownload(server_.Url(L"/vcodec.ini"), path), kDownloadSucceeded);
  EXPECT_EQ(test::ReadWholeFile(path), "[codec]\r\nwmv=3\r\n");
  EXPECT_EQ(getter_.result(), kDownloadSucceeded);
  const std::pair<const wchar_t*, int> failures[] = {
      {L"/short", kDownloadReadFailed},
      {L"/bad-gzip", kDownloadInflateFailed},
      {L"/missing", kDownloadBadStatus},
  };
  for (const auto& [url_path, code] : failures) {
    const std::wstring failed = folder / L"failed.ini";
    EXPECT_EQ(getter_.InternetDownload(server_.Url(url_path), failed), code) << url_path;
    EXPECT_FALSE(base::FileExists(failed)) << url_path;
  }
  // One entry, vcodec.ini, so the failed downloads left no partial files under other names either.
  EXPECT_EQ(base::ListFolder(folder.path()).size(), 1u);
  // The folder does not exist, and a file that cannot be written answers with the same code as a
  // body that cannot be read.
  EXPECT_EQ(getter_.InternetDownload(server_.Url(L"/vcodec.ini"), folder / L"no\\such\\x.ini"),
            kDownloadReadFailed);
}

TEST(GzipInflateTest, InflatesGzipAndZlibOnly) {
  EXPECT_EQ(GzipInflate(test::Gzip("中文")), "中文");
  EXPECT_EQ(GzipInflate("plain"), std::nullopt);
  // Eight bytes end inside the ten-byte gzip header, before any compressed data.
  EXPECT_EQ(GzipInflate(test::Gzip("cut").substr(0, 8)), std::nullopt);
}

}  // namespace
}  // namespace ovix::marlet
