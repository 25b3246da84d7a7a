// The engine's statistics plug-ins inside the service: COM starts Haulder.exe for this program,
// the engine loads Tallo and Metrel, and they report to a hub on the loopback address.

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/peer_id.h"
#include "common/base/registry.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "common/com/create.h"
#include "common/interfaces/tessik.h"
#include "haulder/tests/service_client.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/statistics_hub.h"
#include "tests/support/wait.h"

namespace ovix::haulder::test {
namespace {

using namespace std::chrono_literals;

// The number after `key=#` in a report's text, the first one from `from` on.
std::optional<uint64_t> NumberAfter(std::string_view text, std::string_view key, size_t from = 0) {
  const std::string marker = std::string(key) + "=#";
  const size_t at = text.find(marker, from);
  if (at == std::string_view::npos) return std::nullopt;
  const char* first = text.data() + at + marker.size();
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  return error == std::errc() ? std::optional(value) : std::nullopt;
}

std::string TessikPeerId() {
  const auto peer_id =
      com::CreateObjectFromDll<IVrnPeerId>(base::ProgramFolder() + L"Tessik.dll", CLSID_VrnPeerId);
  if (!peer_id) return "";
  char buffer[40] = {};
  LONG length = sizeof buffer;
  if (FAILED(peer_id->GetPeerId(kPeerIdProduct, buffer, &length))) return "";
  return std::string(buffer, static_cast<size_t>(length));
}

class EnginePluginsTest : public testing::Test {
 protected:
  // The settings lie beside the engine; later tests of this program see a fresh install again.
  void TearDown() override { DeleteFileW((base::ProgramFolder() + L"Dunmere.ini").c_str()); }

  com::Apartment apartment_;
  ovix::test::TemporaryFolder folder_;
  ovix::test::HttpServer server_;
};

TEST_F(EnginePluginsTest, TheServiceReportsItsDownloadsToTheHubAndStillEndsByItself) {
  const std::string content = ovix::test::RandomBytes(1'500'000);
  server_.Route("/film.mkv", {.body = content, .bytes_per_second = 300'000});
  std::atomic<bool> downloading = false;
  ovix::test::StatisticsHub hub(
      [&](const ovix::test::HubReport& report, size_t, std::string& result) {
        // Metrel's first report comes at the engine's start. Its answer waits for bytes to flow,
        // then asks for one sample a second for three seconds.
        if (report.module_name == "metrel" && report.stat_data == "metrel_stat{}") {
          (void)ovix::test::WaitUntil([&] { return downloading.load(); });
          result = "{stat_strategy=#0;stat_unit=#1;stat_time=#3;}";
        }
        return ovix::test::HubReply::kAnswer;
      });
  ovix::test::WriteEngineSettings(base::ProgramFolder(), hub.port());
  ASSERT_FALSE(ServiceRunning());
  {
    Client client;
    const auto task = client.CreateTask(server_.Url(L"/film.mkv"), folder_.path());
    ASSERT_TRUE(task);
    ASSERT_EQ(task->Start(), S_OK);
    ASSERT_TRUE(ovix::test::WaitUntil([&] {
      return !client.sink->records.empty() && client.sink->records.back().completed > 0;
    }));
    downloading = true;
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return hub.reports_of("metrel").size() == 2; }));
  }
  // Unused, the service unloads the plug-ins with the engine and ends.
  ASSERT_TRUE(ovix::test::WaitUntil([] { return !ServiceRunning(); }));

  const auto reports = hub.reports_of("metrel");
  ASSERT_EQ(reports.size(), 2u);
  const std::string& data = reports[1].stat_data;
  EXPECT_TRUE(data.starts_with("metrel_stat{cpu_list={count=#2;")) << data;
  // The samples count what the engine received, and its monitor what the engine wrote.
  const auto downloaded = NumberAfter(data, "download_bytes");
  ASSERT_TRUE(downloaded) << data;
  EXPECT_GT(*downloaded, 0u);
  EXPECT_LE(*downloaded, content.size());
  const size_t io = data.find("io_list=io_stat{");
  ASSERT_NE(io, std::string::npos) << data;
  EXPECT_GT(NumberAfter(data, "write_bytes", io).value_or(0), 0u) << data;
  EXPECT_GT(NumberAfter(data, "write_count", io).value_or(0), 0u) << data;
  EXPECT_NE(data.find("Dunmere.dll\""), std::string::npos);
  EXPECT_NE(data.find("Tallo.dll\""), std::string::npos);

  // One peer id for the machine, whoever hands it out: the engine to the plug-ins and to the
  // service, which keeps it in the registry, and Tessik to the data center.
  const std::optional<std::string> peer_id = base::MachinePeerId();
  ASSERT_TRUE(peer_id);
  EXPECT_TRUE(base::IsPeerId(*peer_id)) << *peer_id;
  for (const auto& report : reports) EXPECT_EQ(report.peer_id, *peer_id);
  const auto kept =
      base::RegistryKey::Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quillon Network\\Haulder")
          .ReadString(L"PeerID");
  EXPECT_EQ(kept, base::ToWide(*peer_id));
  EXPECT_EQ(TessikPeerId(), *peer_id);
}

}  // namespace
}  // namespace ovix::haulder::test
