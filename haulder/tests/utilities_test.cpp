// The utility functions, proxy checks and imports as a client in another process sees them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/registry.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "common/com/bstr.h"
#include "haulder/tests/expected_torrent.h"
#include "haulder/tests/service_client.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/proxy.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace ovix::haulder::test {
namespace {

// Calls the service's utility functions with hand-built records and checks the bytes, texts and
// numbers that come back. Record lays out an input field by field, Invoke sends it and keeps the
// result with the output, and TextAt, NumberAt and SizeOf read the output at fixed offsets. Proxy
// checks and some imports finish later, so their outcome is read from the events in the client's
// sink. The service keeps state such as the server list between calls, which makes the order of
// steps matter within a test.
struct Answer {
  HRESULT result;
  com::Variant out;
};

// The output is kept even when the call fails, because some failures still fill it: an unknown
// task entry gives E_FAIL together with a VT_I4 of 0. The cookie comes back in the event of a call
// that finishes later.
Answer Invoke(IVrnDownloadManager* manager, vrnDownloadUtility function, const VARIANT& in,
              long cookie = 0) {
  Answer answer;
  answer.result = manager->InvokeUtility(function, in, answer.out.put(), cookie);
  return answer;
}

// A fixed record built field by field, as a client builds one.
class Record {
 public:
  // The bytes start at zero, so fields that are not set read as 0 and a text shorter than its
  // field is terminated without further work.
  explicit Record(size_t size) : bytes_(size) {}
  template <class T>
  Record& Put(size_t offset, T value) {
    // Writes the lowest byte first: the port 4242, 0x1092, becomes 92 10. Widening to 64 bits
    // keeps the shift valid for each byte of a wide field, and at() throws when a field would run
    // past the record.
    for (size_t i = 0; i < sizeof(T); ++i)
      bytes_.at(offset + i) = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    return *this;
  }
  // Adds no terminator of its own; that comes from the zeros behind the text. A text that runs to
  // the end of the record is thus unterminated, which some rows use on purpose.
  Record& Text(size_t offset, std::wstring_view text) {
    for (size_t i = 0; i < text.size(); ++i) Put<uint16_t>(offset + 2 * i, text[i]);
    return *this;
  }
  // Signed bytes are the default because the service takes its records in that form; the address
  // test shows the same bytes refused as VT_UI1.
  com::Variant Array(VARTYPE type = VT_I1) const { return com::Variant::ByteArray(bytes_, type); }

