// The importer's torrent and eMule imports, in this process against an engine table of the test's
// own functions, heartbeat by heartbeat.

#include "haulder/tasks/importer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/base/file.h"
#include "common/base/path.h"
#include "common/com/apartment.h"
#include "common/com/connection_point.h"
#include "common/com/variant.h"
#include "haulder/service/download_manager.h"
#include "tests/support/files.h"

namespace ovix::haulder {
namespace {

using dunmere::Name;

// What the fake engine functions below answer, and what they note about their calls. They are
// plain function pointers without an argument for a test's own data, so they share one global of
// this type.
struct ImportScript {
  // "unset" means that StartBT was not called, "none" that it got a null pointer.
  std::string first_text = "unset";
  // One answer for each call of BTProgress, the last of them repeated. It needs at least one value
  // before a torrent import is polled.
  std::vector<int32_t> progress;
  int closes = 0;
  int erases = 0;
  int32_t emule_result = 0;
  int32_t emule_error = 0;
  uint64_t done = 0;
  std::string new_name;
  std::string name;
  std::wstring data_file;
  // Whether `data_file` was still at its old path when the importer asked for the link.
  bool data_file_there_when_asked = false;
  std::string final_name;
};
ImportScript script;

// On entry `*length` is the buffer's capacity with room for the terminator, on return the text's
// length without it: "abc" needs 4 and gives back 3. A text that does not fit returns 0 and leaves
// both buffer and length as they were.
int32_t CopyOut(std::string_view text, char* buffer, int32_t* length) {
  if (text.size() + 1 > static_cast<size_t>(*length)) return 0;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  *length = static_cast<int32_t>(text.size());
  return 1;
}

int32_t StartBT(const char*, const char* first, const char*) {
  // Keeps a null pointer apart from an empty string, which the torrent test relies on.
  script.first_text = first ? first : "none";
  return 0;
}
int32_t BTProgress() {
  const int32_t next = script.progress.front();
  // {40, 100} answers 40, then 100 for as long as it is asked. Keeping the last value also keeps
  // front() valid.
  if (script.progress.size() > 1) script.progress.erase(script.progress.begin());
  return next;
}
int32_t TorrentName(char* buffer, int32_t size) {
  // `size` is this function's own copy, so the caller does not get the length back and has to go
  // by the terminator. CopyOut's 1 for success becomes 0 here.
  return CopyOut("C:\\t\\album.torrent", buffer, &size) ? 0 : -1;
}
int32_t RootPath(char* buffer, int32_t size) {
  return CopyOut("C:\\t\\", buffer, &size) ? 0 : -1;
}
int32_t CloseBT() {
  ++script.closes;
  return 0;
}
int32_t StartEMule(const char*, const char*, const char*) {
  return 0;
}
int32_t EMuleResult(const char*, int32_t* error, uint64_t* done) {
  *error = script.emule_error;
  *done = script.done;
  // In these tests 0 stands for an import still going on and 1 for one that is over, whether well
  // or with `emule_error` set.
  return script.emule_result;
}
int32_t ReimportNames(const char*, char* new_name, int32_t* new_length, char* name,
                      int32_t* name_length) {
  // Nonzero is success here and in ReimportLink, whereas the functions that return 0 or -1 have it
  // the other way round. Both names have to fit.
  return CopyOut(script.new_name, new_name, new_length) && CopyOut(script.name, name, name_length)
             ? 1
             : 0;
}
int32_t ReimportLink(const char*, char* buffer, int32_t* length) {
  // The importer may rename the data file only after it has asked for the link. Noting the file's
  // presence at this moment lets the test prove that order.
  script.data_file_there_when_asked = base::FileExists(script.data_file);
  return CopyOut("ed2k://|file|song.mp3|4|0123456789ABCDEF0123456789ABCDEF|/", buffer, length);
}
int32_t FinalName(const char*, int32_t, char* buffer, int32_t* length) {
  return CopyOut(script.final_name, buffer, length) ? 0 : -1;
}
int32_t Addresses(const char*, int32_t, char* url, int32_t* url_length, char* referer,
                  int32_t* referer_length) {
  // An empty referer still needs one byte, for its terminator.
  return CopyOut("http://h/file.bin", url, url_length) && CopyOut("", referer, referer_length) ? 0
                                                                                               : -1;
}
int32_t Erase(const char*) {
  ++script.erases;
  return 0;
}

// Records the import's events for the tests to read after a poll and can ask for a stop. The other
// notifications are accepted and ignored.
class ImportSink : public com::Object<IVrnDownloadEvents> {
 public:
  STDMETHODIMP TasksChanges(long, VARIANT, long*) override { return S_OK; }
  STDMETHODIMP ConfigChanges(long, VARIANT) override { return S_OK; }
  STDMETHODIMP UtilityNotify(long, VARIANT, long) override { return S_OK; }
  STDMETHODIMP DeadTaskNotify(VARIANT) override { return S_OK; }
  STDMETHODIMP ReimportNotify(vrnTaskType type, long progress, long error, VARIANT config,
                              long cookie, long* stop) override {
    events.push_back({type, progress, error, com::Variant(config), cookie});
    // The event that reports the stop repeats the same progress with an error, so the check for
    // error 0 keeps the sink from asking a second time.
    if (stop_at_progress == progress && error == 0) *stop = 1;
    return S_OK;
  }

