#include <gtest/gtest.h>

#include <optional>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/com/connection_point.h"
#include "common/com/create.h"
#include "common/com/object.h"
#include "common/com/variant.h"
#include "common/interfaces/seekra.h"
#include "seekra/content_cache.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace ovix::seekra {
namespace {

using Framing = test::HttpResponse::Framing;
using namespace std::literals;

struct Event {
  std::wstring key;
  vrnContentType type;
  com::Ptr<IUnknown> content;
  DWORD thread;
};

class Sink : public com::Object<_IVrnSeekraEvents> {
 public:
  STDMETHODIMP OnGetContent(BSTR cid, vrnContentType type, IUnknown* content) override {
    events.push_back({com::Bstr(com::BstrView(cid)).str(), type, content, GetCurrentThreadId()});
    return S_OK;
  }
  std::vector<Event> events;
};

std::wstring SongOf(IUnknown* content) {
  com::Bstr song;
  if (const auto music = com::Query<IVrnMusic>(content)) music->GetSong(song.put());
  if (const auto lyric = com::Query<IVrnLyric>(content)) lyric->GetTimeLyric(song.put());
  return song.str();
}

test::HttpResponse MusicAnswer(std::string_view song) {
  return {.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><INFO type=\"music\"><song>" +
                  std::string(song) + "</song><singer>S</singer></INFO>"};
}

class VrnSeekraTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const auto& entry : base::ListFolder(ContentCache::DefaultFolder(), L"CIDCache*.xml")) {
      DeleteFileW((ContentCache::DefaultFolder() + entry.name).c_str());
    }
    test::SetService(base::Service::kContentInfo, server_->host());
    seekra_ = com::CreateObjectFromDll<IVrnSeekra>(library_, CLSID_VrnSeekra);
    ASSERT_TRUE(seekra_);
    ASSERT_EQ(seekra_->Init(), S_OK);
    ASSERT_EQ(connection_.Advise(seekra_.get(), IID__IVrnSeekraEvents, sink_->identity()), S_OK);
  }

  HRESULT Query(const wchar_t* cid) { return seekra_->ExecuteQuery(com::Bstr(cid).get()); }

  size_t RequestsFor(std::string_view query) const {
    size_t count = 0;
    for (const auto& request : server_->requests()) count += request.target.find(query) != npos;
    return count;
  }

  static constexpr size_t npos = std::string::npos;
  const std::wstring library_ = base::ProgramFolder() + L"Seekra.dll";
  std::optional<test::HttpServer> server_{std::in_place};
  const com::Ptr<Sink> sink_ = com::Make<Sink>();
  com::Ptr<IVrnSeekra> seekra_;
  com::Connection connection_;
};

TEST_F(VrnSeekraTest, AGzippedChunkedAnswerArrivesOnceAndIsCachedForOtherProcesses) {
  test::HttpResponse answer = MusicAnswer("中文歌");
  answer.gzip = true;
  answer.framing = Framing::kChunked;
  answer.delay = 300ms;
  server_->Route("/vrn6_cid_resinfo", answer);

  EXPECT_EQ(Query(L"00AB"), S_OK);
  EXPECT_EQ(Query(L"00AB"), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return !sink_->events.empty(); }));
  test::PumpFor(300ms);
  ASSERT_EQ(sink_->events.size(), 1u);
  EXPECT_EQ(sink_->events[0].key, L"00AB");
  EXPECT_EQ(sink_->events[0].type, vrnCT_Music);
  EXPECT_EQ(sink_->events[0].thread, GetCurrentThreadId());
  EXPECT_EQ(SongOf(sink_->events[0].content.get()), L"中文歌");
  EXPECT_EQ(RequestsFor("cid=00AB"), 1u);
  EXPECT_EQ(server_->requests()[0].Header("accept-encoding"), "gzip, deflate");
  EXPECT_TRUE(base::ListFolder(base::TemporaryFolder(), L"CID*").empty());

  // Cached now: nothing more is asked, here or in another process, with the server gone.
  EXPECT_EQ(Query(L"00ab"), S_OK);
  server_.reset();
  LONG exist = 0;
  ASSERT_EQ(seekra_->IsLocalContentExist(com::Bstr(L"00AB").get(), &exist), S_OK);
  EXPECT_EQ(exist, 1);
  test::Process other(test::FixturePath(L"seekra_cache_writer.exe"),
                      L"ask \"" + library_ + L"\" 00ab 中文歌");
  EXPECT_EQ(other.WaitForExit(), 0u);
  EXPECT_EQ(sink_->events.size(), 1u);
}

