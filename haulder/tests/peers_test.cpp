// Torrent and ed2k tasks as a client in another process sees them: a copy of the service runs
// beside an engine whose peer tasks answer what the test writes into its script.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/base/bytes.h"
#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/ini_file.h"
#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "haulder/tests/expected_torrent.h"
#include "haulder/tests/service_client.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace ovix::haulder::test {
namespace {

using std::chrono::seconds;

// One record of a `TasksChanges` array.
struct Record {
  // The first four fields fill the 16 bytes at the start of a record and the change byte follows
  // at offset 16. The bytes keep the whole record from its size field on, so offsets count from
  // the start of the header.
  uint32_t size = 0;
  uint32_t type = 0;
  uint32_t id = 0;
  int32_t state = 0;
  uint8_t changed = 0;
  base::Bytes bytes;

  // Reads at an offset from the record's start, so At<uint64_t>(48) takes bytes 48 to 55. What
  // lies there depends on the record's type, which the caller has to know.
  template <class T>
  T At(size_t offset) const {
    return base::ByteReader(base::ByteSpan(bytes).subspan(offset)).Read<T>();
  }
};

// Follows each record's own size, so file records of 48 bytes and a task record of 120 can stand
// in one array. It stops without an error at the first record whose size can't be right, so tests
// also check how many records came back.
std::vector<Record> Split(const std::vector<uint8_t>& array) {
  std::vector<Record> records;
  base::ByteReader reader(array);
  while (reader.remaining() >= 16) {
    Record record;
    const size_t start = reader.position();
    record.size = reader.Read<uint32_t>();
    record.type = reader.Read<uint32_t>();
    record.id = reader.Read<uint32_t>();
    record.state = reader.Read<int32_t>();
    record.changed = reader.Read<uint8_t>();
    // A size below the 17 bytes already read would make the skip below negative, and in unsigned
    // arithmetic that wraps to a huge number: a size of 10 at the start of the array gives 10 -
    // 17.
    if (record.size < 17 || start + record.size > array.size()) break;
    record.bytes.assign(array.begin() + static_cast<ptrdiff_t>(start),
                        array.begin() + static_cast<ptrdiff_t>(start + record.size));
    // The header took 17 bytes, so a 48-byte record leaves 31 to skip before the next one begins.
    reader.Skip(start + record.size - reader.position());
    records.push_back(std::move(record));
  }
  return records;
}

// Joins the records of every array that the sink still holds, for checks that something appears in
// none of them. Clearing the sink's arrays first limits such a check to what arrives afterwards.
std::vector<Record> AllRecords(const Sink& sink) {
  std::vector<Record> all;
  for (const auto& [count, array] : sink.arrays) {
    auto records = Split(array);
    all.insert(all.end(), records.begin(), records.end());
  }
  return all;
}

// Gives nothing both when the read fails and when the value holds no byte array. The result is a
// copy, since the variant ends with this function.
std::optional<base::Bytes> BytesOf(IVrnTask* task, vrnTaskProperty key) {
  com::Variant value;
  if (FAILED(task->GetValue(key, value.put()))) return std::nullopt;
  const auto bytes = com::BytesOf(value.get());
  if (!bytes) return std::nullopt;
  return base::Bytes(bytes->begin(), bytes->end());
}

// Only a failed read gives nothing; a value of another kind gives the marker text. So EXPECT_FALSE
// on the result proves that the read failed, and an empty text is a result of its own.
std::optional<std::wstring> TextOf(IVrnTask* task, vrnTaskProperty key) {
  com::Variant value;
  if (FAILED(task->GetValue(key, value.put()))) return std::nullopt;
  return std::wstring(com::TextOf(value.get()).value_or(L"(not a text)"));
}

// An empty result compares unequal to any number, so tests can compare directly without first
// checking that the read succeeded.
std::optional<int64_t> NumberOf(IVrnTask* task, vrnTaskProperty key) {
  com::Variant value;
  if (FAILED(task->GetValue(key, value.put()))) return std::nullopt;
  return com::IntegerOf(value.get());
}

// The units are the field's fixed width, each two bytes long. The text ends at its first null;
// without one, find gives npos and substr keeps the whole field.
std::wstring Utf16At(const base::Bytes& bytes, size_t offset, uint32_t units) {
  const std::wstring text =
      base::ByteReader(base::ByteSpan(bytes).subspan(offset)).ReadUtf16(units);
  return text.substr(0, text.find(L'\0'));
}

// Spells ids made of one repeated byte: "01" twenty times is the 40 hex digits of a 20-byte id.
std::wstring Repeated(std::wstring_view text, int times) {
  std::wstring repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Writes a count and then that many 32-bit values: {1, 0, 1, 0} becomes 20 bytes, a 4 followed by
// the four values. The file selection reads the values as one flag per file, the download order as
// file indexes.
com::Variant IndexList(std::initializer_list<uint32_t> values) {
  base::ByteWriter writer;
  writer.Write<uint32_t>(static_cast<uint32_t>(values.size()));
  for (const uint32_t value : values) writer.Write<uint32_t>(value);
  return com::Variant::ByteArray(writer.bytes());
}

// The handler gets a place for its result even when the caller wants none.
HRESULT Invoke(IVrnTask* task, vrnTaskHandler handler, const com::Variant& in,
               com::Variant* out = nullptr) {
  com::Variant ignored;
  return task->InvokeHandler(handler, in.get(), (out ? out : &ignored)->put());
}

// Test and engine talk through two files beside the copied program: Script writes what the engine
// answers, and Calls reads which engine functions were called and with what. The program folder is
// shared by the tests, while each test makes its own clients and tasks.
class PeerTasksTest : public testing::Test {
 protected:
  // The service's copy and its engine, made once for all tests of the program.
  static void SetUpTestSuite() {
    // In a folder of its own the copied program finds the scripted Dunmere.dll next to it, and the
    // folder of the built program stays as it is.
    program_ = new ovix::test::TemporaryFolder();
    const std::wstring installed = base::ProgramFolder();
    ASSERT_TRUE(CopyFileW((installed + L"Haulder.exe").c_str(),
                          (program_->path() + L"Haulder.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(ovix::test::FixturePath(L"scripted\\Dunmere.dll").c_str(),
                          (program_->path() + L"Dunmere.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((installed + L"Tessarn.dll").c_str(),
                          (program_->path() + L"Tessarn.dll").c_str(), FALSE));
    wchar_t clsid[40] = {};
    // A GUID in braces takes 38 characters and a null, so 40 units are enough.
    StringFromGUID2(CLSID_VrnDownloadService, clsid, 40);
    // COM takes the program of a local server from this key, so creating the service's class
    // starts the copy and not an installed program.
    const auto server = base::RegistryKey::Create(
        HKEY_CLASSES_ROOT, std::wstring(L"CLSID\\") + clsid + L"\\LocalServer32");
    ASSERT_TRUE(server.WriteString(nullptr, program_->path() + L"Haulder.exe"));
  }
  static void TearDownTestSuite() {
    // Windows doesn't delete the file of a running program, so the service must have ended before
    // its folder goes. It ends by itself once no client holds it, which is why a reference leaked
    // by a test shows up here.
    EXPECT_TRUE(ovix::test::WaitUntil([] { return !ServiceRunning(); }));
    delete program_;
  }

  void SetUp() override {
    // Values left by an earlier test would steer the engine, and old lines in the log would
    // satisfy Called. The results are ignored because the files needn't exist.
    DeleteFileW((program_->path() + L"script.ini").c_str());
    DeleteFileW((program_->path() + L"calls.txt").c_str());
  }

  // A failed assertion returns from this function only; the test itself goes on with the failure
  // recorded.
  static void Script(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
    ASSERT_TRUE(base::IniFile(program_->path() + L"script.ini").SetString(section, key, value));
  }

  // Reads the log afresh at each call, one entry per line and without the carriage return that a
  // Windows line end leaves behind. No file yet means no calls yet.
  static std::vector<std::string> Calls() {
    const std::wstring path = program_->path() + L"calls.txt";
    if (!base::FileExists(path)) return {};
    std::istringstream text(ovix::test::ReadWholeFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  // Compares the start of a line, so the end of the prefix matters: "files=0 " with its space
  // doesn't match "files=0,2". It searches the log of the whole test, not just what was added
  // since the last check.
  static bool Called(const std::string& prefix) {
    const auto calls = Calls();
    return std::ranges::any_of(calls, [&](const std::string& c) { return c.starts_with(prefix); });
  }

  // A copy of the torrent that the build made with mktorrent, and what the reader of the build
  // found in it.
  std::wstring Torrent() {
    const std::wstring path = folder_ / L"album.torrent";
    // FALSE lets the copy replace an existing one, so a test may call this for a second task.
    EXPECT_TRUE(CopyFileW(ovix::test::FixturePath(L"album.torrent").c_str(), path.c_str(), FALSE));
    return path;
  }

  // The entry is a torrent's path or an ed2k link. The task is returned unstarted, so that a test
  // can read and set properties first; on failure the pointer is empty and the failure is already
  // recorded.
  com::Ptr<IVrnTask> CreateTask(Client& client, const std::wstring& entry) {
    com::Ptr<IVrnTask> task;
    EXPECT_EQ(client.manager->CreateTask(com::Variant::Text(entry).get(), task.put()), S_OK);
    if (task) task->SetValue(vrnTaskProp_FilePath, com::Variant::Text(download_.path()).get());
    return task;
  }

  // A torrent task with the files whose flags are set chosen, started, with its first report in;
  // nothing when any of it fails.
  com::Ptr<IVrnTask> StartTorrent(Client& client, std::initializer_list<uint32_t> selection) {
    const auto task = CreateTask(client, Torrent());
    // The selection goes in before the start, which passes the chosen files to the engine. Script
    // values meant for the first report have to be written before this function is called, since
    // it returns only once a report has come.
    if (!task || FAILED(task->SetValue(vrnTaskProp_BTFilesSelList, IndexList(selection).get())) ||
        FAILED(task->Start()) ||
        !ovix::test::WaitUntil([&] { return !client.sink->arrays.empty(); })) {
      return nullptr;
    }
    return task;
  }

  // A pointer, so that the folder can be deleted at a chosen moment, after the service has ended,
  // and not at the exit of the test program.
  static inline ovix::test::TemporaryFolder* program_ = nullptr;
  // COM has to outlast every client and task pointer. Those are locals of the test bodies, which
  // are gone before the fixture's members are destroyed.
  com::Apartment apartment_;
  ovix::test::TemporaryFolder folder_;
  ovix::test::TemporaryFolder download_;
};

// The task is never started here, so everything checked comes from the torrent alone.
TEST_F(PeerTasksTest, ATorrentOfMktorrentReadsAsAnIndependentReaderReadsIt) {
  Client client;
  const auto task = CreateTask(client, Torrent());
  ASSERT_TRUE(task);
  const auto [hash, title, files, trackers] = ReadExpectedTorrent();
  // Forty hex digits are the 20 bytes of the info hash. With the number of files fixed as well,
  // the loops below can't pass by having nothing to compare.
  ASSERT_EQ(hash.size(), 40u);
  ASSERT_EQ(files.size(), 4u);

  // The info hash is the task's content id before it ever starts.
  EXPECT_EQ(TextOf(task.get(), vrnTaskProp_CID), hash);
  EXPECT_EQ(TextOf(task.get(), vrnTaskProp_Title), title);
  EXPECT_EQ(TextOf(task.get(), vrnTaskProp_FileName), title);
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_TaskType), vrnTaskType_BT);
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_State), -1);

  const auto list = BytesOf(task.get(), vrnTaskProp_BTFilesList);
  ASSERT_TRUE(list);
  // A head of 20504 bytes is followed by 2616 bytes per file, so four files make 20504 + 10464 =
  // 30968. The head begins with the file count, the hash at offset 4 and the title at 24.
  ASSERT_EQ(list->size(), 20504u + 2616u * files.size());
  base::ByteReader head(*list);
  EXPECT_EQ(head.Read<uint32_t>(), files.size());
  EXPECT_EQ(base::ToWide(base::ToHex(head.ReadBytes(20))), hash);
  EXPECT_EQ(Utf16At(*list, 24, 1024), title);
  uint64_t total = 0;
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < files.size(); ++i) {
    // Copying the entry out lets the offsets below count from its own start; entry 1 covers bytes
    // 23120 to 25735 of the list.
    const base::Bytes entry(list->begin() + static_cast<ptrdiff_t>(20504 + 2616 * i),
                            list->begin() + static_cast<ptrdiff_t>(20504 + 2616 * (i + 1)));
    base::ByteReader reader(entry);
    EXPECT_EQ(reader.Read<uint32_t>(), 2616u);
    EXPECT_EQ(reader.Read<uint32_t>(), static_cast<uint32_t>(vrnTaskType_BTFile));
    ids.push_back(reader.Read<uint32_t>());
    EXPECT_EQ(reader.Read<int32_t>(), -1);
    // The skipped fields aren't checked. After them the file's size stands at offset 24, its index
    // at 40 and its selection flag at 48, right before the path at 52.
    reader.Skip(8);
    EXPECT_EQ(reader.Read<uint64_t>(), files[i].first);
    reader.Skip(8);
    EXPECT_EQ(reader.Read<uint32_t>(), i);
    reader.Skip(4);
    // Every file starts unselected.
    EXPECT_EQ(reader.Read<uint32_t>(), 0u);
    EXPECT_EQ(Utf16At(entry, 52, 1024), files[i].second);
    // The last part of the path, stored in a field of its own. For a path without a backslash
    // rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    EXPECT_EQ(Utf16At(entry, 2100, 256), files[i].second.substr(files[i].second.rfind(L'\\') + 1));
    total += files[i].first;
  }
  // File records are numbered from the counter of the task ids.
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1);
  // The total counts all files, chosen or not. The task's own size counts the selected ones, and
  // none is selected yet.
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_BTFilesTotalSize), static_cast<int64_t>(total));
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_FileSize), 0);

  const auto tracker_list = BytesOf(task.get(), vrnTaskProp_BTTrackerList);
  ASSERT_TRUE(tracker_list);
  // A count and then 2048 bytes, 1024 UTF-16 units, per tracker: two trackers would make 4100
  // bytes.
  ASSERT_EQ(tracker_list->size(), 4 + 2048 * trackers.size());
  for (size_t i = 0; i < trackers.size(); ++i)
    EXPECT_EQ(Utf16At(*tracker_list, 4 + 2048 * i, 1024), trackers[i]);

  const auto selection = BytesOf(task.get(), vrnTaskProp_BTFilesSelList);
  ASSERT_TRUE(selection);
  // The selection reads back in the form in which it is set: the count, then one flag per file.
  base::ByteWriter unselected;
  unselected.Write<uint32_t>(static_cast<uint32_t>(files.size()));
  unselected.WriteZeros(4 * files.size());
  EXPECT_EQ(*selection, unselected.bytes());
}

