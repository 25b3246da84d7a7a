#include <gtest/gtest.h>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/peer_id.h"
#include "common/base/text.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/tcp.h"

namespace ovix::hubrin {
namespace {

using namespace std::literals;

constexpr wchar_t kSettingsFile[] = L"Hubrin.ini";
constexpr wchar_t kFirstFile[] = L"LastStatic0.txt";
constexpr wchar_t kSecondFile[] = L"LastStatic1.txt";

// Each run of the host is a process of its own, as each start of the player is.
class HubrinTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* name : {kSettingsFile, kFirstFile, kSecondFile, L"error.dat"}) {
      DeleteFileW(Path(name).c_str());
    }
  }

  static std::wstring Path(std::wstring_view name) {
    return base::ProgramFolder() + std::wstring(name);
  }

  static void SetHub(const std::wstring& host, uint16_t port) {
    const std::wstring settings = Path(kSettingsFile);
    ASSERT_TRUE(WritePrivateProfileStringW(L"data_center_hub", L"hub_host", host.c_str(),
                                           settings.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"data_center_hub", L"hub_port",
                                           std::to_wstring(port).c_str(), settings.c_str()));
  }

  static std::wstring LastStaticFile() {
    wchar_t value[MAX_PATH] = {};
    GetPrivateProfileStringW(L"Common", L"LastStaticFile", L"(none)", value, MAX_PATH,
                             Path(kSettingsFile).c_str());
    return value;
  }

  // The host's exit code.
  static DWORD RunHost(const std::wstring& arguments) {
    const test::Process host(test::FixturePath(L"hubrin_host.exe"),
                             L"\"" + Path(L"Hubrin.dll") + L"\" " + arguments);
    return host.WaitForExit().value_or(~0u);
  }

  std::string ReadLog() const {
    return base::FileExists(log_path_) ? test::ReadWholeFile(log_path_) : "";
  }

  const test::TemporaryFolder folder_;
  const std::wstring log_path_ = folder_ / L"log.txt";
  const std::wstring log_option_ = L"--log \"" + log_path_ + L"\" ";
};

// What Tessik gives when the host has no task manager to ask.
std::string MachinePeerId() {
  return base::MachinePeerId().value_or("(none)");
}

TEST_F(HubrinTest, EachStartReportsTheRunBeforeInTheHubsFormat) {
  test::RecordingServer hub;
  SetHub(L"127.0.0.1", hub.port());

  ASSERT_EQ(RunHost(L"8700=s:abc 8001=i:3"), 0u);
  EXPECT_TRUE(hub.received().empty());
  EXPECT_EQ(test::ReadWholeFile(Path(kFirstFile)),
            "<8001> <ULONG> <VT_UI4> <3>\r\r\n"
            "<8700> <ULONG> <VT_BSTR> <abc>\r\r\n");
  EXPECT_EQ(LastStaticFile(), Path(kFirstFile));

  ASSERT_EQ(RunHost(L"8001=i:7"), 0u);
  const std::string head = "\x1B\0\x01"s + MachinePeerId() + "\0\0"s;
  EXPECT_EQ(hub.WaitForReceived(1).at(0), head +
                                              "\x15\0\0\0"  // 7 + 6 + 8
                                              "\x01\0"
                                              "\x07\0\0\0"
                                              "\x06\0\0\0"
                                              "\xFC\x21\x03\0abc"
                                              "\x41\x1F\x03\0\0\0"s);
  EXPECT_EQ(test::ReadWholeFile(Path(kSecondFile)), "<8001> <ULONG> <VT_UI4> <7>\r\r\n");
  EXPECT_EQ(LastStaticFile(), Path(kSecondFile));

  // Texts are kept in the ANSI code page, as the hub reads them.
  ASSERT_EQ(RunHost(L"8002=i:1 8704=s:%E4%B8%AD"), 0u);
  EXPECT_EQ(hub.WaitForReceived(2).at(1), head +
                                              "\x0E\0\0\0"
                                              "\x01\0"
                                              "\0\0\0\0"
                                              "\x06\0\0\0"
                                              "\x41\x1F\x07\0\0\0"s);
  EXPECT_EQ(test::ReadWholeFile(Path(kFirstFile)),
            "<8002> <ULONG> <VT_UI4> <1>\r\r\n"
            "<8704> <ULONG> <VT_BSTR> <\xD6\xD0>\r\r\n");
  EXPECT_EQ(LastStaticFile(), Path(kFirstFile));
  EXPECT_EQ(hub.received().size(), 2u);
}

