#include "common/interfaces/dunmere.h"

#include <gtest/gtest.h>

#include "common/base/bytes.h"
#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/peer_id.h"
#include "common/base/text.h"
#include "platform/dunmere/proxy.h"
#include "platform/dunmere/state_record.h"
#include "platform/dunmere/temp_files.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace ovix::dunmere {
namespace {

using std::chrono::milliseconds;

// The engine as the service sees it: the library beside the program, bound by name.
class EngineTest : public testing::Test {
 protected:
  template <class Function>
  Function* Get(const char* name) {
    Function* function = nullptr;
    base::BindExport(library_.get(), name, function);
    if (!function) throw std::runtime_error(name);
    return function;
  }

  void SetUp() override {
    ASSERT_TRUE(library_);
    ASSERT_EQ(Get<fn::init>("init")(nullptr), 0);
  }
  void TearDown() override { Get<fn::uninit>("uninit")(); }

  Handle Create(const std::string& url, const std::wstring& name = L"", bool continued = false) {
    const std::string folder = base::ToNarrow(folder_.path());
    const std::string narrow_name = base::ToNarrow(name);
    Handle handle = 0;
    const auto create =
        Get<fn::create_new_task>(continued ? "create_continued_task" : "create_new_task");
    const int32_t result =
        create(url.c_str(), static_cast<int32_t>(url.size()), "", 0, "", 0, folder.c_str(),
               static_cast<int32_t>(folder.size()), narrow_name.c_str(),
               static_cast<int32_t>(narrow_name.size()), &handle);
    return result == 0 ? handle : 0;
  }

  struct Info {
    int32_t state = -1;
    uint64_t size = 0;
    uint64_t completed = 0;
    std::string name;
  };

  Info Query(Handle handle) {
    uint8_t record[kTaskRecordSize];
    if (Get<fn::query_task_info>("query_task_info")(handle, record) != 0) return {};
    Info info;
    base::ByteReader reader(record);
    info.state = reader.Read<int32_t>();
    reader.Skip(24);
    info.size = reader.Read<uint64_t>();
    reader.Skip(8);
    info.completed = reader.Read<uint64_t>();
    reader.Skip(4);
    const auto length = reader.Read<uint32_t>();
    info.name = std::string(reader.ReadText(length));
    return info;
  }

  // The state at which the task stopped running.
  int32_t WaitForEnd(Handle handle) {
    int32_t state = -1;
    EXPECT_TRUE(test::WaitUntil([&] {
      state = Query(handle).state;
      return state == kStateComplete || state == kStateFailed;
    }));
    return state;
  }

  int32_t FailureOf(Handle handle) {
    int32_t code = 0;
    Get<fn::get_failure_detail>("get_failure_detail")(handle, &code);
    return code;
  }

  void Start(Handle handle) { ASSERT_EQ(Get<fn::start_task>("start_task")(handle), 0); }
  void Delete(Handle handle) {
    Get<fn::stop_task>("stop_task")(handle);
    Get<fn::delete_task>("delete_task")(handle);
  }

