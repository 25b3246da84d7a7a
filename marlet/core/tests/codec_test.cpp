// The codec exports as the player uses them: this program is the host, and COM starts the download
// service, which fetches installers from the loopback server.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/hash.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "common/interfaces/marlet_exports.h"
#include "marlet/core/folders.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::literals;

std::string Sha256Of(std::string_view bytes) {
  return base::ToHex(base::Hash(base::HashAlgorithm::kSha256, base::AsBytes(bytes)));
}

int Progress() {
  int progress = 7;
  const int answer = codec_get_progress(&progress);
  EXPECT_EQ(answer, progress);
  return answer;
}

std::wstring InstallerPath() {
  wchar_t path[512] = L"x";
  EXPECT_EQ(codec_get_filenameT(path, static_cast<int>(std::size(path))), 1);
  return path;
}

class CodecTest : public testing::Test {
 protected:
  void SetUp() override {
    // What an earlier test left running ends here, as it would at the player's next open.
    codec_cancel_task();
    WriteServices("127.0.0.1:" + std::to_string(server_.port()));
  }

  // Services.ini with the codec server and the hashes that vouch for the installers.
  void WriteServices(const std::string& codec_host, const std::string& installers = "") const {
    test::WriteWholeFile(
        base::ProgramFolder() + L"Services.ini",
        "[Services]\r\nCodecHost=" + codec_host + "\r\n[Installers]\r\n" + installers);
  }

  void Vouch(const std::string& name, std::string_view bytes) const {
    WriteServices("127.0.0.1:" + std::to_string(server_.port()),
                  name + "=" + Sha256Of(bytes) + "\r\n");
  }

  // Polls as the player's codec update does, until the progress is final; every value seen.
  std::vector<int> PollToTheEnd() const {
    std::vector<int> seen;
    EXPECT_TRUE(test::WaitUntil([&] {
      const int progress = Progress();
      if (seen.empty() || seen.back() != progress) seen.push_back(progress);
      return progress == 10000 || progress < 0;
    }));
    return seen;
  }

