#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "benchmarks/measure.h"
#include "common/base/format.h"
#include "common/base/text.h"
#include "common/ui/geometry.h"
#include "marlet/catalogue/channel_list_ctrl.h"
#include "marlet/catalogue/video/movie_list_ctrl.h"
#include "tests/support/catalogue.h"
#include "tests/support/files.h"
#include "tests/support/host_frame.h"
#include "tests/support/wait.h"

namespace ovix {
namespace {

using benchmark::Milliseconds;
using benchmark::RatioAtMost;
using benchmark::Repeat;
using benchmark::Report;
using benchmark::Runs;

constexpr int kSearchChannels = 25;
constexpr int kMoviesPerChannel = 2000;
constexpr int kSmallChannel = 500;
constexpr int kSearchRuns = 5;
constexpr int kSearchesARun = 10;
constexpr int kBestOf = 3;
constexpr int kPaintRuns = 5;

// A catalogue in the channel list's video tab, loaded.
struct Catalogue {
  explicit Catalogue(const test::CatalogueShape& shape) {
    test::WriteCatalogue(folder.path(), shape);
    window.SetVideoCatalogue(&channel);
    window.Create(frame.window(), folder / L"playlist.cfg");
    SetWindowPos(window.window(), nullptr, 0, 0, 320, 600, SWP_NOZORDER);
    (void)test::WaitUntil([&] { return TreeView_GetCount(tree()) > 0; });
  }
  HWND tree() { return window.video_panel()->channel_tree(); }

  test::TemporaryFolder folder;
  marlet::CVideoChannel channel{{.vod_folder = folder.path(), .code_page = base::kCodePageGbk}};
  test::HostFrame frame{L"BenchmarkFrame", ui::RectAt(0, 0, 320, 600)};
  marlet::CChannelListCtrl window;
};

// The search against a bare scan of the same rows through the same library.
void Search() {
  Catalogue catalogue(
      {.channels = kSearchChannels, .movies_per_channel = kMoviesPerChannel, .subs_per_movie = 0});
  std::vector<std::unique_ptr<marlet::SqlDatabase>> databases;
  for (int channel = 1; channel <= kSearchChannels; ++channel) {
    databases.push_back(std::make_unique<marlet::SqlDatabase>());
    databases.back()->Open(base::ToUtf8(catalogue.folder / base::Format(L"%d.dat", channel)));
  }
  const auto scan = [&] {
    return Milliseconds([&] {
      size_t bytes = 0;
      for (int pass = 0; pass < kSearchesARun; ++pass) {
        for (auto& database : databases) {
          for (auto rows = database->Query("SELECT * FROM t_movieinfolist;"); !rows.AtEnd();
               rows.NextRow()) {
            bytes += rows.TextField(6).size() + rows.TextField(8).size() + rows.IntField(0);
          }
        }
      }
      if (bytes == 0) std::printf("The bare scan read nothing.\n");
    });
  };
  const auto search = [&] {
    return Milliseconds([&] {
      for (int pass = 0; pass < kSearchesARun; ++pass) {
        std::vector<marlet::MovieInfo> found;
        catalogue.channel.GetMovieInfoListByMovieName(L"没有这部电影", &found);
      }
    });
  };
  const benchmark::TurnRuns runs = benchmark::TakeTurns(kSearchRuns, kBestOf, search, scan);
  Report("search 50000 movies 10 times, against a bare scan", runs.figures, runs.baselines, "ms",
         RatioAtMost(1.1));
}

HTREEITEM Root(HWND tree, int index) {
  HTREEITEM item = TreeView_GetRoot(tree);
  while (item && index-- > 0) item = TreeView_GetNextSibling(tree, item);
  return item;
}

// Expanding a channel (root 0) or a type entry (the first child of root 1).
Runs ExpandTime(int movies, bool entry) {
  Catalogue catalogue(
      {.channels = 1, .movies_per_channel = movies, .subs_per_movie = 0, .types = 1});
  const HWND tree = catalogue.tree();
  return Repeat(5, [&] {
    HTREEITEM item = Root(tree, 0);
    if (entry) {
      TreeView_Expand(tree, Root(tree, 1), TVE_EXPAND);
      item = TreeView_GetChild(tree, Root(tree, 1));
    }
    const double time = Milliseconds([&] { TreeView_Expand(tree, item, TVE_EXPAND); });
    // The next run fills it anew.
    TreeView_Expand(tree, item, TVE_COLLAPSE | TVE_COLLAPSERESET);
    TVITEMW again{.mask = TVIF_CHILDREN, .hItem = item, .cChildren = 1};
    TreeView_SetItem(tree, &again);
    return time;
  });
}

Runs PaintTime(int movies) {
  Catalogue catalogue(
      {.channels = 1, .movies_per_channel = movies, .subs_per_movie = 0, .types = 0});
  const HWND tree = catalogue.tree();
  TreeView_Expand(tree, TreeView_GetRoot(tree), TVE_EXPAND);
  return Repeat(kPaintRuns, [&] {
    return std::ranges::min(Repeat(kBestOf, [&] {
      return Milliseconds([&] {
        for (int i = 0; i < 20; ++i) {
          SendMessageW(tree, WM_VSCROLL, i % 2 ? SB_PAGEUP : SB_PAGEDOWN, 0);
          RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
      });
    }));
  });
}

}  // namespace
}  // namespace ovix

int main() {
  using namespace ovix;
  Search();
  Report("expand a channel of 2000 movies, against 500", ExpandTime(kMoviesPerChannel, false),
         ExpandTime(kSmallChannel, false), "ms", RatioAtMost(5));
  Report("expand a type entry of 2000 movies, against 500", ExpandTime(kMoviesPerChannel, true),
         ExpandTime(kSmallChannel, true), "ms", RatioAtMost(5));
  Report("paint and scroll 2000 movies, against 500", PaintTime(kMoviesPerChannel),
         PaintTime(kSmallChannel), "ms", RatioAtMost(1.5));
  return 0;
}