  struct Event {
    vrnTaskType type;
    long progress;
    long error;
    com::Variant config;
    long cookie;
  };
  std::vector<Event> events;
  // A progress that no test reports, so by default nothing is stopped.
  long stop_at_progress = -100;
};

std::wstring FieldOf(const com::Variant& config, size_t index) {
  const auto bytes = com::BytesOf(config.get());
  if (!bytes || bytes->size() < 8192) return L"<none>";
  base::ByteReader reader(bytes->subspan(2048 * index, 2048));
  const std::wstring text = reader.ReadUtf16(1024);
  return text.substr(0, text.find(L'\0'));
}

class ImporterTest : public testing::Test {
 protected:
  ImporterTest() {
    // The script outlives each test, so answers and counts of the one before have to go.
    script = {};
    // The table takes bare addresses, so the compiler cannot compare these signatures with those
    // the importer calls through. A changed signature has to be changed on both sides by hand.
    const std::pair<Name, void*> functions[] = {
        {Name::start_bt_reimport_task, reinterpret_cast<void*>(&StartBT)},
        {Name::get_bt_reimport_progress, reinterpret_cast<void*>(&BTProgress)},
        {Name::get_torrent_file_name, reinterpret_cast<void*>(&TorrentName)},
        {Name::get_bt_reimport_root_path, reinterpret_cast<void*>(&RootPath)},
        {Name::close_bt_reimport_task, reinterpret_cast<void*>(&CloseBT)},
        {Name::emule_tempfile_reimport2, reinterpret_cast<void*>(&StartEMule)},
        {Name::get_emule_tempfile_reimport_result, reinterpret_cast<void*>(&EMuleResult)},
        {Name::get_reimport_file_name, reinterpret_cast<void*>(&ReimportNames)},
        {Name::get_reimport_ed2k_link, reinterpret_cast<void*>(&ReimportLink)},
        {Name::erase_emule_tempfile_reimport_result, reinterpret_cast<void*>(&Erase)},
        {Name::get_final_filename, reinterpret_cast<void*>(&FinalName)},
        {Name::get_url_str, reinterpret_cast<void*>(&Addresses)},
    };
    for (const auto& [name, function] : functions) engine_.Set(name, function);
    connection_.Advise(manager_->identity(), IID_IVrnDownloadEvents, sink_.get());
  }

  HRESULT Import(const std::wstring& file, const com::Variant& extra = {},
                 const com::Variant& extra2 = {}) {
    // A value that no test expects, so a matching `error_` was written by this call and is not
    // left from the last one. The 9 passed below is the cookie that comes back in the events.
    error_ = -5;
    return importer_.ImportTempTask(manager_.get(), file, extra.get(), extra2.get(), 9, &error_);
  }

  // Builds the torrent import's extra argument: two 2048-byte UTF-16 fields, `first` at byte 0 and
  // the folder at byte 2048. Writing just the low byte of each unit is enough for ASCII, as the
  // high bytes and the terminators are already zero.
  static com::Variant BTParameter(std::wstring_view first) {
    base::Bytes bytes(4096);
    for (size_t i = 0; i < first.size(); ++i) bytes[2 * i] = static_cast<uint8_t>(first[i]);
    const std::wstring_view second = L"C:\\t\\";
    for (size_t i = 0; i < second.size(); ++i)
      bytes[2048 + 2 * i] = static_cast<uint8_t>(second[i]);
    return com::Variant::ByteArray(bytes);
  }

