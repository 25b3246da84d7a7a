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

using benchmark::Keep;
using benchmark::RatioAtMost;
using benchmark::Report;
using benchmark::TakeTurns;
using benchmark::ThreadCpuMilliseconds;

constexpr int kSearchChannels = 25;
constexpr int kMoviesPerChannel = 2000;
constexpr int kSmallChannel = 500;
constexpr int kRuns = 5;
// Short tries, many of them, so that the mean of their middle settles: a search or an expansion
// each, and a few pages of scrolling. The search's goal is the narrowest.
constexpr int kSearchTries = 301;
constexpr int kTries = 9;
constexpr int kPagesATry = 4;
constexpr int kPaintTries = 25;
// Where the window of the large case and of the small one stand, side by side: both show whole,
// since a covered window paints less.
constexpr int kLargeLeft = 0;
constexpr int kSmallLeft = 330;

// A catalogue in the channel list's video tab, loaded.
struct Catalogue {
  explicit Catalogue(const test::CatalogueShape& shape, int left = kLargeLeft)
      : frame(L"BenchmarkFrame", ui::RectAt(left, 0, 320, 600)) {
    test::WriteCatalogue(folder.path(), shape);
    window.SetVideoCatalogue(&channel);
    window.Create(frame.window(), folder / L"playlist.cfg");
    SetWindowPos(window.window(), nullptr, 0, 0, 320, 600, SWP_NOZORDER);
    (void)test::WaitUntil([&] { return TreeView_GetCount(tree()) > 0; });
  }
  HWND tree() { return window.video_panel()->channel_tree(); }

  test::TemporaryFolder folder;
  marlet::CVideoChannel channel{{.vod_folder = folder.path(), .code_page = base::kCodePageGbk}};
  test::HostFrame frame;
  marlet::CChannelListCtrl window;
};

// The search against a bare scan of the same rows through the same library, both on this thread, so
// that its processor time is the whole of either.
void Search() {
  Catalogue catalogue(
      {.channels = kSearchChannels, .movies_per_channel = kMoviesPerChannel, .subs_per_movie = 0});
  std::vector<std::unique_ptr<marlet::SqlDatabase>> databases;
  for (int channel = 1; channel <= kSearchChannels; ++channel) {
    databases.push_back(std::make_unique<marlet::SqlDatabase>());
    databases.back()->Open(base::ToUtf8(catalogue.folder / base::Format(L"%d.dat", channel)));
  }
  const auto scan = [&] {
    return ThreadCpuMilliseconds([&] {
      size_t bytes = 0;
      for (auto& database : databases) {
        for (auto rows = database->Query("SELECT * FROM t_movieinfolist;"); !rows.AtEnd();
             rows.NextRow()) {
          bytes += rows.TextField(6).size() + rows.TextField(8).size() + rows.IntField(0);
        }
      }
      if (bytes == 0) std::printf("The bare scan read nothing.\n");
    });
  };
  const auto search = [&] {
    return ThreadCpuMilliseconds([&] {
      std::vector<marlet::MovieInfo> found;
      catalogue.channel.GetMovieInfoListByMovieName(L"没有这部电影", &found);
    });
  };
  const benchmark::TurnRuns runs = TakeTurns(kRuns, kSearchTries, search, scan, Keep::kMiddleMean);
  Report("CPU of searching 50000 movies, against a bare scan", runs.figures, runs.baselines, "ms",
         RatioAtMost(1.1));
}

HTREEITEM Root(HWND tree, int index) {
  HTREEITEM item = TreeView_GetRoot(tree);
  while (item && index-- > 0) item = TreeView_GetNextSibling(tree, item);
  return item;
}

// Expanding a channel (root 0) or a type entry (the first child of root 1), and collapsing it so
// that the next expansion fills it anew; the processor time of the expansion alone.
double ExpandOnce(Catalogue& catalogue, bool entry) {
  const HWND tree = catalogue.tree();
  HTREEITEM item = Root(tree, 0);
  if (entry) {
    TreeView_Expand(tree, Root(tree, 1), TVE_EXPAND);
    item = TreeView_GetChild(tree, Root(tree, 1));
  }
  const double time = ThreadCpuMilliseconds([&] { TreeView_Expand(tree, item, TVE_EXPAND); });
  TreeView_Expand(tree, item, TVE_COLLAPSE | TVE_COLLAPSERESET);
  TVITEMW again{.mask = TVIF_CHILDREN, .hItem = item, .cChildren = 1};
  TreeView_SetItem(tree, &again);
  return time;
}

void Expand(const char* what, bool entry) {
  Catalogue large(
      {.channels = 1, .movies_per_channel = kMoviesPerChannel, .subs_per_movie = 0, .types = 1});
  Catalogue small(
      {.channels = 1, .movies_per_channel = kSmallChannel, .subs_per_movie = 0, .types = 1},
      kSmallLeft);
  const benchmark::TurnRuns runs = TakeTurns(
      kRuns, kTries, [&] { return ExpandOnce(large, entry); },
      [&] { return ExpandOnce(small, entry); }, Keep::kMiddleMean);
  Report(what, runs.figures, runs.baselines, "ms", RatioAtMost(5));
}

// Pages down and up, each painted at once.
double PaintOnce(Catalogue& catalogue) {
  const HWND tree = catalogue.tree();
  return ThreadCpuMilliseconds([&] {
    for (int i = 0; i < kPagesATry; ++i) {
      SendMessageW(tree, WM_VSCROLL, i % 2 ? SB_PAGEUP : SB_PAGEDOWN, 0);
      RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
  });
}

void Paint() {
  Catalogue large(
      {.channels = 1, .movies_per_channel = kMoviesPerChannel, .subs_per_movie = 0, .types = 0});
  Catalogue small(
      {.channels = 1, .movies_per_channel = kSmallChannel, .subs_per_movie = 0, .types = 0},
      kSmallLeft);
  TreeView_Expand(large.tree(), TreeView_GetRoot(large.tree()), TVE_EXPAND);
  TreeView_Expand(small.tree(), TreeView_GetRoot(small.tree()), TVE_EXPAND);
  const benchmark::TurnRuns runs = TakeTurns(
      kRuns, kPaintTries, [&] { return PaintOnce(large); }, [&] { return PaintOnce(small); },
      Keep::kMiddleMean);
  Report("CPU of painting and scrolling 2000 movies, against 500", runs.figures, runs.baselines,
         "ms", RatioAtMost(1.5));
}

}  // namespace
}  // namespace ovix

int main() {
  using namespace ovix;
  Search();
  Expand("CPU of expanding a channel of 2000 movies, against 500", false);
  Expand("CPU of expanding a type entry of 2000 movies, against 500", true);
  Paint();
  return 0;
}
