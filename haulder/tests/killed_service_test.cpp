// Haulder.exe ended by TerminateProcess while it saves its configuration and downloads: it leaves
// PellcourtConfig.bin whole, old or new, and the task's state in step with its data.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "common/base/bytes.h"
#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "haulder/config/global_handler.h"
#include "haulder/tests/service_client.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace ovix::haulder::test {
namespace {

using std::chrono::milliseconds;

constexpr wchar_t kPeerIdKey[] = L"SOFTWARE\\Quillon Network\\Haulder";
constexpr size_t kHashSize = 16;

bool PeerIdWritten() {
  return base::RegistryKey::Open(HKEY_LOCAL_MACHINE, kPeerIdKey).ReadString(L"PeerID").has_value();
}

void ForgetPeerId() {
  base::RegistryKey::Open(HKEY_LOCAL_MACHINE, kPeerIdKey, KEY_SET_VALUE).DeleteValue(L"PeerID");
}

// Haulder.exe started by the test, ready for clients: the engine has handed out its peer id, which
// it does just before the service object is offered.
class StartedService {
 public:
  StartedService() {
    ForgetPeerId();
    process_.emplace(base::ProgramFolder() + L"Haulder.exe");
    ready_ = ovix::test::WaitUntil([] { return PeerIdWritten() && ServiceRunning(); });
    ovix::test::PumpFor(milliseconds(300));
  }

  bool ready() const { return ready_; }
  void Kill() const { process_->Kill(); }

 private:
  std::optional<ovix::test::Process> process_;
  bool ready_ = false;
};

com::Variant Hash(uint8_t fill) {
  const std::vector<uint8_t> bytes(kHashSize, fill);
  return com::Variant::ByteArray(bytes);
}

// Saves the configuration as fast as the service answers, from a client of its own, until the
// service is gone. Each value is 16 times the same byte, counting up.
class ConfigWriter {
 public:
  ConfigWriter()
      : thread_([this] {
          const com::Apartment apartment;
          try {
            Client client;
            for (uint8_t fill = 1;; fill = fill == 255 ? 1 : fill + 1) {
              if (FAILED(client.manager->SetDownloadConfig(vrnDownloadCfg_EMuleClientHash,
                                                           Hash(fill).get())))
                break;
              ++saves_;
            }
          } catch (const std::exception&) {
          }
        }) {}
  ~ConfigWriter() { thread_.join(); }

  bool WaitForStart() const {
    return ovix::test::WaitUntil([&] { return saves_ > 0; });
  }
  int saves() const { return saves_; }