 private:
  base::Bytes bytes_;
};

// Takes the full width of the field, not the length of the text, and cuts at the first null unit.
// A field without one is returned whole. If the value is no byte array or ends before the field
// does, the marker text makes the comparison fail visibly.
std::wstring TextAt(const com::Variant& value, size_t offset, size_t units) {
  const auto bytes = com::BytesOf(value.get());
  if (!bytes || bytes->size() < offset + 2 * units) return L"<short>";
  base::ByteReader reader(bytes->subspan(offset, 2 * units));
  const std::wstring text = reader.ReadUtf16(static_cast<uint32_t>(units));
  return text.substr(0, text.find(L'\0'));
}

// A value too short for the field reads as zero, so an expected 0 proves something only next to a
// check of the size.
template <class T>
T NumberAt(const com::Variant& value, size_t offset) {
  const auto bytes = com::BytesOf(value.get());
  if (!bytes || bytes->size() < offset + sizeof(T)) return T{};
  base::ByteReader reader(bytes->subspan(offset, sizeof(T)));
  return reader.Read<T>();
}

// Zero stands both for an empty array and for a value that is no byte array.
size_t SizeOf(const com::Variant& value) {
  const auto bytes = com::BytesOf(value.get());
  return bytes ? bytes->size() : 0;
}

// The proxy record of a client: kind, port, then host, user and password.
com::Variant ProxyRecord(uint32_t kind, uint16_t port, std::wstring_view user = {},
                         std::wstring_view password = {}) {
  // The three texts have 256 units, 512 bytes, each: 8 + 512 = 520, 520 + 512 = 1032, and 1032 +
  // 512 = 1544, the whole record. The port fills four bytes although it is a 16-bit number.
  return Record(1544)
      .Put<uint32_t>(0, kind)
      .Put<uint32_t>(4, port)
      .Text(8, L"127.0.0.1")
      .Text(520, user)
      .Text(1032, password)
      .Array();
}

std::wstring QuillonLink(std::wstring_view url) {
  const std::string framed = "AA" + base::ToNarrow(url) + "ZZ";
  return L"quillon://" + base::ToWide(base::Base64Encode(base::AsBytes(framed)));
}

// Members are destroyed in reverse order: the client goes first, while its folder still exists and
// COM is still up.
class UtilitiesTest : public testing::Test {
 protected:
  com::Apartment apartment_;
  ovix::test::TemporaryFolder folder_;
  Client client_;
};

// One table row is one call, and all rows share one client and one folder. The rows run from top
// to bottom, and some rely on what an earlier row did or left alone.
TEST_F(UtilitiesTest, AnswersEachFunctionAsItsTableSays) {
  const com::Variant none;
  const auto text = [](std::wstring_view value) { return com::Variant::Text(value); };
  const auto number = [](long value) { return com::Variant::Integer(VT_I4, value); };
  // Checks the variant's type as well as its value. A true VT_BOOL is expected as 1 here, although
  // the variant itself stores -1.
  const auto is = [](VARTYPE type, int64_t value) {
    return [=](const com::Variant& out) {
      EXPECT_EQ(out.type(), type);
      EXPECT_EQ(com::IntegerOf(out.get()), value);
    };
  };
  // Holds a view, not a copy, so the expected text must outlive the table. The literals do, and so
  // does the local path passed for the final name.
  const auto says = [](std::wstring_view expected) {
    return [=](const com::Variant& out) {
      EXPECT_EQ(out.type(), VT_BSTR);
      EXPECT_EQ(com::TextOf(out.get()).value_or(L"<none>"), expected);
    };
  };
  const auto empty = [](const com::Variant& out) { EXPECT_EQ(out.type(), VT_EMPTY); };
  const auto anything = [](const com::Variant&) {};
  const std::wstring leftover = folder_ / L"left.bin";
  // Just the two temporary files are made; the final file that they belong to does not exist.
  ovix::test::WriteWholeFile(leftover + L".wxq", "partial");
  ovix::test::WriteWholeFile(leftover + L".wxq.cfg", "state");
  // The torrent that mktorrent made, and one without trackers.
  const std::wstring album = folder_ / L"album.torrent";
  ASSERT_TRUE(CopyFileW(ovix::test::FixturePath(L"album.torrent").c_str(), album.c_str(), FALSE));
  const ExpectedTorrent expected = ReadExpectedTorrent();
  // The loops below run over this list, so a fixture read as empty would let them pass without
  // checking anything.
  ASSERT_EQ(expected.files.size(), 4u);
  const std::wstring bare = folder_ / L"bare.torrent";
  // The smallest useful torrent: one file of 3 bytes, one piece and its 20-byte hash. Each number
  // before a colon is the length of the text after it, so a changed name needs a changed number.
  ovix::test::WriteWholeFile(bare,
                             "d4:infod6:lengthi3e4:name5:a.txt12:piece lengthi16384e6:pieces20:" +
                                 std::string(20, 'x') + "ee");
  const auto torrent_files = [&](const com::Variant& out) {
    const size_t count = expected.files.size();
    // A header of 20504 bytes, then 2616 for each file: four files make 20504 + 10464 = 30968. The
    // assertion leaves the lambda on a mismatch, so the reads below, including the one through
    // bytes, have data to work on.
    ASSERT_EQ(SizeOf(out), 20504 + 2616 * count);
    EXPECT_EQ(NumberAt<uint32_t>(out, 0), count);
    const auto bytes = com::BytesOf(out.get());
    EXPECT_EQ(base::ToWide(base::ToHex(bytes->subspan(4, 20))), expected.hash);
    EXPECT_EQ(TextAt(out, 24, 1024), expected.title);
    for (size_t i = 0; i < count; ++i) {
      const size_t at = 20504 + 2616 * i;
      const std::wstring& path = expected.files[i].second;
      EXPECT_EQ(NumberAt<uint32_t>(out, at), 2616u);
      // Only the size, the path and the name are filled.
      EXPECT_EQ(NumberAt<uint32_t>(out, at + 4), 0u);
      EXPECT_EQ(NumberAt<uint64_t>(out, at + 24), expected.files[i].first);
      EXPECT_EQ(TextAt(out, at + 52, 1024), path);
      // The name is what follows the last backslash. Without a backslash rfind gives npos, and
      // npos + 1 wraps to 0, so the whole path is the name.
      EXPECT_EQ(TextAt(out, at + 2100, 256), path.substr(path.rfind(L'\\') + 1));
    }
  };
  const auto torrent_trackers = [&](const com::Variant& out) {
    ASSERT_EQ(SizeOf(out), 4 + 2048 * expected.trackers.size());
    EXPECT_EQ(NumberAt<uint32_t>(out, 0), expected.trackers.size());
    for (size_t i = 0; i < expected.trackers.size(); ++i)
      EXPECT_EQ(TextAt(out, 4 + 2048 * i, 1024), expected.trackers[i]);
  };
  const auto no_trackers = [](const com::Variant& out) {
    // Even with a count of 0 the answer has room for one tracker: 4 + 2048 = 2052 bytes.
    EXPECT_EQ(SizeOf(out), 2052u);
    EXPECT_EQ(NumberAt<uint32_t>(out, 0), 0u);
  };
  // The engine's own files of an ed2k download, asked about by link, folder and name.
  const std::wstring song = folder_ / L"song.mp3";
  ovix::test::WriteWholeFile(song + L".wxq", "partial");
  ovix::test::WriteWholeFile(song + L".wxq.cfg", "state");
  const std::wstring ed2k = L"ed2k://|file|song.mp3|7|0123456789ABCDEF0123456789ABCDEF|/";
  // Three texts of 2048 bytes each: the link, the folder and the name.
  const com::Variant song_files =
      Record(6144).Text(0, ed2k).Text(2048, folder_.path()).Text(4096, L"song.mp3").Array();
  // From the folder "sub" this name leads back to the song's real files. The service must refuse
  // it, and the row after it shows that the files are still there by deleting them.
  const com::Variant outside =
      Record(6144).Text(0, ed2k).Text(2048, folder_ / L"sub").Text(4096, L"..\\song.mp3").Array();
  // An unterminated version text, and one that ends.
  const com::Variant product = Record(40).Put<uint32_t>(0, 7).Text(12, L"Client").Array();
  // Four units from offset 12 end exactly at byte 20, which leaves no room for a terminator. The
  // product record above has 40 bytes, so zeros follow its text.
  const com::Variant endless = Record(20).Put<uint32_t>(0, 7).Text(12, L"abcd").Array();

  // The check is a std::function because the rows mix lambdas of different types. Each row owns
  // its input, which keeps it alive until the call.
  struct Row {
    const char* what;
    vrnDownloadUtility function;
    com::Variant in;
    HRESULT result;
    std::function<void(const com::Variant&)> check;
  };
  const Row rows[] = {
      {"no such function", static_cast<vrnDownloadUtility>(22), none, E_FAIL, anything},
      {"no such function", static_cast<vrnDownloadUtility>(199), none, E_FAIL, anything},
      {"entry", vrnUtility_ParseTaskEntry, text(L"http://h/a.zip"), S_OK, is(VT_I4, 1)},
      {"unknown entry", vrnUtility_ParseTaskEntry, text(L"not an entry"), E_FAIL, is(VT_I4, 0)},
      {"entry not a text", vrnUtility_ParseTaskEntry, number(1), E_FAIL, empty},
      {"name", vrnUtility_ParseLinkForFileName, text(L"http://h/d/film.rmvb?x=1"), S_OK,
       says(L"film.rmvb")},
      {"plain URL", vrnUtility_IsQuillonLink, text(L"http://h/a.zip"), S_OK, empty},
      {"wrapped URL", vrnUtility_IsQuillonLink, text(QuillonLink(L"http://h/b.zip")), S_OK,
       says(L"http://h/b.zip")},
      {"scheme", vrnUtility_IsSupportSchema, text(L"https://h/"), S_OK, is(VT_BOOL, 1)},
      {"other scheme", vrnUtility_IsSupportSchema, text(L"gopher://h/"), S_OK, is(VT_BOOL, 0)},
      {"play port", vrnUtility_GetPlayPort, none, S_OK,
       [](const com::Variant& out) {
         // VT_I2 is signed, so a port above 32767 reads as a negative number; hence the comparison
         // with 0 instead of a lower bound.
         EXPECT_EQ(out.type(), VT_I2);
         EXPECT_NE(out.get().iVal, 0);
       }},
      {"peer id", vrnUtility_GetPeerID, none, S_OK,
       [](const com::Variant& out) {
         EXPECT_EQ(com::TextOf(out.get()).value_or(L"").size(), 16u);
       }},
      {"generic file", vrnUtility_ParseReimportType, text(L"C:\\d\\a.WXQ.CFG"), S_OK, is(VT_I4, 1)},
      {"torrent file", vrnUtility_ParseReimportType, text(L"a.bt.wxq"), S_OK, is(VT_I4, 2)},
      {"torrent file", vrnUtility_ParseReimportType, text(L"a.BC!"), S_OK, is(VT_I4, 2)},
      {"eMule file", vrnUtility_ParseReimportType, text(L"a.part"), S_OK, is(VT_I4, 3)},
      {"eMule file", vrnUtility_ParseReimportType, text(L"a.emule.wxq"), S_OK, is(VT_I4, 3)},
      {"plain .wxq", vrnUtility_ParseReimportType, text(L"a.wxq"), S_OK, is(VT_I4, 0)},
      {"companion", vrnUtility_ParseReimportType, text(L"a.part.met"), S_OK, is(VT_I4, 0)},
      {"suffix alone", vrnUtility_ParseReimportType, text(L".part"), S_OK, is(VT_I4, 0)},
      {"temporary files", vrnUtility_IsGenericDataFileExist, text(leftover), S_OK, is(VT_BOOL, 1)},
      {"final name", vrnUtility_GetFinalName, text(leftover + L".wxq.cfg"), S_OK, says(leftover)},
      {"no final name", vrnUtility_GetFinalName, text(leftover), E_FAIL, anything},
      {"no temporary file", vrnUtility_DeleteGenericTempFile, text(folder_ / L"none"), S_OK,
       is(VT_BOOL, 0)},
      {"product", vrnUtility_SetProductID, product, S_OK, empty},
      {"short product", vrnUtility_SetProductID, Record(12).Array(), E_FAIL, anything},
      {"unterminated product", vrnUtility_SetProductID, endless, E_FAIL, anything},
      {"short proxy", vrnUtility_VerifyProxy, Record(1543).Array(), E_FAIL, anything},
      {"proxy not an array", vrnUtility_VerifyProxy, text(L"127.0.0.1"), E_FAIL, anything},
      {"cancel id 0", vrnUtility_CancelVerifyProxy, number(0), E_FAIL, anything},
      {"cancel unknown id", vrnUtility_CancelVerifyProxy, number(9999), S_OK, empty},
      {"short hub record", vrnUtility_NotifyHUBDeleted, Record(4303).Array(), E_FAIL, anything},
      {"short file list question", vrnUtility_GetBTDataFileList, Record(4095).Array(), E_FAIL,
       anything},
      {"unterminated server record", vrnUtility_AddEMuleServer,
       Record(642).Text(0, std::wstring(256, L'x')).Array(), E_FAIL, anything},
      {"short priority pair", vrnUtility_SetEMuleSrvPriority, Record(7).Array(), E_FAIL, anything},
      {"empty server log", vrnUtility_GetEMuleSrvConnInfo, none, E_FAIL, anything},
      // No server was added yet, and a connection needs the eMule network.
      {"server list", vrnUtility_GetEMuleSrvList, none, E_FAIL, anything},
      {"server link", vrnUtility_GetEMuleSrvLink, number(1), E_FAIL, anything},
      {"server by no link", vrnUtility_AddEMuleSrvByLink, text(L"ed2k://|server|1.2.3.4|/"), E_FAIL,
       anything},
      {"delete server", vrnUtility_DelEMuleServer, number(1), E_FAIL, anything},
      {"connect server", vrnUtility_ConnectEMuleServer, number(1), E_FAIL, anything},
      {"disconnect server", vrnUtility_DisconnectEMuleServer, none, S_OK, empty},
      {"torrent", vrnUtility_ParseTorrnet, text(album), S_OK, torrent_files},
      {"trackers", vrnUtility_ParseTorrentTracker, text(album), S_OK, torrent_trackers},
      {"no trackers", vrnUtility_ParseTorrentTracker, text(bare), S_OK, no_trackers},
      {"no torrent", vrnUtility_ParseTorrnet, text(folder_ / L"none.torrent"), E_FAIL, anything},
      {"eMule name outside its folder", vrnUtility_DeleteEMuleTempFile, outside, S_OK,
       is(VT_BOOL, 0)},
      {"eMule temporary files", vrnUtility_DeleteEMuleTempFile, song_files, S_OK, is(VT_BOOL, 1)},
      {"eMule files gone", vrnUtility_DeleteEMuleTempFile, song_files, S_OK, is(VT_BOOL, 0)},
      {"version", vrnUtility_GetServerVersion, none, S_OK,
       [](const com::Variant& out) {
         // The size and the signature of Windows' VS_FIXEDFILEINFO: 13 fields of four bytes, the
         // first of them 0xFEEF04BD.
         EXPECT_EQ(SizeOf(out), 52u);
         EXPECT_EQ(NumberAt<uint32_t>(out, 0), 0xFEEF04BDu);
       }},
  };
  // Failures are recorded without stopping, so one bad row does not hide the others; the trace
  // tells which row it was. The output is checked whatever the result was.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Answer answer = Invoke(client_.manager.get(), row.function, row.in.get());
    EXPECT_EQ(answer.result, row.result);
    row.check(answer.out);
  }
  // The engine's temporary files go, and only when both are there.
  const Answer deleted =
      Invoke(client_.manager.get(), vrnUtility_DeleteGenericTempFile, text(leftover).get());
  // This deletion comes after the table because the row for temporary files needs both of them in
  // place.
  EXPECT_EQ(deleted.result, S_OK);
  EXPECT_EQ(com::IntegerOf(deleted.out.get()), 1);
  EXPECT_FALSE(base::FileExists(leftover + L".wxq"));
  EXPECT_FALSE(base::FileExists(leftover + L".wxq.cfg"));
  EXPECT_FALSE(base::FileExists(song + L".wxq"));
  EXPECT_FALSE(base::FileExists(song + L".wxq.cfg"));
}