// The records of the task and of its files, in the order of one array: the files come first.
std::vector<Record> Newest(const Sink& sink) {
  // Callers take the task's own record with back() and must check for an empty result first, since
  // there may have been no report yet.
  return sink.arrays.empty() ? std::vector<Record>() : Split(sink.arrays.back().second);
}

TEST_F(PeerTasksTest, AFaultInsideTheEngineReachesTheCrashReporterAndTheServiceGoesOn) {
  const std::wstring note = program_->path() + L"CrashNote.txt";
  // The program folder outlives single tests, so a note from before would satisfy the checks
  // below.
  DeleteFileW(note.c_str());
  // Held by a pointer so that the test can let the client go before its own end and then watch the
  // service exit.
  auto client = std::make_unique<Client>();
  Script(L"bt", L"state", L"0");
  Script(L"bt", L"received", L"100");
  auto task = StartTorrent(*client, {1, 1, 1, 1});
  ASSERT_TRUE(task);

  // Inside a method: it fails, and the crash reporter that the service set up at its start has
  // written its note beside the program.
  Script(L"bt", L"fault", L"get_bt_peer_info_list");
  com::Variant peers;
  EXPECT_EQ(task->GetValue(vrnTaskProp_PeersInfo, peers.put()), E_FAIL);
  const std::string text = ovix::test::ReadWholeFile(note);
  EXPECT_NE(text.find("Product: Haulder\r\nVersion: "), std::string::npos) << text;
  EXPECT_NE(text.find("Haulder.exe"), std::string::npos) << text;
  // 0xc0000005 is the code Windows gives an access violation.
  EXPECT_NE(text.find("Exception: 0xc0000005"), std::string::npos) << text;
  Script(L"bt", L"fault", L"");
  // The same read succeeds once the fault is off, so the process and the task both outlived it.
  EXPECT_EQ(task->GetValue(vrnTaskProp_PeersInfo, peers.put()), S_OK);

  // Inside the heartbeat: that tick ends, and its timer stays stopped until the next Connect.
  Script(L"bt", L"fault", L"get_bt_task_info");
  // The pause has to be long enough for a tick to run into the fault before the script turns it
  // off again.
  ovix::test::PumpFor(std::chrono::seconds(3));
  Script(L"bt", L"fault", L"");
  Script(L"bt", L"received", L"5000");
  // The task's record comes last, with the received bytes at offset 64. The script said 100 until
  // the fault was off, so 5000 can only come from a later tick.
  const auto received = [&] {
    const auto records = Newest(*client->sink);
    return !records.empty() && records.back().At<uint64_t>(64) == 5000;
  };
  ovix::test::PumpFor(std::chrono::seconds(3));
  EXPECT_FALSE(received());
  // The task still answers with its running state; only the reports have stopped.
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_State), 0);
  {
    // A second client connects and so sets the stopped timer going again, and the report then
    // reaches the first client's sink.
    Client another;
    EXPECT_TRUE(ovix::test::WaitUntil(received));
  }
  // The faulting tick never gave back the references that it held, but the objects behind them end
  // with their client all the same, and so the service ends by itself.
  task = nullptr;
  client.reset();
  EXPECT_TRUE(ovix::test::WaitUntil([] { return !ServiceRunning(); }));
}

