// The service as its clients see it: this program is the client, and COM starts Haulder.exe.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/base/content_id.h"
#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/handle.h"
#include "common/base/module.h"
#include "common/base/path.h"
#include "common/base/peer_id.h"
#include "common/base/registry.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "common/com/bstr.h"
#include "common/com/create.h"
#include "haulder/tests/service_client.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace ovix::haulder::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::optional<int32_t> StateOf(IVrnTask* task) {
  com::Variant state;
  if (FAILED(task->GetValue(vrnTaskProp_State, state.put()))) return std::nullopt;
  return static_cast<int32_t>(com::IntegerOf(state.get()).value_or(-2));
}

std::optional<std::wstring> PeerId() {
  return base::RegistryKey::Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quillon Network\\Haulder")
      .ReadString(L"PeerID");
}

class ServiceTest : public testing::Test {
 protected:
  void WaitForServiceEnd() {
    ASSERT_TRUE(ovix::test::WaitUntil([] { return !ServiceRunning(); }));
  }

  com::Apartment apartment_;
  ovix::test::TemporaryFolder folder_;
  ovix::test::HttpServer server_;
  const std::string content_ = ovix::test::RandomBytes(1'500'000);
};

TEST_F(ServiceTest, DownloadsRealBytesAndReportsEverySecond) {
  server_.Route("/codec/setup.exe", {.body = content_, .bytes_per_second = 400'000});
  {
    Client client;
    const auto task = client.CreateTask(server_.Url(L"/codec/setup.exe"), folder_.path());
    ASSERT_TRUE(task);
    EXPECT_EQ(StateOf(task.get()), -1);
    ASSERT_EQ(task->Start(), S_OK);
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return HasState(*client.sink, 11); }));

    const auto& records = client.sink->records;
    ASSERT_GE(records.size(), 3u);
    for (size_t i = 1; i < records.size(); ++i) {
      EXPECT_EQ(records[i].size, 2168u);
      EXPECT_EQ(records[i].type, 1u);
      EXPECT_GE(records[i].completed, records[i - 1].completed);
    }
    EXPECT_TRUE(std::ranges::any_of(records, [](const TaskRecord& r) { return r.speed > 0; }));
    EXPECT_EQ(records.back().file_name, L"setup.exe");
    EXPECT_EQ(records.back().completed, content_.size());
    // The heartbeat reports about once a second while bytes arrive.
    const auto& ticks = client.sink->event_ticks;
    for (size_t i = 2; i < ticks.size(); ++i) EXPECT_LT(ticks[i] - ticks[i - 1], 2500u);
    EXPECT_TRUE(ovix::test::ReadWholeFile(folder_ / L"setup.exe") == content_);
    EXPECT_FALSE(base::FileExists(folder_ / L"setup.exe.wxq"));

    // The ended task is stopped by the service: its last record says -1, and it still answers.
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return records.back().state == -1; }));
    EXPECT_EQ(task->Stop(), S_OK);
    EXPECT_EQ(task->Pause(), E_FAIL);
    com::Variant id;
    ASSERT_EQ(task->GetValue(vrnTaskProp_CID, id.put()), S_OK);
    EXPECT_EQ(base::ToUtf8(com::TextOf(id.get()).value_or(L"")),
              base::ComputeContentId(folder_ / L"setup.exe"));
  }
  WaitForServiceEnd();
}