TEST_F(VrnSeekraTest, OnlyAReadableAnswerFiresAndAFailedOneMayBeAskedAgain) {
  server_->Route("/vrn6_cid_resinfo", [](const test::HttpRequest& request) {
    if (request.Query("cid") == "UPPER") {
      // Only "gzip" in lower case means a gzipped body.
      test::HttpResponse plain = MusicAnswer("plain");
      plain.headers = {"Content-Encoding: GZIP"};
      return plain;
    }
    if (request.Query("cid") == "BROKEN") return test::HttpResponse{.body = "<INFO type=\"mu"};
    if (request.Query("cid") == "DEFAULT") return test::HttpResponse{.body = "<default/>"};
    if (request.Query("cid") == "BARE") {
      return test::HttpResponse{.body = "<INFO/>", .framing = Framing::kUntilClose};
    }
    return test::HttpResponse{.status = 404, .body = "no"};
  });
  for (const wchar_t* cid : {L"MISSING", L"BROKEN", L"DEFAULT", L"BARE", L"UPPER"}) {
    ASSERT_EQ(Query(cid), S_OK);
  }
  EXPECT_EQ(Query(L""), S_FALSE);
  EXPECT_EQ(seekra_->ExecuteQuery(nullptr), S_FALSE);
  ASSERT_TRUE(test::WaitUntil([&] { return server_->requests().size() == 5; }));
  test::PumpFor(500ms);
  ASSERT_EQ(sink_->events.size(), 1u);
  EXPECT_EQ(sink_->events[0].key, L"UPPER");
  EXPECT_EQ(SongOf(sink_->events[0].content.get()), L"plain");

  // Not pending any more: each is asked again.
  ASSERT_EQ(Query(L"MISSING"), S_OK);
  ASSERT_EQ(Query(L"BROKEN"), S_OK);
  EXPECT_TRUE(test::WaitUntil([&] { return server_->requests().size() == 7; }));
  EXPECT_TRUE(
      test::WaitUntil([&] { return base::ListFolder(base::TemporaryFolder(), L"CID*").empty(); }));
}

TEST_F(VrnSeekraTest, AnUnknownAnswerIsCachedAsUnknownAndUninitEndsAStalledQuery) {
  server_->Route("/vrn6_cid_resinfo", [](const test::HttpRequest& request) {
    if (request.Query("cid") == "STALL") {
      return test::HttpResponse{.body = std::string(10000, ' '), .stall_after = 10};
    }
    return test::HttpResponse{.body = "<INFO type=\"\"><song>s</song></INFO>"};
  });
  ASSERT_EQ(Query(L"UNK1"), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return !sink_->events.empty(); }));
  EXPECT_EQ(sink_->events[0].type, vrnCT_Unknown);
  EXPECT_FALSE(sink_->events[0].content);
  LONG exist = 0;
  seekra_->IsLocalContentExist(com::Bstr(L"UNK1").get(), &exist);
  EXPECT_EQ(exist, 1);
  vrnContentType type = vrnCT_Music;
  com::Ptr<IUnknown> content;
  EXPECT_EQ(seekra_->QueryLocalContent(com::Bstr(L"UNK1").get(), &type, content.put()), S_OK);
  EXPECT_EQ(type, vrnCT_Unknown);
  EXPECT_FALSE(content);
  EXPECT_EQ(seekra_->QueryLocalContent(com::Bstr(L"NONE").get(), &type, content.put()), S_FALSE);

  ASSERT_EQ(Query(L"STALL"), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return RequestsFor("cid=STALL") == 1; }));
  EXPECT_EQ(seekra_->Uninit(), S_OK);
  EXPECT_EQ(Query(L"OTHER"), E_FAIL);
  // The cancelled request leaves no answer file behind.
  EXPECT_TRUE(
      test::WaitUntil([&] { return base::ListFolder(base::TemporaryFolder(), L"CID*").empty(); }));
  test::PumpFor(300ms);
  EXPECT_EQ(sink_->events.size(), 1u);
  // What is cached stays at hand.
  EXPECT_EQ(seekra_->DeleteLocalContent(com::Bstr(L"UNK1").get()), S_OK);
  EXPECT_EQ(seekra_->DeleteLocalContent(com::Bstr(L"UNK1").get()), S_FALSE);
}

