// Ovix.exe ended by TerminateProcess at many points of its exit, which is where it saves Ovix.cfg
// and playlist.cfg, and the statistics rewrite Hubrin.ini: each file is always there and whole,
// the old one or the new one.

#include <windows.h>

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/settings_format.h"
#include "player/tests/running_player.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace {

using namespace ovix::player::test;
using namespace std::literals;
using ovix::test::FixturePath;

// Whole: it decodes to entries that encode to the very same bytes. A file cut short loses its
// last entries, and its count no longer matches.
template <class Char>
bool Whole(const ovix::base::Bytes& bytes) {
  return !bytes.empty() &&
         ovix::base::EncodeSettings(ovix::base::DecodeSettings<Char>(bytes)) == bytes;
}

struct SavedFile {
  const wchar_t* name;
  bool (*whole)(const ovix::base::Bytes&);
};

const SavedFile kSavedFiles[] = {{L"Ovix.cfg", Whole<char>}, {L"playlist.cfg", Whole<wchar_t>}};

std::wstring PathOf(const SavedFile& file) {
  return ovix::base::ProgramFolder() + file.name;
}

// A start that plays `item` and is asked to end.
std::unique_ptr<Player> StartAndClose(const std::wstring& item) {
  auto player = std::make_unique<Player>(Quoted(FixturePath(item)));
  if (!player->found() || !Shows(*player, kBlue)) return nullptr;
  PostMessageW(player->main(), WM_CLOSE, 0, 0);
  return player;
}

// A key that the player doesn't know and keeps: it makes each save of Ovix.cfg take long enough
// for kills to land inside it.
constexpr size_t kPaddingSize = 16 << 20;

bool KeepsPadding(const ovix::base::Bytes& bytes) {
  const auto entries = ovix::base::DecodeSettings<char>(bytes);
  const auto padding = entries.find("Test-Padding");
  return padding != entries.end() && padding->second.size() == kPaddingSize;
}

// Hubrin.ini, which the statistics rewrite at each exit, with many keys of its owner's that must
// all survive.
constexpr int kHubrinKeys = 20000;

std::wstring HubrinPath() {
  return ovix::base::ProgramFolder() + L"Hubrin.ini";
}

void WriteHubrinSettings() {
  std::string text = "[data_center_hub]\r\nhub_host=127.0.0.1\r\n[padding]\r\n";
  for (int i = 0; i < kHubrinKeys; ++i) text += "key" + std::to_string(i) + "=value\r\n";
  ovix::test::WriteWholeFile(HubrinPath(), text);
}

bool HubrinSettingsKept() {
  wchar_t value[64] = {};
  GetPrivateProfileStringW(L"data_center_hub", L"hub_host", L"", value, 64, HubrinPath().c_str());
  if (std::wstring(value) != L"127.0.0.1") return false;
  const std::wstring last = L"key" + std::to_wstring(kHubrinKeys - 1);
  GetPrivateProfileStringW(L"padding", last.c_str(), L"", value, 64, HubrinPath().c_str());
  return std::wstring(value) == L"value";
}

TEST(KilledPlayerTest, LeavesItsSettingsFilesOldOrNew) {
  const ovix::base::SettingsMap<char> padded = {{"Test-Padding", std::string(kPaddingSize, 'x')}};
  ASSERT_TRUE(ovix::base::SaveFile(PathOf(kSavedFiles[0]), ovix::base::EncodeSettings(padded)));
  WriteHubrinSettings();
  // A clean exit writes both files, and shows how long an exit takes.
  int exit_ms = 0;
  {
    const auto player = StartAndClose(L"blue.avi");
    ASSERT_TRUE(player);
    const DWORD closed = GetTickCount();
    ASSERT_EQ(player->process().WaitForExit(), 0u);
    exit_ms = static_cast<int>(GetTickCount() - closed);
  }
  for (const SavedFile& file : kSavedFiles) ASSERT_TRUE(ovix::base::FileExists(PathOf(file)));
  ASSERT_TRUE(HubrinSettingsKept());

  const unsigned seed = std::random_device()();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  std::cout << "a clean exit took " << exit_ms << " ms\n";
  // The delays reach over an exit, which is shorter once the machine is less busy.
  int longest_delay = exit_ms;
  constexpr int kRounds = 30;
  int killed = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Each round adds an item, so that each save changes playlist.cfg.
    const auto player = StartAndClose(round % 2 ? L"blue.avi" : L"long_blue.avi");
    ASSERT_TRUE(player);
    ovix::test::PumpFor(
        std::chrono::milliseconds(std::uniform_int_distribution(0, longest_delay)(random)));
    if (player->process().running()) {
      ++killed;
    } else {
      longest_delay = std::max(10, longest_delay / 2);
    }
    player->process().Kill();

    // The file before was whole, so a whole file is the old one or the new one.
    for (const SavedFile& file : kSavedFiles) {
      SCOPED_TRACE(testing::Message() << file.name);
      const auto bytes = ovix::base::LoadFile(PathOf(file));
      ASSERT_TRUE(bytes);
      EXPECT_TRUE(file.whole(*bytes));
    }
    EXPECT_TRUE(KeepsPadding(*ovix::base::LoadFile(PathOf(kSavedFiles[0]))));
    EXPECT_TRUE(HubrinSettingsKept());
  }
  // Many rounds end in a kill, not in an exit that came first.
  EXPECT_GT(killed, kRounds / 3);
}

}  // namespace