// Expects an empty server list at the start, since it counts two entries after adding two. It
// deletes both again, which leaves the list as it was found.
TEST_F(UtilitiesTest, KeepsTheEnginesServerList) {
  const auto text = [](std::wstring_view value) { return com::Variant::Text(value); };
  const Answer by_link = Invoke(client_.manager.get(), vrnUtility_AddEMuleSrvByLink,
                                text(L"ed2k://|server|10.1.2.3|4661|/").get());
  ASSERT_EQ(by_link.result, S_OK);
  // The name has 256 units and the address 64: 512 + 128 = 640, where the two-byte port completes
  // the 642 bytes.
  const com::Variant named =
      Record(642).Text(0, L"Second").Text(512, L"server.test").Put<uint16_t>(640, 4242).Array();
  const Answer by_record = Invoke(client_.manager.get(), vrnUtility_AddEMuleServer, named.get());
  ASSERT_EQ(by_record.result, S_OK);
  const long first = com::IntegerOf(by_link.out.get()).value_or(0);
  const long second = com::IntegerOf(by_record.out.get()).value_or(0);
  EXPECT_NE(first, 0);
  EXPECT_NE(second, first);
  // The same address again is the same server.
  EXPECT_EQ(com::IntegerOf(Invoke(client_.manager.get(), vrnUtility_AddEMuleSrvByLink,
                                  text(L"ed2k://|server|10.1.2.3|4661|/").get())
                               .out.get()),
            first);

  const Answer list =
      Invoke(client_.manager.get(), vrnUtility_GetEMuleSrvList, com::Variant().get());
  ASSERT_EQ(list.result, S_OK);
  // A count, then 852 bytes for each server: 4 + 1704 = 1708. The entries keep the order of
  // adding, so the first starts at 4 and the second at 856.
  ASSERT_EQ(SizeOf(list.out), 4u + 852 * 2);
  EXPECT_EQ(NumberAt<uint32_t>(list.out, 0), 2u);
  EXPECT_EQ(NumberAt<uint32_t>(list.out, 4), static_cast<uint32_t>(first));
  EXPECT_EQ(TextAt(list.out, 4 + 300, 20), L"10.1.2.3:4661");
  EXPECT_EQ(NumberAt<uint16_t>(list.out, 4 + 32), 4661);
  EXPECT_EQ(TextAt(list.out, 4 + 852 + 44, 128), L"Second");
  EXPECT_EQ(NumberAt<uint16_t>(list.out, 4 + 852 + 32), 4242);

  // The link is built from the address and the port; the name "Second" does not appear in it.
  const Answer link = Invoke(client_.manager.get(), vrnUtility_GetEMuleSrvLink,
                             com::Variant::Integer(VT_I4, second).get());
  ASSERT_EQ(link.result, S_OK);
  EXPECT_EQ(com::TextOf(link.out.get()).value_or(L""), L"ed2k://|server|server.test|4242|/");
  const Answer parsed = Invoke(client_.manager.get(), vrnUtility_ParseED2KSrvLink, link.out.get());
  ASSERT_EQ(parsed.result, S_OK);
  // The parsed link has the layout of the record that adds a server, with the address at 512 and
  // the port at 640.
  EXPECT_EQ(TextAt(parsed.out, 512, 64), L"server.test");
  EXPECT_EQ(NumberAt<uint16_t>(parsed.out, 640), 4242);

  // A known server still cannot be connected.
  EXPECT_EQ(Invoke(client_.manager.get(), vrnUtility_ConnectEMuleServer,
                   com::Variant::Integer(VT_I4, first).get())
                .result,
            E_FAIL);
  EXPECT_EQ(Invoke(client_.manager.get(), vrnUtility_DelEMuleServer,
                   com::Variant::Integer(VT_I4, first).get())
                .result,
            S_OK);
  // The same id a second time fails, which shows that the first deletion took effect.
  EXPECT_EQ(Invoke(client_.manager.get(), vrnUtility_DelEMuleServer,
                   com::Variant::Integer(VT_I4, first).get())
                .result,
            E_FAIL);
  // The pair names the server first, then its priority.
  const com::Variant priority =
      Record(8).Put<uint32_t>(0, static_cast<uint32_t>(second)).Put<uint32_t>(4, 2).Array();
  EXPECT_EQ(Invoke(client_.manager.get(), vrnUtility_SetEMuleSrvPriority, priority.get()).result,
            S_OK);
  const Answer rest =
      Invoke(client_.manager.get(), vrnUtility_GetEMuleSrvList, com::Variant().get());
  ASSERT_EQ(rest.result, S_OK);
  EXPECT_EQ(NumberAt<uint32_t>(rest.out, 0), 1u);
  // With the first server gone the second moves up to offset 4. Its priority, 28 bytes into the
  // entry, is the 2 just set.
  EXPECT_EQ(NumberAt<uint32_t>(rest.out, 4), static_cast<uint32_t>(second));
  EXPECT_EQ(NumberAt<uint32_t>(rest.out, 4 + 28), 2u);
  EXPECT_EQ(Invoke(client_.manager.get(), vrnUtility_DelEMuleServer,
                   com::Variant::Integer(VT_I4, second).get())
                .result,
            S_OK);
}