// Takes one torrent through its life, each part building on the state that the one before left:
// selection, start, changes while it runs, seeding, the engine's end and a new upload.
TEST_F(PeerTasksTest, ChoosesFilesReportsThemFirstSeedsAndListsPeers) {
  Client client;
  const auto task = CreateTask(client, Torrent());
  ASSERT_TRUE(task);
  // A selection must name every file; one that doesn't changes nothing.
  EXPECT_EQ(task->SetValue(vrnTaskProp_BTFilesSelList, IndexList({1, 0}).get()), E_FAIL);
  // The array claims four flags and holds none. The length is given because the text contains
  // nulls, at which a string view made from the bare literal would end.
  const auto short_array =
      com::Variant::ByteArray(base::AsBytes(std::string_view("\x04\0\0\0", 4)));
  EXPECT_EQ(task->SetValue(vrnTaskProp_BTFilesSelList, short_array.get()), E_FAIL);
  ASSERT_EQ(task->SetValue(vrnTaskProp_BTFilesSelList, IndexList({1, 0, 1, 0}).get()), S_OK);
  // Both files are selected, and still an order is refused before the start; one is accepted below
  // while the task runs.
  EXPECT_EQ(task->SetValue(vrnTaskProp_BTDownloadOrder, IndexList({2, 0}).get()), E_FAIL);
  const std::wstring seed_url = L"http://seeds.test/album.torrent";
  // The link wraps the address between AA and ZZ in Base64. The service has to unwrap it, as the
  // plain address in the engine's log shows further down.
  const std::wstring quillon =
      L"quillon://" +
      base::ToWide(base::Base64Encode(base::AsBytes("AA" + base::ToNarrow(seed_url) + "ZZ")));
  ASSERT_EQ(task->SetValue(vrnTaskProp_BTSeedURL, com::Variant::Text(quillon).get()), S_OK);
  ASSERT_EQ(task->SetValue(vrnTaskProp_BTSeedRefURL, com::Variant::Text(L"http://ref.test/").get()),
            S_OK);

  Script(L"bt", L"state", L"0");
  // The second number is the bytes received, the first the engine's own status of the file. The
  // service translates that status: 1 is reported as state 0, and 0 as state 10.
  Script(L"bt", L"file0", L"1,400");
  Script(L"bt", L"file2", L"0,0");
  Script(L"bt", L"peers", L"3");
  ASSERT_EQ(task->Start(), S_OK);
  EXPECT_TRUE(
      Called("create_new_bt_task files=0,2 trackers=http://tracker.test/announce,"
             "http://backup.test/announce"));
  EXPECT_TRUE(Called("set_bt_task_stat_para http://seeds.test/album.torrent|http://ref.test/||1"));

  // The first report: both selected files, 48 bytes each, and then the task's 120.
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return !client.sink->arrays.empty(); }));
  {
    const auto& [count, array] = client.sink->arrays.front();
    EXPECT_EQ(count, 3);
    EXPECT_EQ(array.size(), 48u + 48u + 120u);
    const auto records = Split(array);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, static_cast<uint32_t>(vrnTaskType_BTFile));
    EXPECT_EQ(records[0].state, 0);
    // In a file's record the received bytes stand at offset 32 and the file's index in the torrent
    // at 40.
    EXPECT_EQ(records[0].At<uint64_t>(32), 400u);
    EXPECT_EQ(records[0].At<uint32_t>(40), 0u);
    EXPECT_EQ(records[1].state, 10);
    EXPECT_EQ(records[1].At<uint32_t>(40), 2u);
    EXPECT_EQ(records[2].type, static_cast<uint32_t>(vrnTaskType_BT));
    EXPECT_EQ(records[2].size, 120u);
    EXPECT_EQ(records[2].state, 0);
    // Files 0 and 2 are 1000 and 5 bytes long, hence 1005; the received bytes are 400 + 0, and the
    // 3 is the scripted number of peers.
    EXPECT_EQ(records[2].At<uint64_t>(40), 1005u);
    EXPECT_EQ(records[2].At<uint64_t>(48), 400u);
    EXPECT_EQ(records[2].At<uint32_t>(88), 3u);
  }
  // The size of a torrent task is that of its selected files.
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_FileSize), 1000 + 5);

  // One file changes: its record and the task's, nothing of the other file.
  client.sink->arrays.clear();
  // The sink was emptied just before, so the wait ends with a report of this change and not with
  // an older one.
  Script(L"bt", L"file0", L"1,800");
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return !client.sink->arrays.empty(); }));
  {
    const auto records = Newest(*client.sink);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].At<uint32_t>(40), 0u);
    EXPECT_EQ(records[0].At<uint64_t>(32), 800u);
    EXPECT_EQ(records[1].size, 120u);
  }

  // Switching a file off sends its record once more, with state -1, and then never again.
  client.sink->arrays.clear();
  // The file's index is in the upper 32 bits and its new flag in the lower: 2 << 32 is file 2 with
  // flag 0.
  ASSERT_EQ(Invoke(task.get(), vrnTaskHandler_ResetBTDownloadFile,
                   com::Variant::Integer(VT_UI8, int64_t{2} << 32)),
            S_OK);
  EXPECT_TRUE(Called("reset_bt_task_need_download_file 0"));
  // There is no wait, because the report has to have arrived by the time the handler returns.
  ASSERT_FALSE(client.sink->arrays.empty());
  {
    const auto records = Newest(*client.sink);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].At<uint32_t>(40), 2u);
    EXPECT_EQ(records[0].state, -1);
  }
  // Four files are numbered 0 to 3, so index 4 is refused. The shift binds tighter than the bar,
  // which leaves the flag 1 in the lower half.
  EXPECT_EQ(Invoke(task.get(), vrnTaskHandler_ResetBTDownloadFile,
                   com::Variant::Integer(VT_UI8, int64_t{4} << 32 | 1)),
            E_FAIL);
  client.sink->arrays.clear();
  // Both files change, but only file 0 is still switched on. Its change is what ends the wait, so
  // the check that follows has a report to look at.
  Script(L"bt", L"file2", L"1,3");
  Script(L"bt", L"file0", L"1,900");
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return !client.sink->arrays.empty(); }));
  // In the task's own record offset 40 is the low half of its size, which is far from 2, so the
  // check holds for both kinds of record.
  for (const Record& record : AllRecords(*client.sink)) EXPECT_NE(record.At<uint32_t>(40), 2u);

  // While it runs: the order, a file to play first, its play address.
  ASSERT_EQ(task->SetValue(vrnTaskProp_BTDownloadOrder, IndexList({0}).get()), S_OK);
  EXPECT_TRUE(Called("set_bt_file_download_order 0"));
  EXPECT_EQ(task->SetValue(vrnTaskProp_BTDownloadOrder, IndexList({9}).get()), E_FAIL);
  // The engine gets the file to play ahead of file 0. Index 4 is past the last file and is
  // refused.
  ASSERT_EQ(Invoke(task.get(), vrnTaskHandler_BTKivList, com::Variant::Integer(VT_I4, 3)), S_OK);
  EXPECT_TRUE(Called("set_kiv_priority_list 3,0"));
  EXPECT_EQ(Invoke(task.get(), vrnTaskHandler_BTKivList, com::Variant::Integer(VT_I4, 4)), E_FAIL);

  // Peers, as many as the engine lists up to a bound.
  Script(L"bt", L"peers_listed", L"2");
  auto peers = BytesOf(task.get(), vrnTaskProp_PeersInfo);
  ASSERT_TRUE(peers);
  // A type and a count, then 328 bytes per peer, so two peers make 8 + 656 = 664.
  ASSERT_EQ(peers->size(), 8u + 2 * 328u);
  base::ByteReader peer(*peers);
  EXPECT_EQ(peer.Read<uint32_t>(), static_cast<uint32_t>(vrnTaskType_BT));
  EXPECT_EQ(peer.Read<uint32_t>(), 2u);
  EXPECT_EQ(peer.Read<uint32_t>(), 328u);
  // The size of the first peer is already read; 324 bytes more lead to the second.
  peer.Skip(328 - 4);
  EXPECT_EQ(peer.Read<uint32_t>(), 328u);
  EXPECT_EQ(peer.Read<uint32_t>(), 1u);
  EXPECT_EQ(peer.Read<uint32_t>(), 1001u);
  EXPECT_EQ(Utf16At(*peers, 8 + 328 + 52, 64), L"peer1");
  EXPECT_EQ(Utf16At(*peers, 8 + 328 + 180, 64), L"client");
  EXPECT_EQ(Utf16At(*peers, 8 + 328 + 308, 8), L"BT");
  Script(L"bt", L"peers_listed", L"20000");
  peers = BytesOf(task.get(), vrnTaskProp_PeersInfo);
  ASSERT_TRUE(peers);
  // The engine offers 20000 peers, and the count at offset 4 stops at 5000.
  EXPECT_EQ(base::ByteReader(base::ByteSpan(*peers).subspan(4)).Read<uint32_t>(), 5000u);
  EXPECT_TRUE(Called("release_bt_peer_info_list"));

  // Complete is not the end: the task seeds, keeps its engine task and is not stopped.
  Script(L"bt", L"file0", L"2,1000");
  Script(L"bt", L"file2", L"2,5");
  Script(L"bt", L"state", L"11");
  Script(L"bt", L"ids", L"1");
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return NumberOf(task.get(), vrnTaskProp_State) == 11; }));
  com::Variant cid;
  ASSERT_EQ(Invoke(task.get(), vrnTaskHandler_GetBTFileCID, com::Variant::Integer(VT_I4, 0), &cid),
            S_OK);
  EXPECT_EQ(com::TextOf(cid.get()), Repeated(L"01", 20));
  client.sink->arrays.clear();
  // Several updates pass in this time. Had the service stopped the task, a record with state -1
  // would be among those collected.
  ovix::test::PumpFor(seconds(3));
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_State), 11);
  for (const Record& record : AllRecords(*client.sink)) EXPECT_NE(record.state, -1);

  // The engine's end is the task's: the service stops it, and its last records say -1.
  Script(L"bt", L"state", L"12");
  ASSERT_TRUE(ovix::test::WaitUntil([&] {
    const auto records = Newest(*client.sink);
    return !records.empty() && records.back().state == -1;
  }));
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_State), -1);

  // Without its engine task, it may seed again from the same torrent, with the same files.
  Script(L"bt", L"state", L"11");
  ASSERT_EQ(task->StartUpload(), S_OK);
  // File 2 was switched off earlier, so only file 0 is seeded; the space after it rules out a
  // longer list.
  EXPECT_TRUE(Called("create_upload_bt_task files=0 "));
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return NumberOf(task.get(), vrnTaskProp_State) == 11; }));
  // A second start succeeds but makes no further engine task, which the count of one proves.
  EXPECT_EQ(task->StartUpload(), S_OK);
  EXPECT_EQ(
      std::ranges::count_if(
          Calls(), [](const std::string& c) { return c.starts_with("create_upload_bt_task"); }),
      1);
}