  const base::UniqueModule library_{LoadLibraryW((base::ProgramFolder() + L"Dunmere.dll").c_str())};
  test::TemporaryFolder folder_;
  test::HttpServer server_;
  const std::string content_ = test::RandomBytes(1'000'000);
};

TEST_F(EngineTest, DownloadsToATemporaryFileAndRenamesItWhenWhole) {
  // Slow enough that a slow target sees the download under way: once the data is whole, its file
  // is renamed before the state file goes.
  server_.Route("/files/setup.exe", {.body = content_, .bytes_per_second = 500'000});
  const Handle handle = Create(server_.Url("/files/setup.exe?x=1"));
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(Query(handle).name, "setup.exe");
  Start(handle);
  ASSERT_TRUE(test::WaitUntil([&] {
    return base::FileExists(folder_ / L"setup.exe.wxq.cfg") &&
           base::FileExists(folder_ / L"setup.exe.wxq");
  }));

  ASSERT_EQ(WaitForEnd(handle), kStateComplete);
  EXPECT_TRUE(test::ReadWholeFile(folder_ / L"setup.exe") == content_);
  EXPECT_FALSE(base::FileExists(folder_ / L"setup.exe.wxq"));
  EXPECT_FALSE(base::FileExists(folder_ / L"setup.exe.wxq.cfg"));
  const Info info = Query(handle);
  EXPECT_EQ(info.size, content_.size());
  EXPECT_EQ(info.completed, content_.size());
  uint8_t digest[20] = {};
  EXPECT_EQ(Get<fn::query_part_cid>("query_part_cid")(handle, digest), 0);
  Delete(handle);
}

TEST_F(EngineTest, GoesOnWhereItStoppedAndStartsAgainWhenTheServerIgnoresTheRange) {
  for (const bool ranges : {true, false}) {
    SCOPED_TRACE(ranges);
    server_.Route("/big.bin", {.body = content_, .ranges = ranges, .bytes_per_second = 300'000});
    const Handle first = Create(server_.Url("/big.bin"));
    Start(first);
    ASSERT_TRUE(test::WaitUntil([&] { return Query(first).completed > 200'000; }));
    Delete(first);
    // The stopped worker saves how far it came.
    std::optional<StateRecord> saved;
    ASSERT_TRUE(test::WaitUntil([&] {
      const auto bytes = base::LoadFile(folder_ / L"big.bin.wxq.cfg");
      saved = bytes ? DecodeStateRecord(*bytes) : std::nullopt;
      return saved && saved->written > 200'000 &&
             base::FileSize(folder_ / L"big.bin.wxq") >= saved->written;
    }));

    server_.Route("/big.bin", {.body = content_, .ranges = ranges});
    const Handle second = Create(server_.Url("/big.bin"), L"", true);
    Start(second);
    ASSERT_EQ(WaitForEnd(second), kStateComplete);
    EXPECT_TRUE(test::ReadWholeFile(folder_ / L"big.bin") == content_);
    EXPECT_EQ(server_.requests().back().Header("range"),
              base::Format("bytes=%I64u-", saved->written));
    Delete(second);
    base::LoadFile(folder_ / L"big.bin");
    DeleteFileW((folder_ / L"big.bin").c_str());
  }
}

TEST_F(EngineTest, EndsInStateTwelveWithTheReason) {
  server_.Route("/cut", {.body = content_, .truncate_after = 1000});
  struct Case {
    std::string url;
    int32_t failure;
  } cases[] = {
      {server_.Url("/missing"), 1404},
      {server_.Url("/cut"), 3},
      {base::Format("http://127.0.0.1:%d/x", test::ClosedPort()), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const Handle handle = Create(c.url);
    Get<fn::set_retry_strategy>("set_retry_strategy")(handle, 2, 10, 0);
    Start(handle);
    EXPECT_EQ(WaitForEnd(handle), kStateFailed);
    EXPECT_EQ(FailureOf(handle), c.failure);
    Delete(handle);
  }
}

TEST_F(EngineTest, KeepsNamesFromAddressesInsideTheFolder) {
  server_.Route("/*", {.body = "x"});
  const Handle handle = Create(server_.Url("/..%5C..%5Cx.exe"));
  ASSERT_NE(handle, 0u);
  Start(handle);
  ASSERT_EQ(WaitForEnd(handle), kStateComplete);
  EXPECT_EQ(Query(handle).name, ".._.._x.exe");
  EXPECT_TRUE(base::FileExists(folder_ / L".._.._x.exe"));
  Delete(handle);
  EXPECT_EQ(Create(server_.Url("/a"), L"..\\b.exe"), 0u);
  EXPECT_EQ(Create("ftp://127.0.0.1/a"), 0u);
}

TEST_F(EngineTest, ServesAGrowingFileOnTheLoopbackByItsPlayId) {
  server_.Route("/film.avi", {.body = content_, .bytes_per_second = 400'000});
  const Handle handle = Create(server_.Url("/film.avi"));
  Start(handle);
  uint64_t id = 0;
  ASSERT_EQ(Get<fn::get_play_id>("get_play_id")(handle, &id), 0);
  const auto port = static_cast<uint16_t>(Get<fn::get_play_port>("get_play_port")());
  ASSERT_NE(port, 0);
  const std::string path =
      "/" + base::Base64Encode(base::AsBytes(base::Format("%I64d&0", id))) + ".avi";

  // Asked while the file is still arriving, the range is sent as the bytes come.
  const auto connection = test::TcpConnection::Connect(port);
  ASSERT_TRUE(connection);
  ASSERT_TRUE(connection->Send("GET " + path + " HTTP/1.1\r\nRange: bytes=500000-\r\n\r\n"));
  const std::string answer = connection->ReceiveUntilClosed();
  const size_t body = answer.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 206")) << answer.substr(0, body);
  EXPECT_NE(answer.find("Content-Range: bytes 500000-999999/1000000"), std::string::npos);
  EXPECT_TRUE(answer.substr(body + 4) == content_.substr(500'000));

  const auto unknown = test::TcpConnection::Connect(port);
  ASSERT_TRUE(
      unknown->Send("GET /" + base::Base64Encode(base::AsBytes("999&0")) + " HTTP/1.1\r\n\r\n"));
  EXPECT_TRUE(unknown->ReceiveUntilClosed().starts_with("HTTP/1.1 404"));
  Delete(handle);
}

TEST_F(EngineTest, AStoppedTaskLeavesANewTaskOfTheSameTargetAlone) {
  server_.Route("/same.exe", {.body = content_, .bytes_per_second = 200'000});
  const Handle old_task = Create(server_.Url("/same.exe"));
  Start(old_task);
  ASSERT_TRUE(test::WaitUntil([&] { return Query(old_task).completed > 100'000; }));
  // As the codec download does: the files go first, the old task is stopped a moment later, and
  // the same target starts again at once.
  DeleteFileW((folder_ / L"same.exe.wxq").c_str());
  DeleteFileW((folder_ / L"same.exe.wxq.cfg").c_str());
  const std::string fresh = test::RandomBytes(300'000, 7);
  server_.Route("/same.exe", {.body = fresh});
  const Handle new_task = Create(server_.Url("/same.exe"));
  Start(new_task);
  test::PumpFor(milliseconds(500));
  Delete(old_task);
  ASSERT_EQ(WaitForEnd(new_task), kStateComplete);
  test::PumpFor(milliseconds(500));
  EXPECT_TRUE(test::ReadWholeFile(folder_ / L"same.exe") == fresh);
  EXPECT_FALSE(base::FileExists(folder_ / L"same.exe.wxq.cfg"));
  Delete(new_task);
}

TEST_F(EngineTest, SendsTheRefererAndTheCookie) {
  server_.Route("/page.bin", {.body = "x"});
  const std::string url = server_.Url("/page.bin");
  const std::string folder = base::ToNarrow(folder_.path());
  Handle handle = 0;
  ASSERT_EQ(Get<fn::create_new_task>("create_new_task")(
                url.c_str(), static_cast<int32_t>(url.size()), "http://127.0.0.1/from", 21, "", 0,
                folder.c_str(), static_cast<int32_t>(folder.size()), "", 0, &handle),
            0);
  ASSERT_EQ(Get<fn::set_cookie>("set_cookie")(handle, "id=7", 4), 0);
  Start(handle);
  ASSERT_EQ(WaitForEnd(handle), kStateComplete);
  const test::HttpRequest request = server_.requests().back();
  EXPECT_EQ(request.Header("referer"), "http://127.0.0.1/from");
  EXPECT_EQ(request.Header("cookie"), "id=7");
  Delete(handle);
}

TEST_F(EngineTest, HandsOutTheMachinesPeerIdWhereItFits) {
  const auto get_peer_id = Get<fn::get_peer_id>("get_peer_id");
  char buffer[50] = {};
  int32_t length = sizeof buffer;
  ASSERT_EQ(get_peer_id(buffer, &length), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), base::MachinePeerId());
  EXPECT_EQ(buffer[length], 0);
  // No room for the terminator.
  length = static_cast<int32_t>(base::kPeerIdLength);
  EXPECT_NE(get_peer_id(buffer, &length), 0);
}

TEST(SystemProxyTest, ReadsEachFormOfTheSetting) {
  const ProxySettings plain{.kind = ProxyKind::kHttp, .host = "proxy.lan", .port = 8080};
  const ProxySettings socks{.kind = ProxyKind::kSocks5, .host = "10.0.0.1", .port = 1080};
  struct Case {
    const wchar_t* setting;
    ProxySettings http;
    ProxySettings secure;
    ProxySettings socks;
  };
  const Case cases[] = {
      {L"proxy.lan:8080", plain, plain, {}},
      {L"https=proxy.lan:8080;socks=10.0.0.1:1080", {}, plain, socks},
      {L"http=proxy.lan:8080;ftp=other:21", plain, {}, {}},
      // No port, a port out of range, nothing at all.
      {L"proxy.lan", {}, {}, {}},
      {L"http=proxy.lan:70000", {}, {}, {}},
      {L"", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::ToUtf8(c.setting));
    const SystemProxies proxies = ParseProxyServer(c.setting);
    EXPECT_EQ(proxies.http, c.http);
    EXPECT_EQ(proxies.secure, c.secure);
    EXPECT_EQ(proxies.socks, c.socks);
  }
}

TEST(ProxyCheckTest, RefusesSettingsItCannotUse) {
  const ProxySettings unknown_kind{.kind = ProxyKind::kNone, .host = "127.0.0.1", .port = 80};
  const ProxySettings no_port{.kind = ProxyKind::kHttp, .host = "127.0.0.1", .port = 0};
  for (const ProxySettings& settings : {unknown_kind, no_port})
    EXPECT_EQ(VerifyProxy(settings, nullptr, std::chrono::seconds(5)), kProxyBadSettings);
  // A record keeps what it was given, cut to its fields.
  uint8_t record[kProxyRecordSize] = {};
  const ProxySettings full{.kind = ProxyKind::kSocks5,
                           .host = std::string(300, 'h'),
                           .port = 1080,
                           .user = "me",
                           .password = "pw"};
  WriteProxyRecord(full, record);
  const ProxySettings read = ReadProxyRecord(record);
  EXPECT_EQ(read.host, std::string(255, 'h'));
  EXPECT_EQ(read.port, 1080u);
  EXPECT_EQ(read.user, "me");
  EXPECT_EQ(read.password, "pw");
}

TEST(TempFilesTest, KnowsTheFinalNameOfItsOwnFilesOnly) {
  EXPECT_EQ(FinalFileName(L"C:\\d\\a.zip.wxq.cfg"), L"C:\\d\\a.zip");
  EXPECT_EQ(FinalFileName(L"C:\\d\\a.zip.WXQ"), L"C:\\d\\a.zip");
  for (const wchar_t* other : {L"C:\\d\\a.zip", L"C:\\d\\.wxq", L".wxq.cfg", L"a.bt.wxq.met"})
    EXPECT_FALSE(FinalFileName(other)) << base::ToUtf8(other);
}

}  // namespace
}  // namespace ovix::dunmere
