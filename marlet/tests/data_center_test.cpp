#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/peer_id.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/tcp.h"

namespace ovix {
namespace {

using namespace std::literals;

constexpr wchar_t kHost[] = L"marlet_host.exe";

// A program folder with the host, Marlet and the log library, whose log goes to marlet.log.
void PrepareProgramFolder(const std::wstring& folder) {
  const std::wstring installed = base::ProgramFolder();
  for (const wchar_t* name : {L"Marlet.dll", L"VrnLog.dll"}) {
    if (folder != installed) {
      ASSERT_TRUE(CopyFileW((installed + name).c_str(), (folder + name).c_str(), FALSE)) << name;
    }
  }
  ASSERT_TRUE(CopyFileW(test::FixturePath(kHost).c_str(), (folder + kHost).c_str(), FALSE));
  test::WriteWholeFile(folder + L"vrnlog.ini", "[VrnLog]\r\nFile=marlet.log\r\n");
}

// One start of the player's side; its exit code says which step answered otherwise.
DWORD RunHost(const std::wstring& folder, const std::wstring& steps) {
  const test::Process host(folder + kHost, steps);
  return host.WaitForExit().value_or(~0u);
}

std::string ReadIfThere(const std::wstring& path) {
  return base::FileExists(path) ? test::ReadWholeFile(path) : "";
}

// Whether the lines come in this order, each after the one before.
testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    at = text.find(line, at);
    if (at == std::string::npos) return testing::AssertionFailure() << line << " in\n" << text;
    at += line.size();
  }
  return testing::AssertionSuccess();
}

// Starts of the player against the real data center in the program folder.
class DataCenterTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* name :
         {L"Hubrin.ini", L"LastStatic0.txt", L"LastStatic1.txt", L"error.dat", L"marlet.log"}) {
      DeleteFileW((folder_ + name).c_str());
    }
    PrepareProgramFolder(folder_);
  }

  void SetHub(uint16_t port) const {
    const std::wstring settings = folder_ + L"Hubrin.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(L"data_center_hub", L"hub_host", L"127.0.0.1",
                                           settings.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"data_center_hub", L"hub_port",
                                           std::to_wstring(port).c_str(), settings.c_str()));
  }

  const std::wstring folder_ = base::ProgramFolder();
};

TEST_F(DataCenterTest, TheNextStartDeliversTheValuesToTheHub) {
  test::RecordingServer hub;
  SetHub(hub.port());
  ASSERT_EQ(RunHost(folder_,
                    L"init=0 int:8001:3=1 int:8002:-5=1 ansi:8704:%D6%D0=1 wide:8705:%E4%B8%AD=1 "
                    L"null:8706=1 release=0"),
            0u);
  EXPECT_TRUE(hub.received().empty());
  EXPECT_EQ(test::ReadWholeFile(folder_ + L"LastStatic0.txt"),
            "<8001> <ULONG> <VT_UI4> <3>\r\r\n"
            "<8002> <ULONG> <VT_UI4> <4294967291>\r\r\n"
            "<8704> <ULONG> <VT_BSTR> <\xD6\xD0>\r\r\n"
            "<8705> <ULONG> <VT_BSTR> <\xD6\xD0>\r\r\n"
            "<8706> <ULONG> <VT_BSTR> <>\r\r\n");
  EXPECT_TRUE(InOrder(ReadIfThere(folder_ + L"marlet.log"),
                      {"LOG mode switch to logfile mode. !!!", "g_pIHubrin Release",
                       "g_pIHubrinPlugin OnDisconnection", "g_pIHubrinPlugin Release"}));

  ASSERT_EQ(RunHost(folder_, L"init=0 int:8001:7=1 release=0"), 0u);
  EXPECT_EQ(hub.WaitForReceived(1).at(0), "\x1B\0\x01"s + base::MachinePeerId().value_or("") +
                                              "\0\0"
                                              "\x24\0\0\0"  // 8 + 16 + 12
                                              "\x01\0"
                                              "\x10\0\0\0"
                                              "\x0C\0\0\0"
                                              "\x00\x22\x02\0\xD6\xD0"
                                              "\x01\x22\x02\0\xD6\xD0"
                                              "\x02\x22\0\0"
                                              "\x41\x1F\x03\0\0\0"
                                              "\x42\x1F\xFB\xFF\xFF\xFF"s);
  EXPECT_EQ(test::ReadWholeFile(folder_ + L"LastStatic1.txt"), "<8001> <ULONG> <VT_UI4> <7>\r\r\n");
  EXPECT_EQ(hub.received().size(), 1u);
}