  com::Apartment apartment_;
  test::HttpServer server_;
  const std::string installer_ = test::RandomBytes(600'000);
};

TEST_F(CodecTest, DownloadsACheckedInstallerAndNamesIt) {
  server_.Route("/mov_codec1.0.exe", {.body = installer_, .bytes_per_second = 250'000});
  Vouch("mov_codec1.0.exe", installer_);
  const std::wstring old_part = GetCodecsPath() + L"mov_codec1.0.old";
  test::WriteWholeFile(old_part, "left from before");

  ASSERT_EQ(codec_create_task("QuickTime"), 1);
  EXPECT_FALSE(base::FileExists(old_part)) << "what an earlier download left goes";
  const std::vector<int> seen = PollToTheEnd();
  ASSERT_EQ(seen.back(), 10000);
  EXPECT_TRUE(std::ranges::is_sorted(seen));
  EXPECT_TRUE(std::ranges::any_of(seen, [](int p) { return p > 0 && p <= 9900; }));

  const std::wstring path = InstallerPath();
  EXPECT_EQ(path, GetCodecsPath() + L"mov_codec1.0.exe");
  EXPECT_TRUE(test::ReadWholeFile(path) == installer_);
  EXPECT_EQ(server_.requests().back().path(), "/mov_codec1.0.exe");
  char narrow[8] = "x";
  EXPECT_EQ(codec_get_filename(narrow, sizeof narrow), 1);
  EXPECT_EQ(narrow, base::ToNarrow(path).substr(0, 7));

  // A finished download is no longer cancelled: the installer stays for the player to run.
  EXPECT_EQ(codec_cancel_task(), 1);
  EXPECT_TRUE(base::FileExists(path));
  EXPECT_EQ(Progress(), 10000);
}

TEST_F(CodecTest, AnInstallerThatIsNotVouchedForIsDeleted) {
  struct Case {
    const char* what;
    std::string vouched;
  };
  const Case cases[] = {
      {"tampered", "other bytes"},
      {"no hash set", ""},
  };
  server_.Route("/ds_codec1.0.exe", {.body = installer_});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.vouched.empty()) {
      WriteServices("127.0.0.1:" + std::to_string(server_.port()));
    } else {
      Vouch("ds_codec1.0.exe", c.vouched);
    }
    ASSERT_EQ(codec_create_task("no such kind"), 1);
    EXPECT_EQ(PollToTheEnd().back(), -1);
    EXPECT_EQ(InstallerPath(), L"");
    EXPECT_FALSE(base::FileExists(GetCodecsPath() + L"ds_codec1.0.exe"));
  }
}

TEST_F(CodecTest, FailedDownloadsEndAtMinusOne) {
  Vouch("real_codec1.0.exe", installer_);
  // The server has no such file.
  ASSERT_EQ(codec_create_task("real"), 1);
  EXPECT_EQ(PollToTheEnd().back(), -1);

  // An address that the service takes no task for: the task does not start.
  WriteServices("ftp://127.0.0.1:" + std::to_string(server_.port()));
  ASSERT_EQ(codec_create_task("flash"), 1);
  EXPECT_EQ(Progress(), -1);
  EXPECT_EQ(InstallerPath(), L"");

  // No server set: nothing is asked of anyone.
  const size_t requests = server_.requests().size();
  WriteServices("");
  ASSERT_EQ(codec_create_task("real"), 1);
  EXPECT_EQ(Progress(), -1);
  EXPECT_EQ(codec_get_version("real"), -1);
  EXPECT_EQ(server_.requests().size(), requests);
}

TEST_F(CodecTest, CancelStopsTheDownloadAndDeletesItsFiles) {
  server_.Route("/flash_codec1.0.exe", {.body = installer_, .bytes_per_second = 50'000});
  Vouch("flash_codec1.0.exe", installer_);
  ASSERT_EQ(codec_create_task("FLASH"), 1);
  const std::wstring path = GetCodecsPath() + L"flash_codec1.0.exe";
  ASSERT_TRUE(test::WaitUntil([&] { return Progress() > 0; }));
  ASSERT_EQ(codec_cancel_task(), 1);
  EXPECT_EQ(Progress(), -1);
  // The service lets go of the stopped task at its next heartbeat; nothing brings the files back.
  test::PumpFor(2500ms);
  EXPECT_EQ(Progress(), -1);
  for (const wchar_t* suffix : {L"", L".wxq", L".wxq.cfg"})
    EXPECT_FALSE(base::FileExists(path + suffix)) << suffix;
}

TEST_F(CodecTest, OnlyTheLastCodecTaskMovesTheProgress) {
  server_.Route("/real_codec1.0.exe", {.body = installer_, .bytes_per_second = 40'000});
  server_.Route("/mov_codec1.0.exe", {.body = "MZ tiny"});
  Vouch("mov_codec1.0.exe", "MZ tiny");
  ASSERT_EQ(codec_create_task("real"), 1);
  ASSERT_TRUE(test::WaitUntil([&] { return Progress() > 0; }));
  // The player starts another download without cancelling the first.
  ASSERT_EQ(codec_create_task("quicktime"), 1);
  ASSERT_EQ(PollToTheEnd().back(), 10000);
  test::PumpFor(2500ms);
  EXPECT_EQ(Progress(), 10000);
  EXPECT_EQ(InstallerPath(), GetCodecsPath() + L"mov_codec1.0.exe");
}

TEST_F(CodecTest, TheVersionComesFromTheServersCodecList) {
  server_.Route("/vcodec.ini", {.body = "[version]\r\nds=4\r\nmov=7\r\nreal=2\r\n"});
  const std::pair<const char*, int> cases[] = {
      {"QuickTime", 7}, {"real", 2}, {"unknown", 4}, {nullptr, 4}, {"flash", 0},
  };
  for (const auto& [word, version] : cases) {
    EXPECT_EQ(codec_get_version(word), version) << (word ? word : "null");
  }
  server_.Route("/vcodec.ini", {.status = 404});
  EXPECT_EQ(codec_get_version("real"), -1) << "an older copy is not used";
}

}  // namespace
}  // namespace ovix::marlet