TEST_F(ServiceTest, GoesOnAfterARestartOfTheService) {
  server_.Route("/update.pkg", {.body = content_, .ranges = true, .bytes_per_second = 300'000});
  {
    Client client;
    const auto task = client.CreateTask(server_.Url(L"/update.pkg"), folder_.path());
    ASSERT_EQ(task->Start(), S_OK);
    ASSERT_TRUE(ovix::test::WaitUntil([&] {
      return !client.sink->records.empty() && client.sink->records.back().completed > 400'000;
    }));
  }
  // Unused, the service stops its tasks, keeps their state and ends by itself.
  WaitForServiceEnd();
  const auto peer_id = PeerId();
  ASSERT_TRUE(peer_id);
  // The machine's one id, as the engine hands it out.
  EXPECT_EQ(*peer_id, base::ToWide(base::MachinePeerId().value_or("")));
  ASSERT_TRUE(base::FileExists(folder_ / L"update.pkg.wxq.cfg"));

  server_.Route("/update.pkg", {.body = content_, .ranges = true});
  Client client;
  const auto task = client.CreateTask(server_.Url(L"/update.pkg"), folder_.path());
  ASSERT_EQ(task->Start(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return HasState(*client.sink, 11); }));
  EXPECT_TRUE(ovix::test::ReadWholeFile(folder_ / L"update.pkg") == content_);
  const std::string range = server_.requests().back().Header("range");
  EXPECT_TRUE(range.starts_with("bytes=")) << range;
  EXPECT_NE(range, "bytes=0-");
  EXPECT_EQ(PeerId(), peer_id);
}

TEST_F(ServiceTest, AQuickRestartShowsTheSpeedOfTheNewRun) {
  constexpr uint64_t kRate = 200'000;
  const std::string content = ovix::test::RandomBytes(4'000'000);
  server_.Route("/film.mkv", {.body = content, .ranges = true, .bytes_per_second = kRate});
  Client client;
  const auto task = client.CreateTask(server_.Url(L"/film.mkv"), folder_.path());
  ASSERT_EQ(task->Start(), S_OK);
  const auto& records = client.sink->records;
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return !records.empty() && records.back().speed > 0; }));
  // Our engine has no GCID for a URL task: the read fails rather than answer an empty text.
  com::Variant gcid;
  EXPECT_EQ(task->GetValue(vrnTaskProp_GenericGCID, gcid.put()), E_FAIL);

  ASSERT_EQ(task->Stop(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return records.back().state == -1; }));
  const size_t restart = records.size();
  ASSERT_EQ(task->Start(), S_OK);
  // The engine counts the new run's bytes from 0. From its second second on the speed is that
  // run's, not 0 as a window holding the last run's larger counts would give.
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return records.size() >= restart + 4; }));
  for (size_t i = restart + 2; i < restart + 4; ++i) {
    EXPECT_EQ(records[i].state, 0);
    EXPECT_GT(records[i].speed, kRate / 4) << i - restart;
    EXPECT_LT(records[i].speed, kRate * 4) << i - restart;
  }
}

TEST_F(ServiceTest, APreDownloadStartsBeforeItsFolderIsKnownAndGoesOnThere) {
  server_.Route("/trailer.mp4", {.body = content_, .ranges = true, .bytes_per_second = 300'000});
  Client client;
  com::Ptr<IVrnTask> task;
  ASSERT_EQ(client.manager->CreateTask(com::Variant::Text(server_.Url(L"/trailer.mp4")).get(),
                                       task.put()),
            S_OK);
  ASSERT_EQ(task->SetValue(vrnTaskProp_Predownload, com::Variant::Integer(VT_BOOL, -1).get()),
            S_OK);
  ASSERT_EQ(task->Start(), S_OK);
  const auto& records = client.sink->records;
  ASSERT_TRUE(ovix::test::WaitUntil(
      [&] { return !records.empty() && records.back().completed > 200'000; }));
  EXPECT_EQ(records.back().state, 0);
  EXPECT_FALSE(base::FileExists(folder_ / L"trailer.mp4.wxq"));

  // The second start names the folder and the file; the download goes on there, not anew.
  ASSERT_EQ(task->SetValue(vrnTaskProp_FilePath, com::Variant::Text(folder_.path()).get()), S_OK);
  ASSERT_EQ(task->SetValue(vrnTaskProp_FileName, com::Variant::Text(L"\u9884\u544a.mp4").get()),
            S_OK);
  ASSERT_EQ(task->Start(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return HasState(*client.sink, 11); }));
  EXPECT_TRUE(ovix::test::ReadWholeFile(folder_ / L"\u9884\u544a.mp4") == content_);
  EXPECT_FALSE(base::FileExists(folder_ / L"\u9884\u544a.mp4.wxq.cfg"));
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(records.back().file_name, L"\u9884\u544a.mp4");
}

TEST_F(ServiceTest, FollowsTheTasksOfAClientThatHearsNothing) {
  server_.Route("/quiet.bin", {.body = content_});
  Client client;
  // It reads its task's values instead of hearing of them.
  client.connection.Unadvise();
  const auto task = client.CreateTask(server_.Url(L"/quiet.bin"), folder_.path());
  ASSERT_EQ(task->Start(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] {
    com::Variant completed;
    return SUCCEEDED(task->GetValue(vrnTaskProp_CompleteSize, completed.put())) &&
           com::IntegerOf(completed.get()) == static_cast<int64_t>(content_.size());
  }));
  // Ended, it is stopped by the service as any task is: its last values say -1.
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return StateOf(task.get()) == -1; }));
  EXPECT_TRUE(ovix::test::ReadWholeFile(folder_ / L"quiet.bin") == content_);
}