TEST_F(HubrinTest, RepeatedKeysNumbersAndHostileStringsArriveAsTheyWereGiven) {
  test::RecordingServer hub;
  SetHub(L"127.0.0.1", hub.port());
  // A type that the file cannot hold is accepted and dropped.
  ASSERT_EQ(RunHost(L"8001=i:1 8001=i:2 8002=i:-5 8003=u:3000000000 8004=h:-2 8005=w:65535 "
                    L"8006=r:2 8701=s:a<b>c%1Ad "
                    L"\"8702=s:x>%0D%0A<8009> <ULONG> <VT_UI4> <99\" 73537=i:4"),
            0u);
  EXPECT_EQ(test::ReadWholeFile(Path(kFirstFile)),
            "<8001> <ULONG> <VT_UI4> <1>\r\r\n"
            "<8001> <ULONG> <VT_UI4> <2>\r\r\n"
            "<8001> <ULONG> <VT_UI4> <4>\r\r\n"  // 73537 & 0xFFFF
            "<8002> <ULONG> <VT_UI4> <4294967291>\r\r\n"
            "<8003> <ULONG> <VT_UI4> <3000000000>\r\r\n"
            "<8004> <ULONG> <VT_UI4> <4294967294>\r\r\n"
            "<8005> <ULONG> <VT_UI4> <65535>\r\r\n"
            "<8701> <ULONG> <VT_BSTR> <a<b>c d>\r\r\n"
            "<8702> <ULONG> <VT_BSTR> <x>  <8009> <ULONG> <VT_UI4> <99>\r\r\n");

  ASSERT_EQ(RunHost(L""), 0u);
  // The second and third 8001 each close a sub-packet.
  const std::string sub_packets =
      "\0\0\0\0\x06\0\0\0"
      "\x41\x1F\x01\0\0\0"
      "\0\0\0\0\x06\0\0\0"
      "\x41\x1F\x02\0\0\0"
      "\x2E\0\0\0\x1E\0\0\0"
      "\xFD\x21\x07\0a<b>c d"
      "\xFE\x21\x1F\0x>  <8009> <ULONG> <VT_UI4> <99"
      "\x41\x1F\x04\0\0\0"
      "\x42\x1F\xFB\xFF\xFF\xFF"
      "\x43\x1F\x00\x5E\xD0\xB2"
      "\x44\x1F\xFE\xFF\xFF\xFF"
      "\x45\x1F\xFF\xFF\0\0"s;
  ASSERT_EQ(sub_packets.size(), 14u + 14 + 84);
  EXPECT_EQ(hub.WaitForReceived(1).at(0), "\x1B\0\x01"s + MachinePeerId() +
                                              "\0\0"
                                              "\x70\0\0\0"
                                              "\x03\0"s +
                                              sub_packets);
}

TEST_F(HubrinTest, AddValueChangesTheFirstEntryAndARunWithoutValuesSavesNothing) {
  ASSERT_EQ(RunHost(L""), 0u);
  EXPECT_FALSE(base::FileExists(Path(kFirstFile)));
  EXPECT_EQ(LastStaticFile(), L"");

  // A name there that is not one of the two is read, but neither it nor its neighbour is written.
  const std::wstring foreign = Path(L"notes1.txt");
  const std::wstring neighbour = Path(L"notes0.txt");
  test::WriteWholeFile(foreign, "<8009> <ULONG> <VT_UI4> <1>\r\r\n");
  test::WriteWholeFile(neighbour, "keep");
  ASSERT_TRUE(WritePrivateProfileStringW(L"Common", L"LastStaticFile", foreign.c_str(),
                                         Path(kSettingsFile).c_str()));
  ASSERT_EQ(RunHost(L"8001=i:1 8001=i:5 8001=a:10 8002=a:4 8003=a:-1"), 0u);
  EXPECT_EQ(test::ReadWholeFile(neighbour), "keep");
  EXPECT_EQ(test::ReadWholeFile(foreign), "<8009> <ULONG> <VT_UI4> <1>\r\r\n");
  EXPECT_EQ(LastStaticFile(), Path(kFirstFile));
  DeleteFileW(foreign.c_str());
  DeleteFileW(neighbour.c_str());
  EXPECT_EQ(test::ReadWholeFile(Path(kFirstFile)),
            "<8001> <ULONG> <VT_UI4> <11>\r\r\n"
            "<8001> <ULONG> <VT_UI4> <5>\r\r\n"
            "<8002> <ULONG> <VT_UI4> <4>\r\r\n"
            "<8003> <ULONG> <VT_UI4> <4294967295>\r\r\n");
}