TEST_F(UtilitiesTest, TurnsAnAddressIntoItsRecordAndBack) {
  const std::wstring url = L"http://user@example.test:8080/files/a%20b.zip?tag=1";
  const Answer parsed =
      Invoke(client_.manager.get(), vrnUtility_ParseURL, com::Variant::Text(url).get());
  ASSERT_EQ(parsed.result, S_OK);
  // The port takes 4 bytes, four texts take 512 each, and the path takes 2048: 4 + 2048 + 2048 =
  // 4100.
  ASSERT_EQ(SizeOf(parsed.out), 4100u);
  EXPECT_EQ(NumberAt<uint32_t>(parsed.out, 0), 8080u);
  EXPECT_EQ(TextAt(parsed.out, 4, 256), L"http");
  EXPECT_EQ(TextAt(parsed.out, 516, 256), L"example.test");
  EXPECT_EQ(TextAt(parsed.out, 1028, 256), L"user");
  EXPECT_EQ(TextAt(parsed.out, 1540, 256), url);
  // The path keeps its escape and its query as they were written. Decoding %20 here would keep the
  // address from coming back unchanged below.
  EXPECT_EQ(TextAt(parsed.out, 2052, 1024), L"/files/a%20b.zip?tag=1");

  const Answer back = Invoke(client_.manager.get(), vrnUtility_URLInfoToStr, parsed.out.get());
  ASSERT_EQ(back.result, S_OK);
  EXPECT_EQ(com::TextOf(back.out.get()).value_or(L""), url);

  // Only a signed byte array of the whole record, whose texts end inside their fields.
  const auto bytes = com::BytesOf(parsed.out.get());
  ASSERT_TRUE(bytes);
  // Each of the three bad records breaks one rule and is otherwise the good one: here just the
  // element type differs, and the next is one byte short.
  const com::Variant unsigned_bytes = com::Variant::ByteArray(*bytes, VT_UI1);
  const com::Variant short_record = com::Variant::ByteArray(bytes->first(4099));
  base::Bytes unterminated(bytes->begin(), bytes->end());
  // Fills the whole scheme field, bytes 4 to 515, so that no null unit ends the text before the
  // host begins.
  std::fill(unterminated.begin() + 4, unterminated.begin() + 516, uint8_t{'h'});
  const com::Variant endless = com::Variant::ByteArray(unterminated);
  for (const com::Variant* bad : {&unsigned_bytes, &short_record, &endless}) {
    EXPECT_EQ(Invoke(client_.manager.get(), vrnUtility_URLInfoToStr, bad->get()).result, E_FAIL);
  }
  EXPECT_EQ(
      Invoke(client_.manager.get(), vrnUtility_ParseURL, com::Variant::Text(L"no address").get())
          .result,
      E_FAIL);
}

