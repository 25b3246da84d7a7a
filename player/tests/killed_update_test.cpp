// Ovix.exe ended by TerminateProcess while its catalogue updates: in the middle of unpacking a
// package into the catalogue's databases, and in the middle of downloading one. Each database is
// always the old one or the new one, the next start opens the catalogue and finishes the update,
// and a download cut short is never taken for a whole package.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include "common/base/data_folder.h"
#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/ini_file.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "player/tests/running_player.h"
#include "tests/support/catalogue.h"
#include "tests/support/child_windows.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/update_server.h"

namespace {

using namespace ovix::player::test;
using namespace std::chrono_literals;
using Databases = std::map<std::wstring, std::string>;

constexpr int kVideoTree = 2022;

std::wstring VodFolder() {
  return ovix::base::DataRootFolder() + L"vod\\";
}

std::wstring InstalledId() {
  return ovix::base::IniFile(VodFolder() + L"userinfo.dat").GetString(L"datalite", L"id");
}

// Catalogues large enough for their unpack to take a while; each differs from the one before in
// every database and in the number of the tree's roots.
ovix::test::CatalogueShape ShapeOf(int version) {
  return {.channels = 4,
          .movies_per_channel = 3000 + version,
          .subs_per_movie = 1,
          .types = 1 + version % 2};
}

int RootsOf(int version) {
  return ShapeOf(version).channels + ShapeOf(version).types;
}

// The databases of a catalogue as an update installs them.
Databases DatabasesOf(int version) {
  const ovix::test::TemporaryFolder folder;
  ovix::test::WriteCatalogue(folder.path(), ShapeOf(version));
  return ovix::test::FolderContents(folder.path());
}

// The databases of `names` as they are in the catalogue folder; a missing one is empty.
Databases Installed(const Databases& names) {
  Databases installed;
  for (const auto& entry : names) {
    const auto bytes = ovix::base::LoadFile(VodFolder() + entry.first);
    installed[entry.first] = bytes ? std::string(ovix::base::AsText(*bytes)) : "";
  }
  return installed;
}

// When each file of the catalogue folder was last written.
std::map<std::wstring, uint64_t> WriteTimes() {
  std::map<std::wstring, uint64_t> times;
  for (const ovix::base::FolderEntry& entry : ovix::base::ListFolder(VodFolder())) {
    times[entry.name] =
        (uint64_t{entry.last_write.dwHighDateTime} << 32) | entry.last_write.dwLowDateTime;
  }
  return times;
}

// The copy of a settings file that a change cut short leaves is cleared by a later change, once it
// has been quiet this long: till then it may be another process's change under way.
constexpr auto kQuietCopy = 10s;
constexpr const wchar_t* kSettingsFiles[] = {L"userinfo.dat.", L"updates.ini."};

bool YoungSettingsCopy(const ovix::base::FolderEntry& entry) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& time) {
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  };
  // File times count in 100 ns.
  const uint64_t quiet = uint64_t(kQuietCopy.count()) * 10'000'000;
  return ticks(entry.last_write) + quiet > ticks(now) &&
         std::ranges::any_of(kSettingsFiles,
                             [&](const wchar_t* file) { return entry.name.starts_with(file); });
}

// The files that an unpack cut short leaves behind in the catalogue folder, but for those of
// `kept`.
std::set<std::wstring> LeftOvers(const std::set<std::wstring>& kept = {}) {
  std::set<std::wstring> names;
  for (const ovix::base::FolderEntry& entry : ovix::base::ListFolder(VodFolder(), L"*.new")) {
    if (!kept.contains(entry.name)) names.insert(entry.name);
  }
  return names;
}

// The left files that the next start may keep.
std::set<std::wstring> YoungSettingsCopies() {
  std::set<std::wstring> names;
  for (const ovix::base::FolderEntry& entry : ovix::base::ListFolder(VodFolder(), L"*.new")) {
    if (YoungSettingsCopy(entry)) names.insert(entry.name);
  }
  return names;
}

// The player, with the channel tree that it shows.
struct CatalogueView {
  Player player{L""};
  HWND tree =
      player.found() ? ovix::test::FindChild(player.main(), L"SysTreeView32", kVideoTree) : nullptr;

  bool Shows(int roots) const { return tree && TreeView_GetCount(tree) == UINT(roots); }
  void Close() const {
    PostMessageW(player.main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(player.process().WaitForExit(), 0u);
  }
};

class KilledUpdateTest : public testing::Test {
 protected:
  KilledUpdateTest() {
    ovix::test::SetService(ovix::base::Service::kUpdate, server_.host());
    // What an earlier update installed, and nothing of an update since.
    for (const auto& [name, bytes] : DatabasesOf(0))
      ovix::test::WriteWholeFile(VodFolder() + name, bytes);
    ovix::test::WriteWholeFile(VodFolder() + L"userinfo.dat", "[datalite]\r\nid=v0\r\n");
    DeleteFileW((VodFolder() + L"updates.ini").c_str());
    DeleteFileW((ovix::base::DataRootFolder() + L"updates\\datalite_z.dat").c_str());
  }

  // The update server names the package of `version`, and serves it at that speed.
  void Offer(int version, uint64_t bytes_per_second = 0) {
    ovix::test::RouteCatalogueUpdate(server_, ovix::base::Format("v%d", version), "");
    server_.Route("/ovix/release/datalite_z.dat",
                  {.body = ovix::test::WholeCataloguePackage(ShapeOf(version)),
                   .bytes_per_second = bytes_per_second});
  }