TEST_F(HubrinTest, AHubThatCannotBeReachedLosesOneReportAndHoldsNothingUp) {
  const test::SilentListener silent;
  struct Case {
    const wchar_t* host;
    uint16_t port;
    const char* expected_line;
  };
  const Case cases[] = {
      {L"", 16000, "[ERROR]CAsynSocketDevice::DoConnect, host  cant get, so return"},
      {L"127.0.0.1", test::ClosedPort(),
       "this time lose and the data lost... error_code: 10061, error msg: WSAConnect"},
      {L"127.0.0.1", silent.port(),
       "this time lose and the data lost... error_code: 10060, error msg: WSAConnect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_line);
    SetUp();
    DeleteFileW(log_path_.c_str());
    if (*c.host) SetHub(c.host, c.port);
    ASSERT_EQ(RunHost(L"8001=i:1"), 0u);
    ASSERT_EQ(RunHost(log_option_ + L"8002=i:2"), 0u);
    const std::string log = ReadLog();
    EXPECT_NE(log.find(c.expected_line), std::string::npos) << log;
    EXPECT_EQ(log.find("Connect Addr") != std::string::npos, *c.host != L'\0');
    EXPECT_EQ(test::ReadWholeFile(Path(kSecondFile)), "<8002> <ULONG> <VT_UI4> <2>\r\r\n");
    EXPECT_EQ(LastStaticFile(), Path(kSecondFile));
  }
}

TEST_F(HubrinTest, UsesTheHostsLogSinkAndPeerId) {
  test::RecordingServer hub;
  SetHub(L"127.0.0.1", hub.port());
  ASSERT_EQ(RunHost(L"8001=i:1 8700=s:a%20b"), 0u);
  ASSERT_EQ(RunHost(log_option_ + L"--peer-id FEDCBA9876543210 8001=i:2"), 0u);
  EXPECT_EQ(hub.WaitForReceived(1).at(0).substr(3, 16), "FEDCBA9876543210");
  const std::string log = ReadLog();
  for (const char* line : {"40|Hubrin|data_center.cpp|DataCenter Module starting...\n",
                           "40|Hubrin|cmd_sender.cpp|cmd_cont size is ",
                           "40|Hubrin|vrn_plugin.cpp|[INFO]CVrnPlugin::OnDisconnection\n",
                           "|[INFO]CDataCenter::Uninit, DataCenter Uninit complete!\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // Each line of the file loaded is logged as it was read, before what it was read as.
  size_t at = 0;
  for (const char* line :
       {"40|Hubrin|data_center_thread.cpp|[INFO]CDataCenterThread::LoadStatic, strLine is "
        "<8001> <ULONG> <VT_UI4> <1>\n",
        "|[INFO]CDataCenterThread::LoadStatic, UINT KEY name is 8001, val is 1\n",
        "40|Hubrin|data_center_thread.cpp|[INFO]CDataCenterThread::LoadStatic, strLine is "
        "<8700> <ULONG> <VT_BSTR> <a b>\n",
        "|[INFO]CDataCenterThread::LoadStatic, BSTR KEY name is 8700, val is a b\n"}) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
  }

  DeleteFileW(log_path_.c_str());
  ASSERT_EQ(RunHost(log_option_ + L"--log-level 50 --peer-id 0123456789ABCDEF0 8001=i:3"), 0u);
  // A peer id that does not fit leaves the field empty.
  EXPECT_EQ(hub.WaitForReceived(2).at(1).substr(3, 16), std::string(16, '\0'));
  const std::string quiet_log = ReadLog();
  EXPECT_NE(quiet_log.find("60|Hubrin|utility.cpp|[ERROR]Utility::GetPeerID,  bufferLen"),
            std::string::npos)
      << quiet_log;
  EXPECT_EQ(quiet_log.find("\n40|"), std::string::npos);
  EXPECT_NE(quiet_log.rfind("40|", 0), 0u);
}

TEST_F(HubrinTest, ASecondConnectionInOneProcessReportsTheFirst) {
  test::RecordingServer hub;
  SetHub(L"127.0.0.1", hub.port());
  ASSERT_EQ(RunHost(L"--runs 2 8001=i:9"), 0u);
  const std::vector<std::string> reports = hub.WaitForReceived(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].substr(19), "\0\0\x0E\0\0\0\x01\0\0\0\0\0\x06\0\0\0\x41\x1F\x09\0\0\0"s);
  EXPECT_EQ(LastStaticFile(), Path(kSecondFile));
  // The thread's id, under its class name.
  EXPECT_NE(GetPrivateProfileIntW(L"crt", L"CDataCenterThread", 0, Path(L"error.dat").c_str()), 0u);
}

}  // namespace
}  // namespace ovix::hubrin
