/*
 * Drives the control through COM against a local HTTP server, and tests the download cache behind
 * it directly. Most of the control's tests follow one path: PlayUrl asks for an item, Progress
 * watches its download, and Fetch plays the local address as a player would. The server's request
 * log shows whether bytes came from the origin or from the cache. The control's tests share one
 * cache folder under the data root, while the cache test that downloads works in a temporary one.
 */
#include "common/interfaces/kivctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/base/data_folder.h"
#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/text.h"
#include "common/com/create.h"
#include "common/com/variant.h"
#include "platform/kivctrl/download_cache.h"
#include "platform/kivctrl/play_url.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace ovix::kivctrl {
namespace {

// A BSTR for one call.
class Text {
 public:
  // A temporary Text frees its string at the end of the full expression, so it lasts just for the
  // call that it is passed to.
  explicit Text(const wchar_t* text) : text_(SysAllocString(text)) {}
  explicit Text(const std::wstring& text) : Text(text.c_str()) {}
  ~Text() { SysFreeString(text_); }
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

com::Ptr<IKivCtrl> CreateControl() {
  CLSID clsid;
  // An unregistered ProgID gives null, which the fixture's tests catch with ASSERT_TRUE before
  // they use control_.
  if (FAILED(CLSIDFromProgID(L"KivCtrl.KivCtrl", &clsid))) return nullptr;
  return com::CreateInstance<IKivCtrl>(clsid);
}

struct Answer {
  HRESULT result = E_FAIL;
  std::wstring play_url;
  // Tells a null address from an empty one, as both leave play_url empty.
  bool given = false;
  std::wstring error;
};

Answer PlayUrl(IKivCtrl* control, const std::wstring& url) {
  Answer answer;
  BSTR play_url = nullptr;
  answer.result = control->GetPlayURL(Text(url), &play_url);
  answer.given = play_url != nullptr;
  if (play_url) answer.play_url = play_url;
  SysFreeString(play_url);
  com::Variant error;
  // Read right after the call, because the next GetPlayURL replaces the error text.
  if (SUCCEEDED(control->GetProperty(Text(L"sErrorInfo"), error.put())))
    answer.error = com::TextOf(error.get()).value_or(L"");
  return answer;
}

// Gives ten-thousandths of the item, so 10000 is a finished download; -1 stands for a failed read
// or a value that is no integer.
int Progress(IKivCtrl* control) {
  com::Variant value;
  if (FAILED(control->GetProperty(Text(L"iProgress"), value.put()))) return -1;
  return static_cast<int>(com::IntegerOf(value.get()).value_or(-1));
}

void PutText(IKivCtrl* control, const wchar_t* name, const std::wstring& text) {
  // ASSERT_EQ leaves only this helper, so the calling test goes on after a failed put.
  ASSERT_EQ(control->PutProperty(Text(name), com::Variant::Text(text).get()), S_OK);
}

// The body that a local play address serves, from `range` when one is given.
std::string Fetch(const std::wstring& play_url, const std::string& range = "") {
  const std::string url = base::ToNarrow(play_url);
  constexpr std::string_view kHost = "http://127.0.0.1:";
  if (!url.starts_with(kHost)) return {};
  const size_t slash = url.find('/', kHost.size());
  // The cut may run past the port, since stoi stops at the first character that is no digit:
  // "8080/x.avi" gives 8080.
  const auto port = static_cast<uint16_t>(std::stoi(url.substr(kHost.size(), slash)));
  const auto connection = test::TcpConnection::Connect(port);
  const std::string request = "GET " + url.substr(slash) + " HTTP/1.1\r\n" +
                              (range.empty() ? "" : "Range: bytes=" + range + "\r\n") + "\r\n";
  if (!connection || !connection->Send(request)) return {};
  const std::string answer = connection->ReceiveUntilClosed();
  // The status and headers are dropped, so an error answer shows only as a body that differs from
  // the expected one.
  const size_t body = answer.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

std::wstring CacheFolder() {
  return base::DataRootFolder() + L"kiv\\";
}

class KivCtrlTest : public testing::Test {
 protected:
  // Declared before control_, so the server is destroyed after the control that downloads from it.
  test::HttpServer server_;
  com::Ptr<IKivCtrl> control_ = CreateControl();
  const std::string content_ = test::RandomBytes(1'000'000);
};

TEST_F(KivCtrlTest, ServesAnItemWhileItDownloadsAndKeepsItInTheCache) {
  ASSERT_TRUE(control_);
  EXPECT_TRUE(control_.As<IKivCtrl_Quillon5>());
  // At this rate the 1,000,000 bytes take about 2.5 seconds, which leaves time to see the progress
  // below 10000.
  server_.Route("/film.avi", {.body = content_, .bytes_per_second = 400'000});
  PutText(control_.get(), L"sUrlType", L"vod");
  const Answer answer = PlayUrl(control_.get(), L" " + server_.Url(L"/film.avi") + L"\r\n");
  ASSERT_EQ(answer.result, S_OK) << base::ToNarrow(answer.error);
  EXPECT_TRUE(answer.play_url.starts_with(L"http://127.0.0.1:"));
  EXPECT_TRUE(answer.play_url.ends_with(L".avi"));
  EXPECT_EQ(answer.error, L"");

  // The progress is true while the file grows, and the play server sends all of it meanwhile.
  const int early = Progress(control_.get());
  EXPECT_GE(early, 0);
  EXPECT_LT(early, 10000);
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both long random strings on a
  // mismatch.
  EXPECT_TRUE(Fetch(answer.play_url) == content_);
  EXPECT_TRUE(test::WaitUntil([&] { return Progress(control_.get()) == 10000; }));

  const auto files = base::ListFolder(CacheFolder());
  // One file means that the finished download left no side files; it also needs a cache folder
  // that was empty before.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].size, content_.size());

  // Asked again, the item is served from the cache without a word to the server.
  const size_t requests = server_.requests().size();
  const auto again = CreateControl();
  const Answer cached = PlayUrl(again.get(), server_.Url(L"/film.avi"));
  ASSERT_EQ(cached.result, S_OK);
  EXPECT_EQ(Progress(again.get()), 10000);
  EXPECT_TRUE(Fetch(cached.play_url) == content_);
  // An unchanged count proves that neither the second control nor its player made the cache go
  // back to the origin.
  EXPECT_EQ(server_.requests().size(), requests);
}

TEST_F(KivCtrlTest, ReadsARangeFarAheadOfTheDownloadFromItsOrigin) {
  ASSERT_TRUE(control_);
  // The download alone would need 18 seconds to reach byte 900,000, which is progress 9000. The
  // right bytes at a lower progress must therefore come from a request of their own.
  server_.Route("/film.avi", {.body = content_, .ranges = true, .bytes_per_second = 50'000});
  const Answer answer = PlayUrl(control_.get(), server_.Url(L"/film.avi"));
  ASSERT_EQ(answer.result, S_OK);
  // A player that reads the index at the end first has it long before the download gets there.
  EXPECT_TRUE(Fetch(answer.play_url, "900000-999999") == content_.substr(900'000));
  EXPECT_LT(Progress(control_.get()), 9000);
  const auto requests = server_.requests();
  // Both ends of a range count, so this asks for the last 100,000 bytes, and the origin must see
  // it unchanged.
  EXPECT_EQ(requests.back().Header("range"), "bytes=900000-999999");
}

TEST_F(KivCtrlTest, ExplainsWhyAnItemCannotBeHad) {
  ASSERT_TRUE(control_);
  server_.Route("/gone.avi", {.status = 404});
  server_.Route("/here.avi", {.body = "RIFF and more"});
  struct Case {
    std::wstring url;
    std::wstring error;
  };
  const Case cases[] = {
      {base::Format(L"http://127.0.0.1:%d/film.avi", int(test::ClosedPort())), L"无法连接到服务器"},
      {server_.Url(L"/gone.avi"), L"服务器上没有该文件"},
      {L"kiv://catalogue/12345", kNoPlayUrl},
      {L"http://", kNoPlayUrl},
      {L"", kNoPlayUrl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::ToNarrow(c.url));
    const Answer answer = PlayUrl(control_.get(), c.url);
    // S_FALSE passes SUCCEEDED, so a caller has to look at the exact result or at the null
    // address.
    EXPECT_EQ(answer.result, S_FALSE);
    EXPECT_FALSE(answer.given);
    EXPECT_EQ(answer.error, c.error);
  }
  // A success forgets the last failure.
  const Answer answer = PlayUrl(control_.get(), server_.Url(L"/here.avi"));
  EXPECT_EQ(answer.result, S_OK);
  EXPECT_EQ(answer.error, L"");
}

TEST_F(KivCtrlTest, PassesALiveItemThroughAndDownloadsTheNextVideo) {
  ASSERT_TRUE(control_);
  server_.Route("/film.avi", {.body = content_});
  // With this type both addresses come back as they were put, even the http one that could be
  // downloaded, and the server hears nothing.
  ASSERT_EQ(control_->PutProperty(Text(L"iUrlType"), com::Variant::Integer(VT_INT, 6).get()), S_OK);
  for (const std::wstring& live :
       {std::wstring(L"mms://127.0.0.1/tv"), server_.Url(L"/film.avi")}) {
    const Answer answer = PlayUrl(control_.get(), live);
    EXPECT_EQ(answer.result, S_OK);
    EXPECT_EQ(answer.play_url, live);
    EXPECT_EQ(Progress(control_.get()), 0);
  }
  EXPECT_TRUE(server_.requests().empty());

  // The later sUrlType takes over from iUrlType, so the same http address now yields a local one.
  PutText(control_.get(), L"sUrlType", L"vod");
  const Answer video = PlayUrl(control_.get(), server_.Url(L"/film.avi"));
  EXPECT_TRUE(video.play_url.starts_with(L"http://127.0.0.1:"));
  EXPECT_NE(video.play_url, server_.Url(L"/film.avi"));
}

TEST_F(KivCtrlTest, DownloadsAheadWhatThePlayerNames) {
  ASSERT_TRUE(control_);
  server_.Route("/next.avi", {.body = content_});
  server_.Route("/mtv.mpg", {.body = "MTV"});
  PutText(control_.get(), L"sUrlType", L"vod");
  // The put alone starts the download; no GetPlayURL call is needed.
  PutText(control_.get(), L"sPreDownURL", server_.Url(L"/next.avi"));
  const auto arrived = [&](const char* path) {
    return test::WaitUntil([&] {
      const auto requests = server_.requests();
      return std::ranges::any_of(requests, [&](const auto& r) { return r.path() == path; });
    });
  };
  // A request in the log proves only that the download began, hence the separate wait for the
  // finished file below.
  EXPECT_TRUE(arrived("/next.avi"));
  EXPECT_EQ(Progress(control_.get()), 0) << "nothing plays yet";

  // The item downloaded ahead plays from the cache when its turn comes.
  EXPECT_TRUE(test::WaitUntil([&] {
    return base::FileExists(CacheFolder() + CacheNameOf(base::ToNarrow(server_.Url(L"/next.avi"))));
  }));
  const size_t requests = server_.requests().size();
  const Answer answer = PlayUrl(control_.get(), server_.Url(L"/next.avi"));
  ASSERT_EQ(answer.result, S_OK);
  EXPECT_EQ(Progress(control_.get()), 10000);
  EXPECT_TRUE(Fetch(answer.play_url) == content_);
  EXPECT_EQ(server_.requests().size(), requests);

  EXPECT_EQ(control_->DownURL2(Text(server_.Url(L"/mtv.mpg")), Text(L""), Text(L""), Text(L"")),
            S_OK);
  EXPECT_TRUE(arrived("/mtv.mpg"));
  // DownURL2 reports a bad address as an error, where GetPlayURL answers S_FALSE.
  EXPECT_EQ(control_->DownURL2(Text(L"not an address"), Text(L""), Text(L""), Text(L"")),
            E_INVALIDARG);
}

TEST_F(KivCtrlTest, KeepsWhatThePlayerPuts) {
  ASSERT_TRUE(control_);
  // The value must come back with the type it was put with, whatever its name suggests.
  ASSERT_EQ(control_->PutProperty(Text(L"dPlayPos"), com::Variant::Integer(VT_INT, 42).get()),
            S_OK);
  com::Variant value;
  ASSERT_EQ(control_->GetProperty(Text(L"dPlayPos"), value.put()), S_OK);
  EXPECT_EQ(value.type(), VT_INT);
  EXPECT_EQ(com::IntegerOf(value.get()), 42);
  ASSERT_EQ(control_->GetProperty(Text(L"iProgress"), value.put()), S_OK);
  EXPECT_EQ(com::IntegerOf(value.get()), 0);
  EXPECT_EQ(control_->GetProperty(Text(L"sNothing"), value.put()), DISP_E_UNKNOWNNAME);
}

FILETIME At(int64_t ticks) {
  // The low half comes first in FILETIME, and the cast keeps just the lower 32 bits: At(1) is {1,
  // 0}.
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

TEST(DownloadCacheTest, EvictsTheOldestIdleItemsBeyondTheBound) {
  // Three items of 40 bytes each, one only partly there, oldest first: a, b, c.
  const std::vector<CacheFile> files = {
      {L"a.avi", 40, At(1)},
      {L"b.avi.wxq", 30, At(2)},
      {L"b.avi.wxq.cfg", 10, At(3)},
      {L"c.avi", 40, At(4)},
  };
  struct Case {
    uint64_t limit;
    std::set<std::wstring> busy;
    std::vector<std::wstring> evicted;
  };
  // All three items take 120 bytes. With a limit of 50, dropping a leaves 80 and dropping b leaves
  // 40, so c stays. With a busy, b and c go instead. With a limit of 0 the busy c stays although
  // it exceeds the limit. The two files of b count and go as one item, under its plain name.
  const Case cases[] = {
      {120, {}, {}},
      {100, {}, {L"a.avi"}},
      {50, {}, {L"a.avi", L"b.avi"}},
      {50, {L"a.avi"}, {L"b.avi", L"c.avi"}},
      {0, {L"c.avi"}, {L"a.avi", L"b.avi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(ItemsToEvict(files, c.limit, c.busy), c.evicted);
  }
}

TEST(DownloadCacheTest, KeepsTheFolderWithinItsBoundAsNewItemsCome) {
  test::HttpServer server;
  const std::string film = test::RandomBytes(1'000'000);
  server.Route("/*", {.body = film});
  const test::TemporaryFolder folder;
  // The bound holds one film of 1,000,000 bytes but not two. The expectations fit a check that
  // leaves out the newcomer: 1,000,000 bytes lie there when b comes, 2,000,000 when c comes, and
  // dropping a brings them back to 1,000,000.
  DownloadCache cache(folder.path(), 1'500'000);
  const auto fetch = [&](const char* path) {
    const auto id = cache.Fetch(base::ToNarrow(server.Url(base::ToWide(path))), true);
    EXPECT_TRUE(id);
    // Waiting for each download to finish keeps the ages of the files in the order of the calls.
    EXPECT_TRUE(test::WaitUntil([&] { return cache.Status(*id).progress == 10000; }));
  };
  const auto kept = [&](const char* path) {
    return base::FileExists(folder / CacheNameOf(base::ToNarrow(server.Url(base::ToWide(path)))));
  };
  fetch("/a.avi");
  fetch("/b.avi");
  EXPECT_TRUE(kept("/a.avi"));
  // The oldest item that nothing plays goes; the one played before stays, as it fits.
  fetch("/c.avi");
  EXPECT_FALSE(kept("/a.avi"));
  EXPECT_TRUE(kept("/b.avi"));
  EXPECT_TRUE(kept("/c.avi"));
}

TEST(DownloadCacheTest, NamesAnItemByItsAddressAndKeepsAPlainExtension) {
  const std::wstring name = CacheNameOf("http://host/films/a.AVI?x=1");
  EXPECT_TRUE(name.ends_with(L".avi"));
  EXPECT_NE(name, CacheNameOf("http://host/films/b.avi"));
  // A dot in the query is no extension, so this name gets none.
  EXPECT_EQ(CacheNameOf("http://host/play?id=1.avi").find(L'.'), std::wstring::npos);
  // A backslash in the name would make it a path into a subfolder.
  EXPECT_EQ(CacheNameOf("http://host/a.b\\c").find(L'\\'), std::wstring::npos);
}

}  // namespace
}  // namespace ovix::kivctrl