TEST_F(VrnSeekraTest, UninitDropsAnAnswerThatArrivedUnheardAndItsFile) {
  server_->Route("/vrn6_cid_resinfo", MusicAnswer("late"));
  ASSERT_EQ(Query(L"LATE"), S_OK);
  // This thread pumps nothing meanwhile, so the answer is still queued for it at Uninit.
  const auto answered = [] {
    for (const auto& entry : base::ListFolder(base::TemporaryFolder(), L"CID*")) {
      if (entry.size > 0) return true;
    }
    return false;
  };
  for (int tries = 0; tries < 500 && !answered(); ++tries) Sleep(20);
  ASSERT_TRUE(answered());
  Sleep(300);
  EXPECT_EQ(seekra_->Uninit(), S_OK);
  test::PumpFor(300ms);
  EXPECT_TRUE(sink_->events.empty());
  EXPECT_TRUE(base::ListFolder(base::TemporaryFolder(), L"CID*").empty());
}

TEST_F(VrnSeekraTest, ALyricIsAskedBySingerAndSongAndThenAnsweredFromTheCache) {
  server_->Route("/vrn6_cid_resinfo",
                 test::HttpResponse{
                     .body = "<INFO type=\"lrc\"><time_lyrics>[00:01]第一行</time_lyrics></INFO>"});
  EXPECT_EQ(seekra_->LyricInfoQuery(com::Bstr(L"").get(), com::Bstr(L"x").get()), S_FALSE);
  ASSERT_EQ(seekra_->LyricInfoQuery(com::Bstr(L"A@B").get(), com::Bstr(L"歌").get()), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return !sink_->events.empty(); }));
  EXPECT_EQ(sink_->events[0].key, L"A@B@歌");
  EXPECT_EQ(sink_->events[0].type, vrnCT_Lyric);
  EXPECT_EQ(SongOf(sink_->events[0].content.get()), L"[00:01]第一行");
  EXPECT_EQ(server_->requests()[0].target, "/vrn6_cid_resinfo?song=%e6%ad%8c&singer=%41%40%42");

  // Inside the call, under the key of a cached lyric.
  ASSERT_EQ(seekra_->LyricInfoQuery(com::Bstr(L"a@b").get(), com::Bstr(L"歌").get()), S_OK);
  ASSERT_EQ(sink_->events.size(), 2u);
  EXPECT_EQ(sink_->events[1].key, L"ffff");
  EXPECT_EQ(server_->requests().size(), 1u);
}

TEST_F(VrnSeekraTest, PeerQueriesArePendingApartAndAKeptObjectIsRefilled) {
  server_->Route("/vrn6_cid_resinfo", [](const test::HttpRequest& request) {
    return MusicAnswer(request.Query("cid") == "P1" ? "first" : "second");
  });
  ASSERT_EQ(Query(L"P1"), S_OK);
  ASSERT_EQ(seekra_->ExecuteBTQuery(com::Bstr(L"P1").get(), com::Bstr(L"T").get(),
                                    com::Bstr(L"e").get(), com::Bstr(L"").get()),
            S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return sink_->events.size() == 2; }));
  EXPECT_EQ(RequestsFor("cid=P1&title=T&ed2k=e"), 1u);
  const com::Ptr<IUnknown> kept = sink_->events[0].content;
  EXPECT_EQ(SongOf(kept.get()), L"first");
  ASSERT_EQ(Query(L"P2"), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return sink_->events.size() == 3; }));
  EXPECT_EQ(SongOf(kept.get()), L"second");
}