// The name is percent-encoded UTF-8: %E6%AD%8C is the single character U+6B4C and %20 a space. The
// size in bytes and the 32 hex digits of the file's hash follow.
constexpr wchar_t kLink[] =
    L"ed2k://|file|%E6%AD%8C%20live.mp3|4000000|0123456789ABCDEF0123456789ABCDEF|/";

// Only one of the two clients sets the configuration path. Its task alone may use it, which shows
// that the setting belongs to a client and not to the whole service.
TEST_F(PeerTasksTest, AnEd2kTaskUsesItsClientsConfigurationAndSeedsUntilTheEngineEnds) {
  Client with_path;
  Client without_path;
  ASSERT_EQ(with_path.manager->SetDownloadConfig(vrnDownloadCfg_EMuleCfgPath,
                                                 com::Variant::Text(L"C:\\emule-config").get()),
            S_OK);
  const auto task = CreateTask(with_path, kLink);
  const auto plain = CreateTask(without_path, kLink);
  ASSERT_TRUE(task && plain);
  // What the link gives is there before the start; what needs the engine's task is not.
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_TaskType), vrnTaskType_EMule);
  EXPECT_EQ(TextOf(task.get(), vrnTaskProp_EMuleFileHash), L"0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(TextOf(task.get(), vrnTaskProp_FileName), L"\u6b4c live.mp3");
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_FileSize), 4000000);
  EXPECT_FALSE(TextOf(task.get(), vrnTaskProp_EMuleAICHHash));
  EXPECT_FALSE(TextOf(task.get(), vrnTaskProp_EMuleBCID));
  // Unlike the two ids above, this one reads as an empty text before the start. Once the engine
  // task exists the read fails until the engine has the id.
  EXPECT_EQ(TextOf(task.get(), vrnTaskProp_EMuleGCID), L"");

  ASSERT_EQ(task->Start(), S_OK);
  ASSERT_EQ(plain->Start(), S_OK);
  const std::string folder = base::ToNarrow(download_.path());
  // The bytes b8 e8 are U+6B4C in the Chinese code page 936, so the engine gets the name in that
  // encoding and not in UTF-8.
  EXPECT_TRUE(Called("create_new_emule_task2 folder=" + folder +
                     " name=\xb8\xe8 live.mp3 configuration=C:\\emule-config"));
  // Without a path the call is a different one. The space before "folder" keeps the line of
  // create_new_emule_task2 from matching.
  EXPECT_TRUE(Called("create_new_emule_task folder=" + folder +
                     " name=\xb8\xe8 live.mp3 configuration=(none)"));

  // Connection events are read on every fifth update only: none yet.
  com::Variant log;
  EXPECT_EQ(task->GetValue(vrnTaskProp_ConnectionInfo, log.put()), E_FAIL);

  // The first report comes with state 0, since everything else is new.
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return !with_path.sink->arrays.empty(); }));
  {
    const auto& [count, array] = with_path.sink->arrays.front();
    EXPECT_EQ(count, 1);
    ASSERT_EQ(array.size(), 4224u);
    const auto records = Split(array);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, static_cast<uint32_t>(vrnTaskType_EMule));
    EXPECT_EQ(records[0].state, 0);
    EXPECT_EQ(records[0].At<uint64_t>(40), 4000000u);
    // The hash is stored as 16 raw bytes at offset 96, and the name follows at 112.
    EXPECT_EQ(base::ToHex(base::ByteSpan(records[0].bytes).subspan(96, 16)),
              "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(Utf16At(records[0].bytes, 112, 1024), L"\u6b4c live.mp3");
  }

  // The engine has no ids for the file yet: the read fails rather than answer an empty text.
  EXPECT_FALSE(TextOf(task.get(), vrnTaskProp_EMuleGCID));

  // The values all differ, so a field written to the wrong offset can't pass for another.
  Script(L"emule", L"received", L"1500");
  Script(L"emule", L"completed", L"1200");
  Script(L"emule", L"all_peers", L"9");
  Script(L"emule", L"seeds", L"4");
  Script(L"emule", L"p2sp", L"77");
  Script(L"emule", L"temp_path", L"C:\\temp\\part.met");
  Script(L"emule", L"peers_listed", L"2");
  Script(L"emule", L"digests", L"1");
  ASSERT_TRUE(ovix::test::WaitUntil([&] {
    const auto records = Newest(*with_path.sink);
    return !records.empty() && records[0].At<uint64_t>(48) == 1200;
  }));
  {
    const auto record = Newest(*with_path.sink)[0];
    EXPECT_EQ(record.At<uint64_t>(72), 1500u);
    EXPECT_EQ(record.At<uint32_t>(56), 9u);
    EXPECT_EQ(record.At<uint32_t>(64), 4u);
    EXPECT_EQ(record.At<uint32_t>(92), 77u);
    EXPECT_EQ(Utf16At(record.bytes, 2160, 1024), L"C:\\temp\\part.met");
    // The change flags: completed, peers in all, seeds, received, P2SP speed and the path.
    const base::ByteSpan flags = base::ByteSpan(record.bytes).subspan(4208, 16);
    // One byte per field in the last 16 bytes of the record. Bytes 4, 5, 7, 9, 12 and 15 are set;
    // the name and the size, unchanged since the first report, are not marked.
    EXPECT_EQ(base::Bytes(flags.begin(), flags.end()),
              (base::Bytes{0, 0, 0, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1}));
  }
  EXPECT_EQ(TextOf(task.get(), vrnTaskProp_EMuleTempFilePath), L"C:\\temp\\part.met");
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_EMuleP2spSpd), 77);
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_EMuleSeed), 4);
  EXPECT_EQ(TextOf(task.get(), vrnTaskProp_EMuleAICHHash), Repeated(L"03", 20));
  EXPECT_EQ(TextOf(task.get(), vrnTaskProp_EMuleBCID), L"0404040404040404");
  const auto peers = BytesOf(task.get(), vrnTaskProp_PeersInfo);
  ASSERT_TRUE(peers);
  // An ed2k peer takes 864 bytes where a torrent's takes 328; the head of 8 bytes is the same
  // size.
  ASSERT_EQ(peers->size(), 8u + 2 * 864u);
  {
    base::ByteReader reader(base::ByteSpan(*peers).subspan(8 + 864));
    EXPECT_EQ(reader.Read<uint32_t>(), 864u);
    EXPECT_EQ(reader.Read<uint32_t>(), 2001u);
    EXPECT_EQ(reader.Read<uint32_t>(), 1u);
    EXPECT_EQ(reader.Read<uint16_t>(), 4662u);
    // The text fields lie back to back: 128 units from 54 end at 310, 256 units from there end at
    // 822, and 20 more end at 862.
    EXPECT_EQ(Utf16At(*peers, 8 + 864 + 54, 128), L"client");
    EXPECT_EQ(Utf16At(*peers, 8 + 864 + 310, 256), L"peer1");
    EXPECT_EQ(Utf16At(*peers, 8 + 864 + 822, 20), L"10.0.0.1");
  }

  ASSERT_TRUE(ovix::test::WaitUntil(
      [&] { return SUCCEEDED(task->GetValue(vrnTaskProp_ConnectionInfo, log.put())); }));
  EXPECT_EQ(com::BytesOf(log.get())->size(), 4u + 520u);

  // Complete, it seeds: the service leaves it running, and an upload start keeps its engine task.
  Script(L"emule", L"state", L"11");
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return NumberOf(task.get(), vrnTaskProp_State) == 11; }));
  EXPECT_EQ(task->StartUpload(), S_OK);
  EXPECT_FALSE(Called("create_upload_emule_task"));
  ovix::test::PumpFor(seconds(3));
  EXPECT_EQ(NumberOf(task.get(), vrnTaskProp_State), 11);

  Script(L"emule", L"state", L"12");
  ASSERT_TRUE(ovix::test::WaitUntil([&] {
    const auto records = Newest(*with_path.sink);
    return !records.empty() && records.back().state == -1;
  }));
  // Read while the engine task lived, the ids stay.
  EXPECT_EQ(TextOf(task.get(), vrnTaskProp_EMuleGCID), Repeated(L"02", 20));
}

