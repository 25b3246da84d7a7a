// A player's start with an empty catalogue: the update list names a package, the download service
// fetches it from the loopback server, and the channel tree shows the new catalogue.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/base/file.h"
#include "common/base/ini_file.h"
#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "common/interfaces/marlet_exports.h"
#include "common/ui/geometry.h"
#include "common/ui/window.h"
#include "tests/support/child_windows.h"
#include "tests/support/files.h"
#include "tests/support/host_frame.h"
#include "tests/support/http_server.h"
#include "tests/support/pixels.h"
#include "tests/support/update_server.h"
#include "tests/support/wait.h"

namespace ovix {
namespace {

using namespace std::chrono_literals;

std::vector<std::wstring> Roots(HWND tree) {
  std::vector<std::wstring> texts;
  for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
    wchar_t text[260] = {};
    TVITEMW query{.mask = TVIF_TEXT, .hItem = item, .pszText = text, .cchTextMax = 260};
    TreeView_GetItem(tree, &query);
    texts.push_back(text);
  }
  return texts;
}

// How far the update came, for a wait that ran out: what the server was asked for, and which of
// the files that each step leaves behind exist. The list and the package arrive in the updates
// folder; the download service's notice of the package writes updates.ini, which the unpack removes
// again when it has written the catalogue.
std::string UpdateProgress(const test::HttpServer& server, const test::TemporaryFolder& root) {
  std::string progress = "requests:";
  for (const test::HttpRequest& request : server.requests()) progress += " " + request.path();
  for (const wchar_t* file : {L"updates\\ovixupdate.ini", L"updates\\datalite_z.dat",
                              L"vod\\updates.ini", L"vod\\pubinfo.dat", L"vod\\userinfo.dat"}) {
    progress +=
        "\n" + base::ToUtf8(file) + (base::FileExists(root / file) ? ": there" : ": missing");
  }
  return progress;
}

TEST(CatalogueUpdateTest, AnEmptyCatalogueFillsThroughTheDownloadService) {
  const com::Apartment apartment;
  // The data root comes from the install path that the player's setup writes.
  const test::TemporaryFolder root;
  ASSERT_TRUE(base::RegistryKey::Create(HKEY_LOCAL_MACHINE, base::kOvixRegistryKey)
                  .WriteString(L"Path", root / L"Ovix.exe"));

  test::HttpServer server;
  test::RouteCatalogueUpdate(
      server, "2026A",
      test::WholeCataloguePackage({.channels = 2, .movies_per_channel = 3, .types = 1}));
  test::SetService(base::Service::kUpdate, server.host());

  const base::UniqueModule library{LoadLibraryW((base::ProgramFolder() + L"Marlet.dll").c_str())};
  ASSERT_TRUE(library);
  decltype(channellist_create)* create = nullptr;
  decltype(channellist_set_position)* position = nullptr;
  decltype(marlet_release)* release = nullptr;
  ASSERT_TRUE(base::BindExport(library.get(), "channellist_create", create));
  ASSERT_TRUE(base::BindExport(library.get(), "channellist_set_position", position));
  ASSERT_TRUE(base::BindExport(library.get(), "marlet_release", release));

  ovix::test::HostFrame frame{L"TestUpdateHost", ui::RectAt(40, 40, 735, 420)};
  const HWND window = create(frame.window());
  ASSERT_TRUE(window);
  position(0, 0, 735, 420);
  const HWND tree = test::FindChild(window, L"SysTreeView32", 2022);
  ASSERT_TRUE(tree);
  test::PumpFor(500ms);
  EXPECT_EQ(TreeView_GetCount(tree), 0u) << "nothing installed yet";

  // Ten seconds after the window appears the list is fetched, then the package. A list that fails
  // is fetched again a minute later, which the wait allows for once, with the usual margin: that
  // path takes 72 s on an idle machine.
  constexpr auto kFirstList = 10s;
  constexpr auto kListRetry = 60s;
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        return Roots(tree) == std::vector<std::wstring>{L"频道1", L"频道2", L"类型1"};
      },
      kFirstList + kListRetry + test::kDeadline))
      << UpdateProgress(server, root);
  const std::wstring vod = root / L"vod\\";
  EXPECT_EQ(base::IniFile(vod + L"userinfo.dat").GetString(L"datalite", L"id"), L"2026A");
  EXPECT_FALSE(base::FileExists(vod + L"updates.ini"));
  EXPECT_TRUE(base::FileExists(root / L"updates\\datalite_z.dat"));
  std::vector<std::string> targets;
  for (const test::HttpRequest& request : server.requests()) targets.push_back(request.path());
  EXPECT_NE(std::find(targets.begin(), targets.end(), "/ovix/release/datalite_z.dat"),
            targets.end());
  test::PumpFor(300ms);
  test::SaveScreenshot(L"catalogue_updated");
  // A larger player: the second column stays at the right edge.
  MoveWindow(frame.window(), 20, 20, 1000, 700, TRUE);
  position(0, 0, 1000, 700);
  TreeView_Expand(tree, TreeView_GetRoot(tree), TVE_EXPAND);
  test::PumpFor(300ms);
  test::SaveScreenshot(L"catalogue_updated_large");
  release();
}

}  // namespace
}  // namespace ovix