TEST_F(ServiceTest, EndsInStateTwelveAndKeepsNamesInsideTheFolder) {
  server_.Route("/*", {.body = "MZ"});
  Client client;
  const auto missing = client.CreateTask(server_.Url(L"/missing"), folder_.path());
  server_.Route("/missing", {.status = 404});
  const auto sneaky = client.CreateTask(server_.Url(L"/..%5Cx.exe"), folder_.path());
  ASSERT_EQ(missing->Start(), S_OK);
  ASSERT_EQ(sneaky->Start(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil(
      [&] { return HasState(*client.sink, 12) && HasState(*client.sink, 11); }));
  EXPECT_TRUE(base::FileExists(folder_ / L".._x.exe"));
  // An entry that no task takes still gives a task object, which refuses everything.
  com::Ptr<IVrnTask> hollow;
  ASSERT_EQ(client.manager->CreateTask(com::Variant::Text(L"not an address").get(), hollow.put()),
            S_OK);
  EXPECT_EQ(hollow->Start(), E_FAIL);
  EXPECT_EQ(hollow->Stop(), E_FAIL);
  const std::wstring inner = folder_.path().substr(0, folder_.path().size() - 1);
  EXPECT_FALSE(base::FileExists(std::wstring(base::FolderOf(inner)) + L"x.exe"));
}

TEST_F(ServiceTest, TorrentAndEd2kTasksEndInStateTwelveWithoutPeerNetworks) {
  Client client;
  const std::wstring torrent = folder_ / L"album.torrent";
  ASSERT_TRUE(CopyFileW(ovix::test::FixturePath(L"album.torrent").c_str(), torrent.c_str(), FALSE));
  const auto bt = client.CreateTask(torrent, folder_.path());
  const auto ed2k = client.CreateTask(
      L"ed2k://|file|song.mp3|4000000|0123456789ABCDEF0123456789ABCDEF|/", folder_.path());
  ASSERT_TRUE(bt && ed2k);
  base::ByteWriter all;
  all.Write<uint32_t>(4);
  for (int i = 0; i < 4; ++i) all.Write<uint32_t>(1);
  ASSERT_EQ(bt->SetValue(vrnTaskProp_BTFilesSelList, com::Variant::ByteArray(all.bytes()).get()),
            S_OK);
  ASSERT_EQ(bt->Start(), S_OK);
  ASSERT_EQ(ed2k->Start(), S_OK);
  // Both end as the engine's failures, are stopped by the service and never read complete.
  const auto states = [&](uint32_t type) {
    std::vector<int32_t> seen;
    for (const auto& [count, array] : client.sink->arrays) {
      base::ByteReader reader(array);
      while (reader.remaining() >= 16) {
        const size_t start = reader.position();
        const auto size = reader.Read<uint32_t>();
        const auto record_type = reader.Read<uint32_t>();
        reader.Skip(4);
        const auto state = reader.Read<int32_t>();
        if (record_type == type) seen.push_back(state);
        if (size < 16) break;
        reader.Skip(start + size - reader.position());
      }
    }
    return seen;
  };
  const auto ended = [&](uint32_t type) { return std::ranges::count(states(type), 12) > 0; };
  ASSERT_TRUE(
      ovix::test::WaitUntil([&] { return ended(vrnTaskType_BT) && ended(vrnTaskType_EMule); }));
  ASSERT_TRUE(
      ovix::test::WaitUntil([&] { return StateOf(bt.get()) == -1 && StateOf(ed2k.get()) == -1; }));
  for (const uint32_t type : {vrnTaskType_BT, vrnTaskType_EMule, vrnTaskType_BTFile})
    EXPECT_EQ(std::ranges::count(states(type), 11), 0) << type;
  com::Variant log;
  ASSERT_EQ(bt->GetValue(vrnTaskProp_ConnectionInfo, log.put()), S_OK);
  const auto bytes = com::BytesOf(log.get());
  ASSERT_TRUE(bytes && bytes->size() >= 4 + 520);
  const std::wstring text = base::ByteReader(bytes->subspan(12)).ReadUtf16(256);
  EXPECT_NE(text.find(L"BitTorrent"), std::wstring::npos) << text;
}

TEST_F(ServiceTest, AClientMayStartAndStopTasksInsideAnEvent) {
  server_.Route("/a", {.body = content_, .bytes_per_second = 300'000});
  server_.Route("/b", {.body = "small"});
  Client client;
  const auto first = client.CreateTask(server_.Url(L"/a"), folder_.path());
  const auto second = client.CreateTask(server_.Url(L"/b"), folder_.path());
  bool acted = false;
  client.sink->on_records = [&](const std::vector<TaskRecord>& batch) {
    if (acted || batch.empty() || batch.back().completed == 0) return;
    acted = true;
    first->Stop();
    second->Start();
  };
  ASSERT_EQ(first->Start(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return HasState(*client.sink, 11); }));
  ASSERT_TRUE(ovix::test::WaitUntil([&] {
    return std::ranges::count_if(client.sink->records, [](const TaskRecord& r) {
             return r.state == -1 && r.changed;
           }) >= 2;
  }));
  EXPECT_EQ(ovix::test::ReadWholeFile(folder_ / L"b"), "small");
  EXPECT_FALSE(base::FileExists(folder_ / L"a"));
  EXPECT_TRUE(base::FileExists(folder_ / L"a.wxq"));
}

TEST_F(ServiceTest, AStartInsideTheStopsOwnReportKeepsTheTaskRunning) {
  server_.Route("/*", {.body = content_, .bytes_per_second = 300'000});
  // Alone, the task goes through its own stop; with a second one, through the batch stop.
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch stop" : "own stop");
    Client client;
    const std::wstring name = batch ? L"kept2" : L"kept1";
    const auto task = client.CreateTask(server_.Url(L"/" + name), folder_.path());
    const auto other = client.CreateTask(server_.Url(L"/other"), folder_.path());
    bool stopping = false;
    bool restarted = false;
    client.sink->on_records = [&](const std::vector<TaskRecord>&) {
      if (!stopping || restarted) return;
      // The records that the stop sends before it ends the engine tasks.
      restarted = true;
      EXPECT_EQ(task->Start(), S_OK);
    };
    ASSERT_EQ(task->Start(), S_OK);
    if (batch) {
      ASSERT_EQ(other->Start(), S_OK);
    }
    ASSERT_TRUE(ovix::test::WaitUntil([&] {
      return std::ranges::count_if(client.sink->records, [](const TaskRecord& r) {
               return r.completed > 100'000;
             }) >= (batch ? 2 : 1);
    }));
    stopping = true;
    ASSERT_EQ(task->Stop(), S_OK);
    if (batch) {
      ASSERT_EQ(other->Stop(), S_OK);
    }
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return restarted; }));
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return HasState(*client.sink, 11); }));
    EXPECT_EQ(ovix::test::ReadWholeFile(folder_ / name), content_);
    EXPECT_FALSE(base::FileExists(folder_ / L"other"));
  }
}