  // The package's requests, each with its Range header.
  std::vector<std::string> PackageRequests() const {
    std::vector<std::string> ranges;
    for (const auto& request : server_.requests()) {
      if (request.path() == "/ovix/release/datalite_z.dat")
        ranges.push_back(request.Header("range"));
    }
    return ranges;
  }

  // A start that finishes the update of `version` and shows its catalogue.
  void StartAndSee(int version, const Databases& fresh) {
    const std::set<std::wstring> kept = YoungSettingsCopies();
    const CatalogueView view;
    ASSERT_TRUE(view.player.found());
    EXPECT_TRUE(ovix::test::WaitUntil([&] { return view.Shows(RootsOf(version)); }, 120s));
    EXPECT_EQ(InstalledId(), ovix::base::Format(L"v%d", version));
    EXPECT_TRUE(Installed(fresh) == fresh);
    // A save of the running player may have its replacement file beside the original for a
    // moment; what the kill left is gone for good, but for a copy that is kept while young.
    EXPECT_TRUE(ovix::test::WaitUntil([&] { return LeftOvers(kept).empty(); }))
        << testing::PrintToString(LeftOvers(kept));
    view.Close();
  }

  ovix::test::HttpServer server_;
};

TEST_F(KilledUpdateTest, AKilledUnpackLeavesEachDatabaseOldOrNewAndTheNextStartFinishesIt) {
  Databases old = DatabasesOf(0);
  ASSERT_TRUE(Installed(old) == old);
  // Where each round's kill lands: when the first replacement file is seen (or else the first
  // database replaced), or once so many databases have been replaced; the last after the whole
  // unpack, before it is recorded.
  const int kKillPoints[] = {0, 1, 3, static_cast<int>(old.size())};
  int version = 0;
  for (const int kill_point : kKillPoints) {
    ++version;
    SCOPED_TRACE(testing::Message() << "version " << version << ", killed after " << kill_point);
    Offer(version);
    const Databases fresh = DatabasesOf(version);
    const auto times = WriteTimes();
    {
      const CatalogueView view;
      ASSERT_TRUE(view.player.found());
      // The list is fetched ten seconds after the start, then the package.
      ASSERT_TRUE(ovix::test::WaitUntil(
          [&] {
            if (kill_point == 0 && !LeftOvers().empty()) return true;
            const auto now = WriteTimes();
            return std::ranges::count_if(fresh, [&](const auto& entry) {
                     const auto was = times.find(entry.first);
                     const auto is = now.find(entry.first);
                     return is != now.end() && (was == times.end() || was->second != is->second);
                   }) >= std::max(kill_point, 1);
          },
          120s));
      view.player.process().Kill();
    }

    // Each database is whole: the old one or the new one.
    int replaced = 0;
    for (const auto& [name, bytes] : Installed(fresh)) {
      SCOPED_TRACE(testing::PrintToString(name));
      EXPECT_TRUE(bytes == old.at(name) || bytes == fresh.at(name));
      replaced += bytes == fresh.at(name);
    }
    std::cout << "killed with " << replaced << " of " << fresh.size() << " databases replaced"
              << (LeftOvers().empty() ? "" : " and a replacement file left")
              << (ovix::base::FileExists(VodFolder() + L"updates.ini") ? ", unpack waiting\n"
                                                                       : "\n");
    // A replacement file of a thread whose id the next process doesn't have, as under Windows,
    // where the unpack still waits.
    if (ovix::base::FileExists(VodFolder() + L"updates.ini"))
      ovix::test::WriteWholeFile(VodFolder() + fresh.begin()->first + L".ffff0001.new", "part");
    StartAndSee(version, fresh);
    old = fresh;
  }
}

TEST_F(KilledUpdateTest, AKilledDownloadIsNotTakenForAPackageAndStartsAfresh) {
  const std::wstring package = ovix::base::DataRootFolder() + L"updates\\datalite_z.dat";
  // About twenty seconds of download.
  Offer(1, ovix::test::WholeCataloguePackage(ShapeOf(1)).size() / 20);
  {
    const CatalogueView view;
    ASSERT_TRUE(view.player.found());
    ASSERT_TRUE(ovix::test::WaitUntil(
        [&] { return ovix::base::FileSize(package + L".wxq").value_or(0) > 100'000; }, 120s));
    view.player.process().Kill();
  }
  // Nothing is waiting to be unpacked, and the old catalogue stays.
  const Databases old = DatabasesOf(0);
  EXPECT_FALSE(ovix::base::FileExists(VodFolder() + L"updates.ini"));
  EXPECT_EQ(InstalledId(), L"v0");
  EXPECT_TRUE(Installed(old) == old);
  {
    const CatalogueView view;
    ASSERT_TRUE(view.player.found());
    ovix::test::PumpFor(3s);
    EXPECT_TRUE(view.Shows(RootsOf(0)));
    EXPECT_TRUE(Installed(old) == old);
    view.Close();
  }

  // The download, now at full speed, starts from the first byte.
  const size_t asked = PackageRequests().size();
  Offer(1);
  StartAndSee(1, DatabasesOf(1));
  const auto requests = PackageRequests();
  ASSERT_GT(requests.size(), asked);
  EXPECT_EQ(requests[asked], "");
}

}  // namespace