TEST_F(VrnSeekraTest, ResPostSendsTheResourceAsAUtf16Form) {
  test::SetService(base::Service::kUpload, server_->host());
  server_->Route("/res_upload", test::HttpResponse{.body = "ok"});
  com::Ptr<IUnknown> object;
  ASSERT_EQ(seekra_->GetResEdit(object.put()), S_OK);
  const auto edit = object.As<IVrnResourceEdit>();
  ASSERT_TRUE(edit);
  edit->SetCID(com::Bstr(L"C&1").get());
  edit->SetType(com::Bstr(L"movie").get());
  edit->SetResValue(com::Bstr(L"title").get(), com::Variant::Text(L"片名").get());
  edit->SetResValue(com::Bstr(L"title").get(), com::Variant::Integer(VT_I4, 7).get());
  com::Bstr content;
  edit->GetContent(content.put());
  const std::wstring xml = content.str();
  EXPECT_NE(xml.find(L"<ResourceInfo type=\"movie\">"), std::wstring::npos) << xml;
  const size_t first = xml.find(L"<title>片名</title>");
  EXPECT_NE(first, std::wstring::npos) << xml;
  EXPECT_NE(xml.find(L"<title>7</title>", first), std::wstring::npos) << xml;
  // A name never set leaves the caller's BSTR as it was: the same string, its text intact.
  const com::Bstr unchanged(L"unchanged");
  BSTR info = unchanged.get();
  EXPECT_EQ(edit->GetResInfo(com::Bstr(L"never").get(), &info), S_OK);
  EXPECT_EQ(info, unchanged.get());
  EXPECT_EQ(com::BstrView(info), L"unchanged");

  ASSERT_EQ(seekra_->ResPost(), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return !server_->requests().empty(); }));
  const test::HttpRequest request = server_->requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/res_upload");
  EXPECT_EQ(request.Header("content-type"), "application/x-www-form-urlencoded");
  const std::wstring body(reinterpret_cast<const wchar_t*>(request.body.data()),
                          request.body.size() / 2);
  EXPECT_EQ(body, L"cid=C%261&type=movie&xml_content=" + std::wstring(content.view()));
}

TEST(VrnSeekraStartTest, AnswersNothingBeforeInit) {
  const auto seekra =
      com::CreateObjectFromDll<IVrnSeekra>(base::ProgramFolder() + L"Seekra.dll", CLSID_VrnSeekra);
  ASSERT_TRUE(seekra);
  EXPECT_EQ(seekra->ExecuteQuery(com::Bstr(L"A").get()), E_FAIL);
  LONG exist = 0;
  EXPECT_EQ(seekra->IsLocalContentExist(com::Bstr(L"A").get(), &exist), E_FAIL);
  EXPECT_EQ(seekra->Uninit(), S_OK);

  // Registered as well, for clients that create the classes through COM.
  for (const wchar_t* prog_id :
       {L"Seekra.VrnSeekra", L"Seekra.ThreadManager.1", L"Seekra.VrnResourceEdit"}) {
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(prog_id, &clsid), S_OK) << prog_id;
  }
  EXPECT_TRUE(com::CreateInstance<IVrnMovie>(CLSID_VrnMovie));
}

// A client's object that holds one of the content objects as a part of itself.
class Outer : public com::Object<IPersist> {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    const HRESULT own = Object::QueryInterface(iid, out);
    return own == E_NOINTERFACE && part ? part->QueryInterface(iid, out) : own;
  }
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    *clsid = CLSID_NULL;
    return S_OK;
  }
  com::Ptr<IUnknown> part;
};

TEST(VrnSeekraStartTest, AContentObjectCanBeAPartOfAnotherObject) {
  const auto outer = com::Make<Outer>();
  com::Ptr<IUnknown> refused;
  EXPECT_EQ(CoCreateInstance(CLSID_VrnMusic, outer->identity(), CLSCTX_INPROC_SERVER, IID_IVrnMusic,
                             refused.put_void()),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(CLSID_VrnSeekra, outer->identity(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                             refused.put_void()),
            CLASS_E_NOAGGREGATION);
  ASSERT_EQ(CoCreateInstance(CLSID_VrnMusic, outer->identity(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                             outer->part.put_void()),
            S_OK);

  // The part's interface answers for the whole object and counts the whole object's references.
  const auto music = outer.As<IVrnMusic>();
  ASSERT_TRUE(music);
  com::Bstr song(L"old");
  EXPECT_EQ(music->GetSong(song.put()), S_OK);
  EXPECT_EQ(song.view(), L"");
  EXPECT_TRUE(music.As<IPersist>());
  EXPECT_EQ(music.As<IUnknown>().get(), outer->identity());
  EXPECT_EQ(outer->part->AddRef(), 2u);
  EXPECT_EQ(outer->part->Release(), 1u);
}

}  // namespace
}  // namespace ovix::seekra