TEST_F(ServiceTest, StopsTasksOfTheSameSecondTogetherAndKeepsTheirState) {
  server_.Route("/*", {.body = content_, .ranges = true, .bytes_per_second = 200'000});
  Client client;
  const auto first = client.CreateTask(server_.Url(L"/one.bin"), folder_.path());
  const auto second = client.CreateTask(server_.Url(L"/two.bin"), folder_.path());
  ASSERT_EQ(first->Start(), S_OK);
  ASSERT_EQ(second->Start(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] {
    return std::ranges::count_if(client.sink->records,
                                 [](const TaskRecord& r) { return r.completed > 100'000; }) >= 2;
  }));
  ASSERT_EQ(first->Stop(), S_OK);
  ASSERT_EQ(second->Stop(), S_OK);
  EXPECT_EQ(first->Stop(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] {
    return std::ranges::count_if(client.sink->records,
                                 [](const TaskRecord& r) { return r.state == -1; }) >= 2;
  }));
  // Stopped, they still answer, and what they fetched waits for the next start.
  EXPECT_EQ(StateOf(first.get()), -1);
  ASSERT_TRUE(ovix::test::WaitUntil([&] {
    return base::FileExists(folder_ / L"one.bin.wxq.cfg") &&
           base::FileExists(folder_ / L"two.bin.wxq.cfg");
  }));
  ASSERT_EQ(first->Start(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return HasState(*client.sink, 11); }));
  EXPECT_TRUE(ovix::test::ReadWholeFile(folder_ / L"one.bin") == content_);
}

TEST_F(ServiceTest, TellsTheOtherClientsOfAChangeAndKeepsIt) {
  {
    Client first;
    Client second;
    com::Variant fresh;
    ASSERT_EQ(first.manager->GetDownloadConfig(vrnDownloadCfg_SpdLimit, fresh.put()), S_OK);
    EXPECT_EQ(fresh.type(), VT_I4);
    EXPECT_EQ(com::IntegerOf(fresh.get()), 1024);
    const uint8_t hash[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(first.manager->SetDownloadConfig(vrnDownloadCfg_EMuleClientHash,
                                               com::Variant::ByteArray(hash).get()),
              S_OK);
    ASSERT_EQ(first.manager->SetDownloadConfig(vrnDownloadCfg_ServerTimeOut,
                                               com::Variant::Integer(VT_I4, 5).get()),
              S_OK);
    ASSERT_EQ(first.manager->SetDownloadConfig(vrnDownloadCfg_ServerTimeOut, VARIANT{}), S_OK);
    // Each client's own: it is neither kept nor told.
    ASSERT_EQ(first.manager->SetDownloadConfig(vrnDownloadCfg_EMuleCfgPath,
                                               com::Variant::Integer(VT_I4, 3).get()),
              S_OK);
    ASSERT_EQ(first.manager->SetDownloadConfig(vrnDownloadCfg_SpdLimit,
                                               com::Variant::Integer(VT_I4, 500).get()),
              E_FAIL);
    ASSERT_EQ(first.manager->SetDownloadConfig(vrnDownloadCfg_DownloadMode,
                                               com::Variant::Integer(VT_I4, 0).get()),
              S_OK);
    ASSERT_EQ(first.manager->SetDownloadConfig(vrnDownloadCfg_SpdLimit,
                                               com::Variant::Integer(VT_I4, 500).get()),
              S_OK);
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return second.sink->config_changes.size() == 5; }));
    EXPECT_EQ(second.sink->config_changes[3].first, vrnDownloadCfg_DownloadMode);
    EXPECT_EQ(second.sink->config_changes[4].first, vrnDownloadCfg_SpdLimit);
    EXPECT_EQ(com::IntegerOf(second.sink->config_changes[4].second.get()), 500);
    EXPECT_TRUE(first.sink->config_changes.empty());
  }
  WaitForServiceEnd();
  Client client;
  com::Variant limit;
  ASSERT_EQ(client.manager->GetDownloadConfig(vrnDownloadCfg_SpdLimit, limit.put()), S_OK);
  EXPECT_EQ(com::IntegerOf(limit.get()), 500);
  com::Variant hash;
  ASSERT_EQ(client.manager->GetDownloadConfig(vrnDownloadCfg_EMuleClientHash, hash.put()), S_OK);
  ASSERT_TRUE(com::BytesOf(hash.get()));
  EXPECT_EQ(com::BytesOf(hash.get())->size(), 16u);
  EXPECT_EQ(com::BytesOf(hash.get())->back(), 16);
  com::Variant timeout;
  ASSERT_EQ(client.manager->GetDownloadConfig(vrnDownloadCfg_ServerTimeOut, timeout.put()), S_OK);
  EXPECT_EQ(timeout.type(), VT_EMPTY);
  com::Variant proxy = com::Variant::Integer(VT_I4, 7);
  EXPECT_EQ(client.manager->GetDownloadConfig(vrnDownloadCfg_Proxy, proxy.put()), S_OK);
}