TEST_F(UtilitiesTest, ReadsTheSystemProxies) {
  // These are the current user's own proxy settings, shared with other programs in the session.
  const auto settings = base::RegistryKey::Create(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
  ASSERT_TRUE(settings.WriteDword(L"ProxyEnable", 1));
  ASSERT_TRUE(settings.WriteString(L"ProxyServer", L"http=127.0.0.1:3128;socks=127.0.0.1:1080"));
  const Answer read = Invoke(client_.manager.get(), vrnUtility_ReadIEProxy, VARIANT{});
  // Switched off before the first assertion, so a failed check cannot leave the proxy enabled. The
  // server text stays, and the second read below shows that the switch alone decides.
  settings.WriteDword(L"ProxyEnable", 0);
  ASSERT_EQ(read.result, S_OK);
  // Three entries of 1548 bytes, each a 4-byte kind and a 1544-byte proxy record, after the count:
  // 4 + 4644 = 4648.
  ASSERT_EQ(SizeOf(read.out), 4648u);
  EXPECT_EQ(NumberAt<uint32_t>(read.out, 0), 3u);
  // Each entry: its kind, then the proxy record.
  const uint32_t kinds[] = {0, 1, 3};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(NumberAt<uint32_t>(read.out, 4 + 1548 * i), kinds[i]);
  EXPECT_EQ(NumberAt<uint32_t>(read.out, 8), 1u);
  EXPECT_EQ(NumberAt<uint32_t>(read.out, 12), 3128u);
  EXPECT_EQ(TextAt(read.out, 16, 256), L"127.0.0.1");
  // The setting names no proxy for the second entry. The entry keeps its place with a zero kind
  // and no host, so the third still starts at 4 + 2 * 1548 = 3100.
  EXPECT_EQ(NumberAt<uint32_t>(read.out, 8 + 1548), 0u);
  EXPECT_EQ(TextAt(read.out, 16 + 1548, 256), L"");
  EXPECT_EQ(NumberAt<uint32_t>(read.out, 8 + 2 * 1548), 2u);
  EXPECT_EQ(NumberAt<uint32_t>(read.out, 12 + 2 * 1548), 1080u);

  const Answer disabled = Invoke(client_.manager.get(), vrnUtility_ReadIEProxy, VARIANT{});
  ASSERT_EQ(disabled.result, S_OK);
  // The record is cleared although the server text is still in the registry.
  EXPECT_EQ(NumberAt<uint32_t>(disabled.out, 8), 0u);
  EXPECT_EQ(TextAt(disabled.out, 16, 256), L"");
}

TEST_F(UtilitiesTest, ReportsAGoodADeadAndACancelledProxyCheck) {
  using ovix::test::TestProxy;
  // The proxies are declared ahead of the checks, which need their ports, and they stay up until
  // the last verdict is in.
  TestProxy http({});
  TestProxy socks({.kind = TestProxy::Kind::kSocks5});
  TestProxy guarded({.kind = TestProxy::Kind::kSocks5, .user = "me", .password = "secret"});
  TestProxy silent({.silent = true});
  constexpr uint32_t kHttp = 1;
  constexpr uint32_t kSocks = 2;
  // The verdict is what the test expects; the id is filled in when the check starts and later
  // finds the matching event.
  struct Check {
    const char* what;
    com::Variant record;
    int32_t verdict;
    uint32_t id = 0;
  };
  // The cancelled check must stay last: it is addressed below as checks[5], and the wait before it
  // counts on the other five finishing by themselves.
  Check checks[] = {
      {"good HTTP proxy", ProxyRecord(kHttp, http.port()), 0},
      {"good SOCKS proxy", ProxyRecord(kSocks, socks.port()), 0},
      {"login taken", ProxyRecord(kSocks, guarded.port(), L"me", L"secret"), 0},
      {"login refused", ProxyRecord(kSocks, guarded.port(), L"me", L"wrong"), 3},
      {"dead port", ProxyRecord(kHttp, ovix::test::ClosedPort()), 1},
      {"cancelled", ProxyRecord(kHttp, silent.port()), 4},
  };
  long cookie = 100;
  for (Check& check : checks) {
    SCOPED_TRACE(check.what);
    const Answer started =
        Invoke(client_.manager.get(), vrnUtility_VerifyProxy, check.record.get(), ++cookie);
    // Success means just that the check has started. The call returns its id, and the verdict
    // follows as an event.
    ASSERT_EQ(started.result, S_OK);
    ASSERT_EQ(started.out.type(), VT_I4);
    check.id = static_cast<uint32_t>(started.out.get().lVal);
  }
  // Ids count up one by one.
  for (size_t i = 1; i < std::size(checks); ++i) EXPECT_EQ(checks[i].id, checks[0].id + i);
  const auto& events = client_.sink->utility_events;
  // Five of the six verdicts arrive without help. Waiting for them, and then for the silent
  // proxy's connection, makes sure that the cancel meets a check that is truly under way.
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return events.size() == std::size(checks) - 1; }));
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return silent.connections() == 1; }));
  // The result alone proves little, as cancelling an unknown id also gives S_OK. The event with
  // verdict 4 is the real evidence.
  EXPECT_EQ(Invoke(client_.manager.get(), vrnUtility_CancelVerifyProxy,
                   com::Variant::Integer(VT_I4, checks[5].id).get())
                .result,
            S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return events.size() == std::size(checks); }));
  for (const Check& check : checks) {
    SCOPED_TRACE(check.what);
    // Verdicts may arrive in any order, so the event is found by its id, in the upper 32 bits of
    // the result. The lower 32 hold the verdict: id 6 with verdict 4 would be 0x0000000600000004.
    const auto event = std::ranges::find_if(events, [&](const Sink::UtilityEvent& e) {
      return static_cast<uint32_t>(e.result.get().ullVal >> 32) == check.id;
    });
    ASSERT_NE(event, events.end());
    EXPECT_EQ(event->key, vrnUtility_VerifyProxy);
    EXPECT_EQ(event->result.type(), VT_UI8);
    EXPECT_EQ(static_cast<int32_t>(event->result.get().ullVal), check.verdict);
    // The cookies were given out from 101 in table order, and the distance from the start of the
    // array restores them: the refused login, at index 3, has 104.
    EXPECT_EQ(event->cookie, 101 + (&check - checks));
  }
  // Each check is told once.
  ovix::test::PumpFor(std::chrono::milliseconds(1500));
  EXPECT_EQ(events.size(), std::size(checks));
}