 private:
  std::atomic<int> saves_ = 0;
  std::thread thread_;
};

std::optional<com::Variant> Config(Client& client, vrnDownloadConfig key) {
  com::Variant value;
  if (FAILED(client.manager->GetDownloadConfig(key, value.put()))) return std::nullopt;
  return value;
}

// The byte of the writer's `count`th save.
uint8_t FillOf(int count) {
  return static_cast<uint8_t>((count - 1) % 255 + 1);
}

// One kill, at a point that differs from run to run. What is left is read by the service's own
// loading code.
TEST(KilledServiceTest, LeavesItsConfigurationOldOrNewAndTheTaskResumable) {
  const com::Apartment apartment;
  const ovix::test::TemporaryFolder folder;
  ovix::test::HttpServer server;
  const std::string content = ovix::test::RandomBytes(3'000'000);
  server.Route("/update.pkg", {.body = content, .ranges = true, .bytes_per_second = 400'000});
  const std::wstring url = server.Url(L"/update.pkg");

  const unsigned seed = std::random_device()();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  ASSERT_TRUE(ovix::test::WaitUntil([] { return !ServiceRunning(); }));
  const StartedService service;
  ASSERT_TRUE(service.ready());
  int saves = 0;
  {
    Client client;
    ASSERT_EQ(client.manager->SetDownloadConfig(vrnDownloadCfg_ServerTimeOut,
                                                com::Variant::Integer(VT_I4, 5).get()),
              S_OK);
    const auto task = client.CreateTask(url, folder.path());
    ASSERT_TRUE(task);
    ASSERT_EQ(task->Start(), S_OK);
    ASSERT_TRUE(ovix::test::WaitUntil([&] {
      return !client.sink->records.empty() && client.sink->records.back().completed > 0;
    }));
    {
      const ConfigWriter writer;
      ASSERT_TRUE(writer.WaitForStart());
      ovix::test::PumpFor(milliseconds(std::uniform_int_distribution(0, 3000)(random)));
      service.Kill();
      saves = writer.saves();
    }
    // The service the clients reached is the one that was killed.
    EXPECT_FALSE(Config(client, vrnDownloadCfg_ServerTimeOut));
  }
  ASSERT_GT(saves, 0);

  CGlobalHandler handler(nullptr, base::ProgramFolder());
  handler.LoadGlobalConfig();
  com::Variant timeout;
  ASSERT_TRUE(handler.GetDownloadConfig(vrnDownloadCfg_ServerTimeOut, *timeout.put()));
  EXPECT_EQ(com::IntegerOf(timeout.get()), 5);
  // The value last saved, or the one being saved at the kill.
  com::Variant hash;
  ASSERT_TRUE(handler.GetDownloadConfig(vrnDownloadCfg_EMuleClientHash, *hash.put()));
  const auto bytes = com::BytesOf(hash.get());
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), kHashSize);
  EXPECT_TRUE(bytes->front() == FillOf(saves) || bytes->front() == FillOf(saves + 1))
      << int(bytes->front()) << " after " << saves << " saves";
  EXPECT_TRUE(std::ranges::all_of(*bytes, [&](uint8_t b) { return b == bytes->front(); }));

  // The task's state: "WXQ1", the size, how far the data file is good, then the address.
  const auto state = base::LoadFile(folder / L"update.pkg.wxq.cfg");
  ASSERT_TRUE(state);
  base::ByteReader reader(*state);
  EXPECT_EQ(reader.Read<uint32_t>(), 0x31515857u);
  EXPECT_EQ(reader.Read<uint64_t>(), content.size());
  const uint64_t written = reader.Read<uint64_t>();
  EXPECT_EQ(reader.ReadText(reader.Read<uint16_t>()), base::ToUtf8(url));
  ASSERT_TRUE(reader.ok());
  const std::string data = ovix::test::ReadWholeFile(folder / L"update.pkg.wxq");
  ASSERT_LE(written, data.size());
  EXPECT_TRUE(data.substr(0, written) == content.substr(0, written));
}

// The state file's count of good bytes, 0 while there is none.
uint64_t Written(const std::wstring& state_file) {
  const auto state = base::LoadFile(state_file);
  if (!state) return 0;
  base::ByteReader reader(*state);
  reader.Skip(12);
  const uint64_t written = reader.Read<uint64_t>();
  return reader.ok() ? written : 0;
}

// Under Wine, COM's service process keeps a killed local server registered for as long as it runs,
// and hands every later client the dead server's object. Ending this sandbox's own instance of it
// lets the next client start the service afresh, as Windows does by itself.
void ForgetKilledServers() {
  const base::UniqueHandle rpcss =
      ovix::test::OpenProcessNamed(L"rpcss.exe", PROCESS_TERMINATE | SYNCHRONIZE);
  ASSERT_TRUE(rpcss);
  ASSERT_TRUE(TerminateProcess(rpcss.get(), 1));
  ASSERT_EQ(WaitForSingleObject(rpcss.get(), 30000), WAIT_OBJECT_0);
}

TEST(KilledServiceTest, ANewClientResumesTheTaskOfAKilledService) {
  const com::Apartment apartment;
  const ovix::test::TemporaryFolder folder;
  ovix::test::HttpServer server;
  const std::string content = ovix::test::RandomBytes(3'000'000, 2);
  server.Route("/resumed.pkg", {.body = content, .ranges = true, .bytes_per_second = 300'000});
  const std::wstring url = server.Url(L"/resumed.pkg");
  const std::wstring state_file = folder / L"resumed.pkg.wxq.cfg";
  ASSERT_TRUE(ovix::test::WaitUntil([] { return !ServiceRunning(); }));
  // Whatever an earlier kill left registered.
  ForgetKilledServers();
  {
    // A client of its own adds the task, and the service starts for it.
    const std::wstring started = folder / L"client_started";
    const ovix::test::Process client(
        ovix::test::FixturePath(L"haulder_killed_client.exe"),
        base::Format(L"\"%s\" \"%s\\\" \"%s\"", url, folder.path(), started));
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return base::FileExists(started); }));
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return Written(state_file) > 300'000; }));
    const base::UniqueHandle service =
        ovix::test::OpenProcessNamed(L"Haulder.exe", PROCESS_TERMINATE | SYNCHRONIZE);
    ASSERT_TRUE(service);
    ASSERT_TRUE(TerminateProcess(service.get(), 1));
    ASSERT_EQ(WaitForSingleObject(service.get(), 30000), WAIT_OBJECT_0);
  }
  const uint64_t written = Written(state_file);
  ASSERT_GT(written, 0u);
  ASSERT_LT(written, content.size());
  ForgetKilledServers();

  // A new client, which starts the service again, goes on from where the task's state says.
  const size_t asked = server.requests().size();
  Client client;
  const auto task = client.CreateTask(url, folder.path());
  ASSERT_TRUE(task);
  ASSERT_EQ(task->Start(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] {
    return std::ranges::any_of(client.sink->records,
                               [](const TaskRecord& record) { return record.state == 11; });
  }));
  EXPECT_TRUE(ovix::test::ReadWholeFile(folder / L"resumed.pkg") == content);
  const auto requests = server.requests();
  ASSERT_GT(requests.size(), asked);
  const std::string range = requests[asked].Header("range");
  EXPECT_TRUE(range.starts_with("bytes=")) << range;
  EXPECT_NE(range, "bytes=0-");
}

}  // namespace
}  // namespace ovix::haulder::test