TEST_F(ServiceTest, RefusesAClientWithoutTheCheck) {
  const auto service =
      com::CreateInstance<IVrnDownloadService>(CLSID_VrnDownloadService, CLSCTX_LOCAL_SERVER);
  ASSERT_TRUE(service);
  com::Ptr<IVrnDownloadManager> manager;
  const uint8_t zeros[16] = {};
  EXPECT_EQ(service->Connect(2048, com::Variant::ByteArray(zeros).get(), manager.put()), E_FAIL);
  EXPECT_FALSE(manager);
  EXPECT_EQ(service->Connect(2048, com::Variant::Text(L"x").get(), manager.put()), E_FAIL);
}

TEST_F(ServiceTest, TheRegisteredTypeLibraryNamesTheClass) {
  com::Ptr<ITypeLib> library;
  ASSERT_EQ(LoadRegTypeLib(LIBID_PELLCOURTLib, 1, 0, 0, library.put()), S_OK);
  com::Ptr<ITypeInfo> info;
  ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_VrnDownloadService, info.put()), S_OK);
  com::Bstr name;
  com::Bstr text;
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, name.put(), text.put(), nullptr, nullptr), S_OK);
  EXPECT_EQ(name.view(), L"VrnDownloadService");
  EXPECT_EQ(text.view(), L"VrnDownloadService Class");
}