TEST_F(PeerTasksTest, GoesOnFromTheEnginesDataUnlessToldToStartAnew) {
  Client client;
  Script(L"bt", L"temporary_file", L"1");
  const auto continued = CreateTask(client, Torrent());
  ASSERT_EQ(continued->Start(), S_OK);
  EXPECT_TRUE(Called("is_bt_tempfile_exist folder=" + base::ToNarrow(download_.path())));
  // No file was selected, so the list is empty, and the space after the equals sign makes sure of
  // that.
  EXPECT_TRUE(Called("create_continued_bt_task files= "));
  const auto fresh = CreateTask(client, Torrent());
  // True is -1 in a VT_BOOL variant, not 1.
  ASSERT_EQ(fresh->SetValue(vrnTaskProp_ForceNewTask, com::Variant::Integer(VT_BOOL, -1).get()),
            S_OK);
  ASSERT_EQ(fresh->Start(), S_OK);
  // The engine still reports a temporary file, but the property wins. The first task logged a
  // continued start, so this line can only come from the second.
  EXPECT_TRUE(Called("create_new_bt_task files= "));

  // The engine finds what an ed2k download left in its folder.
  const auto first_link = CreateTask(client, kLink);
  ASSERT_EQ(first_link->Start(), S_OK);
  EXPECT_TRUE(Called("create_new_emule_task "));
  EXPECT_FALSE(Called("create_continued_emule_task "));
  // Both files carry the decoded name that the link gives. They are written after the first start,
  // so the same link begins anew before them and continues after them.
  ovix::test::WriteWholeFile(download_ / L"\u6b4c live.mp3.wxq", "partial");
  ovix::test::WriteWholeFile(download_ / L"\u6b4c live.mp3.wxq.cfg", "state");
  const auto again = CreateTask(client, kLink);
  ASSERT_EQ(again->Start(), S_OK);
  EXPECT_TRUE(Called("create_continued_emule_task "));
}