TEST_F(DataCenterTest, ValuesOutsideTheConnectionAreRefusedAndLogged) {
  ASSERT_EQ(RunHost(folder_,
                    L"int:8001:1=0 init=0 int:8002:2=1 release=0 int:8003:3=0 ansi:8704:x=0 "
                    L"null:8705=0 release=0"),
            0u);
  EXPECT_EQ(test::ReadWholeFile(folder_ + L"LastStatic0.txt"), "<8002> <ULONG> <VT_UI4> <2>\r\r\n");
  const std::string log = ReadIfThere(folder_ + L"marlet.log");
  EXPECT_TRUE(
      InOrder(log, {"g_pIHubrinPlugin Release", "data_center_setvalue Key: 8003, Value: 3 failed.",
                    "data_center_setvalue Key: 8704, Value: x failed.",
                    "data_center_setvalue Key: 8705, Value:  failed."}));
  // The second release finds nothing left to disconnect.
  EXPECT_EQ(log.find("g_pIHubrinPlugin Release"), log.rfind("g_pIHubrinPlugin Release"));
}

// A program folder of its own, with a stand-in for the data center or none.
class HookUpTest : public testing::Test {
 protected:
  void SetUp() override { PrepareProgramFolder(folder_.path()); }

  void UseStandIn(const char* connection) const {
    ASSERT_TRUE(CopyFileW(test::FixturePath(L"HubrinStandIn.dll").c_str(),
                          (folder_ / L"Hubrin.dll").c_str(), FALSE));
    test::WriteWholeFile(folder_ / L"connection.txt", connection);
  }

  std::string Log() const { return ReadIfThere(folder_ / L"marlet.log"); }
  std::string Calls() const { return ReadIfThere(folder_ / L"calls.txt"); }

  const test::TemporaryFolder folder_;
};

// What the manager answers the plug-in while it connects: nothing for every id.
constexpr char kQueriesWhileConnecting[] =
    "QueryObject 00000001 null\n"
    "QueryObject 00000001 null\n"
    "QueryObject 00000001 null\n"
    "QueryObject 00000001 null\n";

TEST_F(HookUpTest, HandsTheValuesOnAsIntegersAndTexts) {
  UseStandIn("ok");
  ASSERT_EQ(RunHost(folder_.path(),
                    L"init=0 int:8001:-7=1 ansi:8704:%D6%D0=1 wide:8705:a%00b=1 null:8706=1 "
                    L"release=0 int:8001:1=0"),
            0u);
  EXPECT_EQ(Calls(), "OnConnection ok\n"s + kQueriesWhileConnecting +
                         "AddObject 00000000\n"
                         "SetValue 8001 3 -7\n"
                         "SetValue 8704 8 \"\xE4\xB8\xAD\"\n"
                         "SetValue 8705 8 \"a\"\n"
                         "SetValue 8706 8 null\n"
                         "OnDisconnection 00000000\n"
                         "QueryObject 00000001 null\n"
                         "released\n");
}

TEST_F(HookUpTest, AFailedHookUpLastsForTheRun) {
  struct Case {
    const char* connection;
    const char* line;
  };
  const Case cases[] = {
      {"failing", "FakePluginManagerObject onconnection failed."},
      {"false", "FakePluginManagerObject onconnection failed."},
      {"cleared", "FakePluginManagerObject onconnection failed."},
      {"unadded", "IHubrin interface query failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connection);
    DeleteFileW((folder_ / L"marlet.log").c_str());
    DeleteFileW((folder_ / L"calls.txt").c_str());
    UseStandIn(c.connection);
    ASSERT_EQ(RunHost(folder_.path(), L"init=0 int:8001:1=0 ansi:8704:x=0 release=0"), 0u);
    EXPECT_EQ(Calls(), "OnConnection "s + c.connection + "\n" + kQueriesWhileConnecting +
                           "OnDisconnection 00000000\n"
                           "QueryObject 00000001 null\n"
                           "released\n");
    const std::string log = Log();
    EXPECT_TRUE(InOrder(log, {c.line, "data_center_setvalue Key: 8001, Value: 1 failed.",
                              "g_pIHubrinPlugin OnDisconnection", "g_pIHubrinPlugin Release"}));
    EXPECT_EQ(log.find("g_pIHubrin Release"), std::string::npos) << log;
  }
}

TEST_F(HookUpTest, WithoutTheLibraryNothingIsConnected) {
  ASSERT_EQ(RunHost(folder_.path(), L"init=0 int:8001:1=0 wide:8704:x=0 release=0"), 0u);
  EXPECT_TRUE(
      InOrder(Log(), {"Hubrin.dll load failed.", "data_center_setvalue Key: 8001, Value: 1 failed.",
                      "data_center_setvalue Key: 8704, Value: x failed."}));
  EXPECT_EQ(Log().find("g_pIHubrinPlugin"), std::string::npos);
}

// The playlist panel's lines from its first moment on reach the log, as its connection to Seekra,
// which is missing here.
TEST_F(HookUpTest, ThePlaylistPanelLogsItsSeekraConnection) {
  ASSERT_EQ(RunHost(folder_.path(), L"init=0 channels=1 release=0"), 0u);
  EXPECT_TRUE(InOrder(Log(), {"PLAYLIST: LoadLibrary \"Seekra.dll\" failed."}));
}

}  // namespace
}  // namespace ovix