TEST_F(UtilitiesTest, AClientThatGoesHearsNothingOfItsCheck) {
  ovix::test::TestProxy silent({.silent = true});
  {
    Client leaving;
    ASSERT_EQ(
        Invoke(leaving.manager.get(), vrnUtility_VerifyProxy, ProxyRecord(1, silent.port()).get())
            .result,
        S_OK);
    // Without this wait the client could leave before its check had connected, and the later test
    // for zero open connections would hold for the wrong reason.
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return silent.connections() == 1; }));
    leaving.service->Disconnect(leaving.manager.get());
  }
  // Its check is cut short, and the proxy sees the connection close.
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return silent.open_connections() == 0; }));
  ovix::test::PumpFor(std::chrono::milliseconds(1500));
  // The fixture's client stayed connected all the while, so a verdict passed on to whoever is left
  // would show up here.
  EXPECT_TRUE(client_.sink->utility_events.empty());
}

class ImportTest : public UtilitiesTest {
 protected:
  // The service writes its error code through the reference. Callers preset it to -5, so a code
  // that was not written does not pass for a real one.
  HRESULT Import(const std::wstring& file, const com::Variant& extra, long& error,
                 long cookie = 0) {
    const com::Variant none;
    const com::Bstr path(file);
    return client_.manager->ImportTempTask(path.get(), extra.get(), none.get(), cookie, &error);
  }