TEST_F(PeerTasksTest, NamesThatWouldLeaveTheFolderMakeNoTask) {
  Client client;
  // %5C is a backslash and %3A a colon, so the names decode to "..\evil.exe" and "C:\evil.exe".
  // The task is still made; it is the start that fails.
  for (const wchar_t* link : {
           L"ed2k://|file|..%5Cevil.exe|10|0123456789ABCDEF0123456789ABCDEF|/",
           L"ed2k://|file|C%3A%5Cevil.exe|10|0123456789ABCDEF0123456789ABCDEF|/",
       }) {
    const auto task = CreateTask(client, link);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->Start(), E_FAIL) << link;
  }
  // A bencoded torrent with one file whose path is ".." and "evil.exe". Each text carries its
  // length in front, as in 8:evil.exe, so a changed name needs a changed number.
  const std::string info =
      "d5:filesld6:lengthi3e4:pathl2:..8:evil.exeee4:name5:album12:piece "
      "lengthi16384e6:pieces0:e";
  const std::wstring torrent = folder_ / L"escape.torrent";
  ovix::test::WriteWholeFile(torrent, "d4:info" + info + "e");
  const auto task = CreateTask(client, torrent);
  ASSERT_TRUE(task);
  // A torrent is refused earlier than a link: its file list can't be read even before the start.
  EXPECT_FALSE(BytesOf(task.get(), vrnTaskProp_BTFilesList));
  EXPECT_EQ(task->Start(), E_FAIL);
  // The torrent's name is "album", so one step up from that folder would put the file directly
  // into the download folder.
  EXPECT_FALSE(base::FileExists(download_.path() + L"evil.exe"));
}