  // Members are destroyed in reverse order, so COM stays initialised until the connection, sink
  // and manager are gone. The engine table likewise has to come before the importer, which is
  // given its address.
  com::Apartment apartment_;
  ovix::test::TemporaryFolder folder_;
  DownloadEngineTable engine_;
  TempTaskImporter importer_{&engine_};
  com::Ptr<CVrnDownloadManager> manager_ = com::Make<CVrnDownloadManager>(0, nullptr);
  const com::Ptr<ImportSink> sink_ = com::Make<ImportSink>();
  com::Connection connection_;
  long error_ = 0;
};

// The final name is split at its last backslash into folder and name. Without a folder the import
// fails with error 3 and sends no event.
TEST_F(ImporterTest, AGenericImportNeedsAFolderInItsFinalName) {
  script.final_name = "C:\\d\\file.bin";
  ASSERT_EQ(Import(L"C:\\d\\file.bin.wxq.cfg"), S_OK);
  EXPECT_EQ(error_, 0);
  ASSERT_EQ(sink_->events.size(), 1u);
  EXPECT_EQ(sink_->events[0].type, vrnTaskType_Generic);
  EXPECT_EQ(sink_->events[0].progress, 100);
  EXPECT_EQ(FieldOf(sink_->events[0].config, 0), L"http://h/file.bin");
  EXPECT_EQ(FieldOf(sink_->events[0].config, 1), L"C:\\d\\");
  EXPECT_EQ(FieldOf(sink_->events[0].config, 2), L"file.bin");

  sink_->events.clear();
  script.final_name = "file.bin";
  EXPECT_EQ(Import(L"file.bin.wxq.cfg"), E_FAIL);
  EXPECT_EQ(error_, 3);
  EXPECT_TRUE(sink_->events.empty());
}

TEST_F(ImporterTest, ATorrentImportReportsItsProgressAndThenItsRecord) {
  // Without the extra argument a torrent import is refused, yet `error_` becomes 0, so the result
  // alone shows the failure.
  ASSERT_EQ(Import(L"C:\\t\\album.bc!"), E_FAIL);
  EXPECT_EQ(error_, 0);
  ASSERT_EQ(Import(L"C:\\t\\album.bc!", BTParameter(L"")), S_OK);
  EXPECT_EQ(error_, 0);
  // An empty first text is no text at all.
  EXPECT_EQ(script.first_text, "none");
  // One import at a time.
  EXPECT_EQ(Import(L"C:\\t\\other.bt.wxq", BTParameter(L"x")), E_FAIL);

  // The first poll takes 40 and reports it without a record. The second takes 100, sends the
  // record, closes the engine's task once and frees the importer for the next import.
  script.progress = {40, 100};
  importer_.Poll();
  ASSERT_EQ(sink_->events.size(), 1u);
  EXPECT_EQ(sink_->events[0].type, vrnTaskType_BT);
  EXPECT_EQ(sink_->events[0].progress, 40);
  EXPECT_EQ(sink_->events[0].config.type(), VT_EMPTY);
  EXPECT_EQ(sink_->events[0].cookie, 9);
  importer_.Poll();
  ASSERT_EQ(sink_->events.size(), 2u);
  EXPECT_EQ(sink_->events[1].progress, 100);
  EXPECT_EQ(sink_->events[1].error, 0);
  EXPECT_EQ(FieldOf(sink_->events[1].config, 0), L"C:\\t\\album.torrent");
  EXPECT_EQ(FieldOf(sink_->events[1].config, 1), L"C:\\t\\");
  EXPECT_EQ(script.closes, 1);
  EXPECT_FALSE(importer_.running());
  EXPECT_EQ(Import(L"C:\\t\\other.bt.wxq", BTParameter(L"x")), S_OK);
  EXPECT_EQ(script.first_text, "x");
}

TEST_F(ImporterTest, ASinkThatAsksToStopEndsTheImport) {
  ASSERT_EQ(Import(L"C:\\t\\album.bc!", BTParameter(L"")), S_OK);
  sink_->stop_at_progress = 30;
  script.progress = {30};
  importer_.Poll();
  // One poll sends two events: progress 30 with error 0, which the sink answers with a stop, then
  // 30 again with error 10.
  ASSERT_EQ(sink_->events.size(), 2u);
  EXPECT_EQ(sink_->events[1].progress, 30);
  EXPECT_EQ(sink_->events[1].error, 10);
  EXPECT_EQ(script.closes, 1);
  EXPECT_FALSE(importer_.running());
  importer_.Poll();
  EXPECT_EQ(sink_->events.size(), 2u);
}

TEST_F(ImporterTest, AnEMuleImportMovesItsFileToTheNewNameInItsFolder) {
  const std::wstring part = folder_ / L"001.part";
  script.data_file = part;
  ovix::test::WriteWholeFile(part, "");
  // The part file alone is not enough: without its `.met` companion the import ends with error 1.
  ASSERT_EQ(Import(part), E_FAIL);
  EXPECT_EQ(error_, 1);
  ovix::test::WriteWholeFile(part + L".met", "companion");
  ASSERT_EQ(Import(part), S_OK);
  EXPECT_EQ(error_, 0);

  // Nothing while no byte is done; a file of size 0 shows no share.
  importer_.Poll();
  EXPECT_TRUE(sink_->events.empty());
  script.done = 5;
  importer_.Poll();
  ASSERT_EQ(sink_->events.size(), 1u);
  EXPECT_EQ(sink_->events[0].progress, 0);

  // From here the engine calls the import finished, so the next poll asks for names and link,
  // renames the file and sends the record.
  script.emule_result = 1;
  script.new_name = "song.mp3";
  script.name = "song.mp3";
  importer_.Poll();
  ASSERT_EQ(sink_->events.size(), 2u);
  const auto& done = sink_->events[1];
  EXPECT_EQ(done.type, vrnTaskType_EMule);
  EXPECT_EQ(done.progress, 100);
  EXPECT_EQ(done.error, 0);
  EXPECT_EQ(FieldOf(done.config, 0), L"ed2k://|file|song.mp3|4|0123456789ABCDEF0123456789ABCDEF|/");
  EXPECT_EQ(FieldOf(done.config, 1), folder_.path());
  EXPECT_EQ(FieldOf(done.config, 2), L"song.mp3");
  EXPECT_TRUE(script.data_file_there_when_asked);
  EXPECT_FALSE(base::FileExists(part));
  EXPECT_TRUE(base::FileExists(folder_ / L"song.mp3"));
  EXPECT_FALSE(importer_.running());
}

// Each bad end gives error 1 without a record and leaves the part file in place, which is also
// what lets the next case import it again.
TEST_F(ImporterTest, AnEMuleImportKeepsOtherFilesAndFailsOnBadEnds) {
  const std::wstring part = folder_ / L"002.part";
  ovix::test::WriteWholeFile(part, "data");
  ovix::test::WriteWholeFile(part + L".met", "companion");
  ovix::test::WriteWholeFile(folder_ / L"taken.mp3", "someone's file");
  struct Case {
    const char* what;
    int32_t engine_error;
    std::string new_name;
  };
  const Case cases[] = {
      {"the engine's error", 7, "fine.mp3"},
      {"a name with a folder", 0, "..\\outside.mp3"},
      {"a name that is taken", 0, "taken.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink_->events.clear();
    // The case before left 1 here. Each import starts as unfinished and ends at its poll.
    script.emule_result = 0;
    ASSERT_EQ(Import(part), S_OK);
    script.emule_result = 1;
    script.emule_error = c.engine_error;
    script.new_name = c.new_name;
    script.name = "song.mp3";
    importer_.Poll();
    ASSERT_EQ(sink_->events.size(), 1u);
    EXPECT_EQ(sink_->events[0].error, 1);
    EXPECT_EQ(sink_->events[0].config.type(), VT_EMPTY);
    EXPECT_FALSE(importer_.running());
    EXPECT_TRUE(base::FileExists(part));
  }
  EXPECT_EQ(ovix::test::ReadWholeFile(folder_ / L"taken.mp3"), "someone's file");
  EXPECT_FALSE(base::FileExists(folder_ / L"fine.mp3"));
  // `..\outside.mp3` would land beside the test's folder. Cutting the path's final backslash makes
  // FolderOf return the parent instead of the folder itself.
  EXPECT_FALSE(base::FileExists(
      std::wstring(base::FolderOf(folder_.path().substr(0, folder_.path().size() - 1))) +
      L"outside.mp3"));
}

TEST_F(ImporterTest, AnImportEndsWithTheManagerThatStartedIt) {
  ASSERT_EQ(Import(L"C:\\t\\album.bc!", BTParameter(L"")), S_OK);
  // Detaching closes the engine's task at once and sends the sink no event.
  importer_.Detach(manager_.get());
  EXPECT_EQ(script.closes, 1);
  EXPECT_FALSE(importer_.running());
  // With an answer ready, a poll that still reached the engine would show up as an event of 50.
  script.progress = {50};
  importer_.Poll();
  EXPECT_TRUE(sink_->events.empty());
}

}  // namespace
}  // namespace ovix::haulder