  ovix::test::HttpServer server_;
};

TEST_F(ImportTest, ImportsAStoppedDownloadThatThenGoesOn) {
  const std::string content = ovix::test::RandomBytes(1'200'000);
  // At 300,000 bytes a second the file takes about four seconds. Stopping soon after the first
  // 300,000 bytes leaves a good part for the resumed task to fetch.
  server_.Route("/film.rmvb", {.body = content, .ranges = true, .bytes_per_second = 300'000});
  {
    Client other;
    const auto task = other.CreateTask(server_.Url(L"/film.rmvb"), folder_.path());
    ASSERT_EQ(task->Start(), S_OK);
    ASSERT_TRUE(ovix::test::WaitUntil([&] {
      return !other.sink->records.empty() && other.sink->records.back().completed > 300'000;
    }));
    ASSERT_EQ(task->Stop(), S_OK);
    // Stop is followed by a record with state -1. Waiting for it, and then letting the client go,
    // finishes with the old task before its files are imported.
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return other.sink->records.back().state == -1; }));
  }
  const std::wstring state_file = folder_ / L"film.rmvb.wxq.cfg";
  ASSERT_TRUE(base::FileExists(state_file));

  long error = -5;
  ASSERT_EQ(Import(state_file, {}, error, 77), S_OK);
  EXPECT_EQ(error, 0);
  // Told inside the call, with the record to make the task from.
  const auto& events = client_.sink->reimport_events;
  // Checked without waiting: the event must already be there when the import call returns.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, vrnTaskType_Generic);
  EXPECT_EQ(events[0].progress, 100);
  EXPECT_EQ(events[0].error, 0);
  EXPECT_EQ(events[0].cookie, 77);
  const com::Variant& config = events[0].config;
  // Four texts of 2048 bytes each: the address, the folder, the name and one that stays empty
  // here.
  ASSERT_EQ(SizeOf(config), 8192u);
  EXPECT_EQ(TextAt(config, 0, 1024), server_.Url(L"/film.rmvb"));
  EXPECT_EQ(TextAt(config, 2048, 1024), folder_.path());
  EXPECT_EQ(TextAt(config, 4096, 1024), L"film.rmvb");
  EXPECT_EQ(TextAt(config, 6144, 1024), L"");

  // The same content without the speed limit: the part on disk still fits, and the rest comes
  // quickly.
  server_.Route("/film.rmvb", {.body = content, .ranges = true});
  com::Ptr<IVrnTask> task;
  ASSERT_EQ(client_.manager->CreateTaskFromCfg(config.get(), task.put()), S_OK);
  ASSERT_EQ(task->Start(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] {
    return std::ranges::any_of(client_.sink->records,
                               [](const TaskRecord& r) { return r.state == 11; });
  }));
  // Compared inside EXPECT_TRUE so that a failure does not print 1.2 million bytes.
  EXPECT_TRUE(ovix::test::ReadWholeFile(folder_ / L"film.rmvb") == content);
  // The last request must ask for a range that starts beyond byte 0. The right content alone would
  // also result from a download begun anew.
  const std::string range = server_.requests().back().Header("range");
  EXPECT_TRUE(range.starts_with("bytes=") && range != "bytes=0-") << range;
}