TEST_F(PeerTasksTest, AFailedQueryReportsNothingAndLeavesNothingMarked) {
  Client client;
  Script(L"bt", L"file0", L"1,10");
  Script(L"bt", L"file1", L"1,20");
  const auto task = StartTorrent(client, {1, 1, 0, 0});
  ASSERT_TRUE(task);

  // The engine fails while a file changes: nothing is reported, and once it answers again with
  // the same values, only what differs from the last report comes.
  Script(L"bt", L"fail", L"1");
  Script(L"bt", L"file0", L"1,30");
  ovix::test::PumpFor(seconds(3));
  // The first pause lets a report that was already on its way arrive. After the clearing, two more
  // seconds have to stay silent.
  client.sink->arrays.clear();
  ovix::test::PumpFor(seconds(2));
  EXPECT_TRUE(client.sink->arrays.empty());
  Script(L"bt", L"fail", L"0");
  // Now the task's query works again and only that of file 1 fails, so the new 40 of that file
  // must not show up in the report.
  Script(L"bt", L"failing_file", L"1");
  Script(L"bt", L"file1", L"1,40");
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return !client.sink->arrays.empty(); }));
  const auto& [count, array] = client.sink->arrays.front();
  const auto records = Split(array);
  EXPECT_EQ(static_cast<size_t>(count), records.size());
  ASSERT_EQ(records.size(), 2u);
  // File 0 went from 10 to 30 while the engine was failing. The change isn't lost, because the
  // failed queries left the last reported value as it was.
  EXPECT_EQ(records[0].At<uint32_t>(40), 0u);
  EXPECT_EQ(records[0].At<uint64_t>(32), 30u);
  EXPECT_EQ(records[1].size, 120u);
}

}  // namespace
}  // namespace ovix::haulder::test
