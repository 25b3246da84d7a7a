#include "common/interfaces/sondrel.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/base/compression.h"
#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/handle.h"
#include "common/base/module.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/library.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace ovix {
namespace {

using namespace std::literals;
using Framing = test::HttpResponse::Framing;

// The library as its clients see it: loaded by name, bound by name.
class SondrelTest : public testing::Test {
 protected:
  template <class Function>
  Function* Bind(const char* name) {
    return library_.Bind<Function>(name);
  }

  // The body, or nothing when a read fails.
  std::optional<std::string> ReadBody(VrnHandle session) {
    std::string body;
    char buffer[4096];
    for (DWORD count = 1; count > 0;) {
      if (!read_(session, buffer, sizeof buffer, &count)) return std::nullopt;
      body.append(buffer, count);
    }
    return body;
  }

  std::optional<std::string> Query(VrnHandle session, DWORD code) {
    char buffer[260];
    DWORD size = sizeof buffer;
    if (!query_info_(session, code, buffer, &size)) return std::nullopt;
    EXPECT_EQ(size, strlen(buffer));
    return buffer;
  }

  const test::Library library_{L"Sondrel.Dll"};
  decltype(&VrnNetOpen) open_ = Bind<decltype(VrnNetOpen)>("VrnNetOpen");
  decltype(&VrnNetOpenUrl) open_url_ = Bind<decltype(VrnNetOpenUrl)>("VrnNetOpenUrl");
  decltype(&VrnHttpQueryInfo) query_info_ = Bind<decltype(VrnHttpQueryInfo)>("VrnHttpQueryInfo");
  decltype(&VrnNetReadFile) read_ = Bind<decltype(VrnNetReadFile)>("VrnNetReadFile");
  decltype(&VrnNetCloseHandle) close_ = Bind<decltype(VrnNetCloseHandle)>("VrnNetCloseHandle");
  decltype(&VrnUnZip) unzip_ = Bind<decltype(VrnUnZip)>("VrnUnZip");

  test::HttpServer server_;
  const base::Event abort_;
};

TEST_F(SondrelTest, ExportsAllItsNamesAndRefusesWhatItDoesNotServe) {
  for (const char* name : {"VrnSktSocket",
                           "VrnSktAttach",
                           "VrnSktConnect",
                           "VrnSktConnectEx",
                           "VrnSktSend",
                           "VrnSktRecv",
                           "VrnSktClose",
                           "VrnSktSetProxy",
                           "VrnSktGetOpt",
                           "VrnSktSetOpt",
                           "VrnGetHostByName",
                           "VrnGetHostByNameEx",
                           "VrnNetOpen",
                           "VrnNetOpenUrl",
                           "VrnNetConnect",
                           "VrnNetReadFile",
                           "VrnNetWriteFile",
                           "VrnNetQueryOption",
                           "VrnNetSetOption",
                           "VrnNetCloseHandle",
                           "VrnHttpOpenRequest",
                           "VrnHttpAddRequestHeaders",
                           "VrnHttpSendRequest",
                           "VrnHttpEndRequest",
                           "VrnHttpQueryInfo",
                           "VrnZip",
                           "VrnUnZip"}) {
    EXPECT_TRUE(GetProcAddress(library_.get(), name)) << name;
  }

  const VrnHandle session = open_(nullptr, 0, 0, 0, 0);
  ASSERT_NE(session, 0u);
  DWORD address = 0;
  const std::vector<std::pair<const char*, bool>> refusals = {
      {"VrnSktSocket", Bind<decltype(VrnSktSocket)>("VrnSktSocket")(2, 1, 6) != kVrnInvalidSocket},
      {"VrnSktRecv", Bind<decltype(VrnSktRecv)>("VrnSktRecv")(1, &address, 4) != -1},
      {"VrnGetHostByName",
       Bind<decltype(VrnGetHostByName)>("VrnGetHostByName")("localhost", &address) != FALSE},
      {"VrnNetSetOption",
       Bind<decltype(VrnNetSetOption)>("VrnNetSetOption")(session, 2, &address, 4) != FALSE},
      {"VrnZip", Bind<decltype(VrnZip)>("VrnZip")(L"a", L"b") != FALSE},
  };
  for (const auto& [name, succeeded] : refusals) {
    EXPECT_FALSE(succeeded) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED)) << name;
  }
  EXPECT_TRUE(close_(session));
  EXPECT_FALSE(close_(session));
  DWORD count = 0;
  char byte;
  EXPECT_FALSE(read_(session, &byte, 1, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SondrelTest, GetsAChunkedGzipBodyDechunkedButNotInflated) {
  const std::string text = test::RandomBytes(150'000) + std::string(150'000, 'x');
  server_.Route("/list", {.body = text, .framing = Framing::kChunked, .gzip = true});
  const VrnHandle session = open_(abort_.get(), 0, 0, 0, 0);
  ASSERT_NE(session, 0u);

  // One caller counts the length in bytes and the other in characters: the terminator decides.
  ASSERT_TRUE(open_url_(session, server_.Url(L"/list").c_str(),
                        L"Accept-Encoding: gzip, deflate\r\nX-Second: 2\r\n", 200,
                        kVrnOpenUrlFlags));
  EXPECT_EQ(Query(session, kVrnQueryStatusCode), "200");
  EXPECT_EQ(Query(session, kVrnQueryContentEncoding), "gzip");
  EXPECT_EQ(Query(session, kVrnQueryTransferEncoding), "chunked");
  EXPECT_EQ(Query(session, kVrnQueryContentLength), std::nullopt);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));

  char small[3];
  DWORD size = sizeof small;
  EXPECT_FALSE(query_info_(session, kVrnQueryContentEncoding, small, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 5u);

  const std::optional<std::string> body = ReadBody(session);
  ASSERT_TRUE(body);
  const auto inflated = base::Inflate(base::AsBytes(*body), 1 << 20);
  ASSERT_TRUE(inflated);
  EXPECT_TRUE(base::AsText(*inflated) == text);
  DWORD count = 7;
  char byte;
  EXPECT_TRUE(read_(session, &byte, 1, &count));
  EXPECT_EQ(count, 0u);

  const test::HttpRequest request = server_.requests().at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.Header("accept-encoding"), "gzip, deflate");
  EXPECT_EQ(request.Header("x-second"), "2");
  EXPECT_TRUE(close_(session));
}