TEST_F(ImportTest, AForeignImportFailsWithoutBlockingTheNext) {
  const std::wstring part = folder_ / L"clip.avi.part";
  ovix::test::WriteWholeFile(part, "part of a clip");
  long error = -5;
  // Its companion is missing.
  EXPECT_EQ(Import(part, {}, error), E_FAIL);
  EXPECT_EQ(error, 1);
  // Not a file that any program imports.
  EXPECT_EQ(Import(part + L".met", {}, error), E_FAIL);
  // A torrent import needs its parameter, and the engine converts no such file.
  const std::wstring torrent = folder_ / L"album.bc!";
  // The error is 0 even though the call fails, so a caller has to look at the result first and not
  // at the error alone.
  EXPECT_EQ(Import(torrent, {}, error), E_FAIL);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Import(torrent, Record(4096).Text(2048, folder_.path()).Array(), error), E_FAIL);
  EXPECT_NE(error, 0);
  // A generic import whose files are not there.
  EXPECT_EQ(Import(folder_ / L"gone.zip.wxq.cfg", {}, error), E_FAIL);
  EXPECT_EQ(error, 4);

  // An eMule import starts, and its end on a later heartbeat is told as a failure.
  const std::wstring emule = folder_ / L"song.mp3.emule.wxq";
  ovix::test::WriteWholeFile(emule, "data");
  // Preset again, so that the 0 below must come from this call and not from an earlier one.
  error = -5;
  // Success here means that the conversion has begun; how it ends is told by the event.
  ASSERT_EQ(Import(emule, {}, error, 31), S_OK);
  EXPECT_EQ(error, 0);
  const auto& events = client_.sink->reimport_events;
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return !events.empty(); }));
  // One event in all: the imports that failed at once reported through their result and error code
  // and sent none.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, vrnTaskType_EMule);
  EXPECT_EQ(events[0].error, 1);
  EXPECT_EQ(events[0].cookie, 31);
  // A failed import carries no record to make a task from, unlike the generic import that
  // succeeds.
  EXPECT_EQ(events[0].config.type(), VT_EMPTY);
  // The next import is taken again.
  error = -5;
  // The same answer as at the start of the test, error 1 for the missing companion, shows that the
  // failed import no longer occupies the service.
  EXPECT_EQ(Import(part, {}, error), E_FAIL);
  EXPECT_EQ(error, 1);
  // The failure leaves the source file in place.
  EXPECT_TRUE(base::FileExists(emule));
}

}  // namespace
}  // namespace ovix::haulder::test