TEST_F(ServiceTest, AFastQuitEndsTheServiceAtOnceAfterTheFirstExitSignal) {
  WaitForServiceEnd();
  Client client;
  {
    const base::UniqueHandle fast_quit(
        OpenEventW(EVENT_MODIFY_STATE, FALSE, L"_PELLCOURT_FASTQUIT_EVENT_"));
    ASSERT_TRUE(fast_quit);
    // Before the exit event has fired once, nobody listens for it.
    SetEvent(fast_quit.get());
    ovix::test::PumpFor(milliseconds(1500));
    ASSERT_TRUE(ServiceRunning());
    const base::UniqueHandle exit(OpenEventW(EVENT_MODIFY_STATE, FALSE, L"_PELLCOURT_EXIT_EVENT_"));
    SetEvent(exit.get());
  }
  // Objects are alive, and still the process ends.
  WaitForServiceEnd();
}

// Starts a download in a client process of its own, with its sink advised, and kills it.
void RunAndKillAClient(const std::wstring& url, const std::wstring& in_folder) {
  const std::wstring started = base::JoinPath(in_folder, L"client_started");
  DeleteFileW(started.c_str());
  // A backslash before the closing quote would escape it.
  std::wstring folder = in_folder;
  if (folder.ends_with(L'\\')) folder += L'\\';
  ovix::test::Process other(ovix::test::FixturePath(L"haulder_killed_client.exe"),
                            base::Format(L"\"%s\" \"%s\" \"%s\"", url, folder, started));
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return base::FileExists(started); }));
  other.Kill();
}

TEST_F(ServiceTest, EndsByItselfAfterAKilledClient) {
  WaitForServiceEnd();
  server_.Route("/slow", {.body = content_, .bytes_per_second = 50'000});
  RunAndKillAClient(server_.Url(L"/slow"), folder_.path());
  // The dead client's objects all go, the connection point that it held among them, and so the
  // process ends as after an orderly release.
  WaitForServiceEnd();
  // And again after another client came and went.
  RunAndKillAClient(server_.Url(L"/slow"), folder_.path());
  { Client passing; }
  WaitForServiceEnd();
}

TEST_F(ServiceTest, AKilledClientDoesNotDisturbAnother) {
  server_.Route("/mine", {.body = content_, .bytes_per_second = 250'000});
  Client client;
  const auto task = client.CreateTask(server_.Url(L"/mine"), folder_.path());
  ASSERT_EQ(task->Start(), S_OK);
  server_.Route("/slow", {.body = content_, .bytes_per_second = 50'000});
  RunAndKillAClient(server_.Url(L"/slow"), folder_.path());
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return HasState(*client.sink, 11); }));
  EXPECT_TRUE(ovix::test::ReadWholeFile(folder_ / L"mine") == content_);
}

}  // namespace
}  // namespace ovix::haulder::test