TEST_F(SondrelTest, AnswersEveryStatusAndFollowsNoRedirect) {
  server_.Route("/moved", {.status = 302, .body = "away", .headers = {"Location: /elsewhere"}});
  server_.Route("/short", {.body = std::string(10'000, 's'), .truncate_after = 3000});
  const VrnHandle session = open_(nullptr, 0, 0, 0, 0);
  for (const auto& [path, status] : {std::pair(L"/moved", "302"), std::pair(L"/nothing", "404")}) {
    ASSERT_TRUE(open_url_(session, server_.Url(path).c_str(), nullptr, 0, kVrnOpenUrlFlags));
    EXPECT_EQ(Query(session, kVrnQueryStatusCode), status);
  }
  EXPECT_EQ(server_.requests().size(), 2u);

  ASSERT_TRUE(open_url_(session, server_.Url(L"/short").c_str(), nullptr, 0, kVrnOpenUrlFlags));
  EXPECT_EQ(Query(session, kVrnQueryContentLength), "10000");
  EXPECT_EQ(ReadBody(session), std::nullopt);
  DWORD count = 0;
  char byte;
  EXPECT_FALSE(read_(session, &byte, 1, &count)) << "a cut body never turns complete";

  const std::wstring closed = base::Format(L"http://127.0.0.1:%d/", test::ClosedPort());
  EXPECT_FALSE(open_url_(session, closed.c_str(), nullptr, 0, kVrnOpenUrlFlags));
  EXPECT_FALSE(open_url_(session, L"file:///C:/windows/win.ini", nullptr, 0, kVrnOpenUrlFlags));
  EXPECT_FALSE(query_info_(session, kVrnQueryStatusCode, &byte, &count));
  close_(session);
}

TEST_F(SondrelTest, TheAbortEventEndsABlockedCallAndTheSessionServesOn) {
  server_.Route("/stall", {.body = std::string(100'000, 'a'), .stall_after = 1000});
  server_.Route("/silent", {.body = "late", .delay = 1h});
  server_.Route("/fine", {.body = "fine"});
  const VrnHandle session = open_(abort_.get(), 0, 0, 0, 0);

  ASSERT_TRUE(open_url_(session, server_.Url(L"/stall").c_str(), nullptr, 0, kVrnOpenUrlFlags));
  std::jthread aborter([&] {
    Sleep(300);
    abort_.Set();
  });
  EXPECT_EQ(ReadBody(session), std::nullopt);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  aborter.join();
  EXPECT_FALSE(open_url_(session, server_.Url(L"/fine").c_str(), nullptr, 0, kVrnOpenUrlFlags));

  abort_.Reset();
  std::jthread second_aborter([&] {
    Sleep(300);
    abort_.Set();
  });
  EXPECT_FALSE(open_url_(session, server_.Url(L"/silent").c_str(), nullptr, 0, kVrnOpenUrlFlags));
  second_aborter.join();

  abort_.Reset();
  ASSERT_TRUE(open_url_(session, server_.Url(L"/fine").c_str(), nullptr, 0, kVrnOpenUrlFlags));
  EXPECT_EQ(ReadBody(session), "fine");
  close_(session);
}

TEST_F(SondrelTest, ClosingFromAnotherThreadEndsACallInProgress) {
  server_.Route("/silent", {.body = "late", .delay = 1h});
  const VrnHandle session = open_(nullptr, 0, 0, 0, 0);
  std::atomic<bool> ended = false;
  std::jthread caller([&] {
    EXPECT_FALSE(open_url_(session, server_.Url(L"/silent").c_str(), nullptr, 0, 0));
    ended = true;
  });
  ASSERT_TRUE(test::WaitUntil([&] { return !server_.requests().empty(); }));
  EXPECT_TRUE(close_(session));
  EXPECT_TRUE(test::WaitUntil([&] { return ended.load(); }));
}

TEST_F(SondrelTest, PostsAFormToAHostWithItsPort) {
  server_.Route("/upload/form", {.body = "thanks"});
  const auto connect = Bind<decltype(VrnNetConnect)>("VrnNetConnect");
  const auto open_request = Bind<decltype(VrnHttpOpenRequest)>("VrnHttpOpenRequest");
  const auto add_headers = Bind<decltype(VrnHttpAddRequestHeaders)>("VrnHttpAddRequestHeaders");
  const auto send = Bind<decltype(VrnHttpSendRequest)>("VrnHttpSendRequest");
  const VrnHandle session = open_(abort_.get(), 0, 0, 0, 0);

  EXPECT_FALSE(open_request(session, L"POST", L"/upload/form", nullptr, nullptr, nullptr, 0));
  ASSERT_TRUE(connect(session, server_.host().c_str(), 80, nullptr, nullptr, kVrnServiceHttp, 0));
  ASSERT_TRUE(open_request(session, L"POST", L"/upload/form", nullptr, nullptr, nullptr,
                           kVrnRequestNoCacheWrite));
  const wchar_t form_header[] = L"Content-type: application/x-www-form-urlencoded\r\n";
  ASSERT_TRUE(add_headers(session, form_header, wcslen(form_header), kVrnAddHeaders));
  const std::wstring body = L"a=1&b=中";
  ASSERT_TRUE(send(session, body.data(), body.size() * sizeof(wchar_t)));
  EXPECT_EQ(Query(session, kVrnQueryStatusCode), "200");
  EXPECT_EQ(ReadBody(session), "thanks");

  const test::HttpRequest request = server_.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/upload/form");
  EXPECT_EQ(request.Header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.body, std::string(reinterpret_cast<const char*>(body.data()), body.size() * 2));
  EXPECT_FALSE(send(session, "", 0)) << "a request is sent once";
  close_(session);
}

TEST_F(SondrelTest, UnzipsAGzipFileOrLeavesTheTargetAlone) {
  const test::TemporaryFolder folder;
  const std::string text = "中文 " + test::RandomBytes(50'000);
  test::WriteWholeFile(folder / L"good.gz", test::Gzip(text));
  test::WriteWholeFile(folder / L"bad.gz", test::Gzip(text).substr(0, 1000));
  test::WriteWholeFile(folder / L"target", "old");

  ASSERT_TRUE(unzip_((folder / L"good.gz").c_str(), (folder / L"new").c_str()));
  EXPECT_TRUE(test::ReadWholeFile(folder / L"new") == text);
  EXPECT_FALSE(unzip_((folder / L"bad.gz").c_str(), (folder / L"target").c_str()));
  EXPECT_FALSE(unzip_((folder / L"missing.gz").c_str(), (folder / L"target").c_str()));
  EXPECT_EQ(test::ReadWholeFile(folder / L"target"), "old");
  EXPECT_EQ(base::ListFolder(folder.path()).size(), 4u);
}

}  // namespace
}  // namespace ovix
