/*
 * Forms the video page: a search edit on a band, and below it a caption whose item 0 shows the
 * channel tree, the search results or a loading animation. Loads and searches run on the loader's
 * thread, which posts its results here, and the message handlers then fill the trees.
 * `generation_` tells the newest search from older ones, and `tree_restored_` stays false from a
 * load until the first search result or the end of searching. `trees_` owns the records that
 * channel rows point to.
 */
#include "marlet/catalogue/video/movie_list_ctrl.h"

#include <commctrl.h>
#include <windowsx.h>

#include "common/base/format.h"
#include "common/base/text.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "common/ui/paint.h"
#include "marlet/catalogue/channel_list_ctrl.h"
#include "marlet/catalogue/res/resource_ids.h"

namespace ovix::marlet {
namespace {

constexpr int kMediaFromVideo = 1;
constexpr size_t kMaxItemName = 259;
constexpr int kEditHeight = 19;
constexpr int kBandHeight = 25;
constexpr int kTreeIndent = 12;

// Each row keeps a pointer to its data as the item's parameter. Null when the control cannot
// supply the item, so callers check before use.
TreeItemData* DataOf(HWND tree, HTREEITEM item) {
  TVITEMW query{.mask = TVIF_PARAM, .hItem = item};
  if (!TreeView_GetItem(tree, &query)) return nullptr;
  return reinterpret_cast<TreeItemData*>(query.lParam);
}

}  // namespace

// Movie 12 with part 3 gets the content id "12:3", and its name is the movie's followed by the
// part's in full-width brackets, cut to 259 units.
CatalogueItem VideoSubItem(const MovieInfo& movie, const MovieSubInfo& sub, bool play) {
  return {.name = std::wstring(
              base::CutText(base::Format(L"%ls（%ls）", movie.name(), sub.name()), kMaxItemName)),
          .url = sub.url(),
          .content_id = base::Format(L"%d:%d", sub.movie_id(), sub.sub_id()),
          .size = 0,
          .media_from = kMediaFromVideo,
          .play = play};
}

// The panel.

CMovieListCtrl::CMovieListCtrl(CVideoChannel& catalogue, ItemSink sink, SearchReport report)
    : catalogue_(catalogue),
      sink_(std::move(sink)),
      report_(std::move(report)),
      edit_(SearchMode::kVideo) {}

// Destroying the window here, while the members are still alive, lets WM_DESTROY reach this
// class's handler and stop the loader.
CMovieListCtrl::~CMovieListCtrl() {
  Destroy();
}

bool CMovieListCtrl::Create(HWND parent) {
  return ui::Window::Create(
      {.name = L"WTL_MovieListCtrl", .background = COLOR_WINDOW},
      {.parent = parent, .style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN});
}

bool CMovieListCtrl::OnCreate() {
  if (!edit_.Create(window())) return false;
  // The channel-list window, past the tab view, runs the searches.
  const HWND tab_view = GetParent(window());
  // Without a window above the parent, the panel itself becomes the edit's owner.
  const HWND channel_list = tab_view ? GetParent(tab_view) : nullptr;
  edit_.SetOwnerWindow(channel_list ? channel_list : window());
  band_ = ui::LoadBitmapResource(IDB_SEARCH_BAND);
  if (!caption_.Create(window())) return false;
  caption_.SetSearchEdit(&edit_);
  // Both trees are children of the caption and set up alike, but only the channel tree becomes an
  // item; the search tree is swapped in when results arrive.
  for (auto [list, id] :
       {std::pair{&channel_list_, kChannelTreeId}, {&search_list_, kSearchTreeId}}) {
    if (!list->Create(caption_.window(), id,
                      WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TVS_DISABLEDRAGDROP)) {
      return false;
    }
    list->SetOwnerWindow(window());
    list->SetIndent(kTreeIndent);
    list->InsertColumn(0, L"全部视频");
    list->InsertColumn(1, L"播放");
  }
  caption_.AddItem(kItemText, channel_list_.window(), true);
  // The callbacks capture the handle by value and not the panel, so the data thread touches none
  // of its members. If a post fails, the unique pointer still owns the result and frees it.
  const HWND self = window();
  // The data thread only posts; what it hands over belongs to the window once the post succeeds.
  loader_ = std::make_unique<CatalogueLoader>(
      catalogue_, CatalogueLoaderCallbacks{
                      .trees_loaded =
                          [self](std::unique_ptr<CatalogueTrees> trees, bool reload) {
                            if (PostMessageW(self, kWmChannelDataLoaded, reload,
                                             reinterpret_cast<LPARAM>(trees.get()))) {
                              (void)trees.release();
                            }
                          },
                      .movies_found =
                          [self](MovieQuery query, std::vector<MovieInfo> movies) {
                            auto result =
                                std::make_unique<std::pair<MovieQuery, std::vector<MovieInfo>>>(
                                    std::move(query), std::move(movies));
                            if (PostMessageW(self, kWmMovieListReady, 0,
                                             reinterpret_cast<LPARAM>(result.get()))) {
                              (void)result.release();
                            }
                          }});
  // Started last, once the caption and both trees exist to receive the first load. A failure here
  // makes the window's creation fail.
  return loader_->Start();
}

// Until this is called the trees send their requests to the panel; afterwards they go to `window`,
// which also hears when a reload is done.
void CMovieListCtrl::SetNotifyWindow(HWND window) {
  notify_ = window;
  channel_list_.SetOwnerWindow(window);
  search_list_.SetOwnerWindow(window);
}

// At 320 by 420 the edit is 310 wide and spans y 3 to 22 within the 25 pixel band, and the caption
// gets the remaining 395 pixels.
void CMovieListCtrl::Layout(int width, int height) {
  SetWindowPos(edit_.window(), nullptr, 5, 3, width - 10, kEditHeight,
               SWP_NOACTIVATE | SWP_NOZORDER);
  SetWindowPos(caption_.window(), nullptr, 0, kBandHeight, width, height - kBandHeight,
               SWP_NOACTIVATE | SWP_NOZORDER);
}

void CMovieListCtrl::Reload() {
  if (loader_) loader_->Reload();
}

// Loads on the calling thread and fills the tree before returning. It counts as a first load, so
// no reload message goes out.
void CMovieListCtrl::LoadChannelTree() {
  OnTreesLoaded(LoadCatalogueTrees(catalogue_), false);
}

void CMovieListCtrl::Search(const std::wstring& keyword) {
  if (report_) report_(keyword);
  if (!tree_restored_) ShowSearchLoading();
  // Taking a new number before the request is posted makes the results of all earlier searches
  // outdated at once.
  const int generation = NextSearchGeneration();
  if (loader_) loader_->Search(keyword, generation);
}

void CMovieListCtrl::ShowSearchLoading() {
  // The view of item 0 while the first search after a load runs.
  if (!search_loading_.window() &&
      !search_loading_.Create(caption_.window(), WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) {
    return;
  }
  caption_.SetItemWindow(0, search_loading_.window());
  // The animation is loaded once and kept. After a failed load the view stays empty and the next
  // search tries again.
  if (!search_loading_loaded_) {
    search_loading_loaded_ =
        search_loading_.LoadFromResource(MAKEINTRESOURCEW(IDR_SEARCHING_GIF), L"GIF");
  }
  if (search_loading_loaded_) search_loading_.Play();
}

void CMovieListCtrl::ShowChannelTree() {
  search_loading_.StopAnimation();
  caption_.SetItemWindow(0, channel_list_.window());
}

void CMovieListCtrl::LeaveVideoSearch() {
  if (!tree_restored_) {
    tree_restored_ = true;
    ShowChannelTree();
  }
  // A search still running would otherwise bring its results back after the user has left; the new
  // number makes OnMovieListReady drop them.
  NextSearchGeneration();
  if (caption_.GetItemWindow(0) != channel_list_.window()) {
    caption_.SetItemWindow(0, channel_list_.window());
  }
  // Goes back to the item that the caption saved, unless that is item 0.
  if (caption_.saved_index() != 0) caption_.SelectItem(caption_.saved_index());
  caption_.SetSearchCaption(L"", 0, false);
  search_list_.DeleteAllItems();
}

void CMovieListCtrl::OnTreesLoaded(std::unique_ptr<CatalogueTrees> trees, bool reload) {
  // Reset even when the load failed, so the next search shows the loading view again.
  tree_restored_ = false;
  // The loading view goes whether or not the reload found a catalogue.
  if (reload && notify_) PostMessageW(notify_, kWmReloadDone, 0, 0);
  // A failed load keeps what the tree shows.
  if (!trees->loaded) return;
  const HWND tree = channel_tree();
  // Drawing is off while rows are replaced, so the tree does not repaint for each one.
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  // The old rows point into the old lists: they go first.
  channel_list_.DeleteAllItems();
  trees_ = std::move(trees);
  HTREEITEM only = nullptr;
  int roots = 0;
  for (const ChannelInfo& channel : trees_->channels) {
    only = channel_list_.InsertRow(TVI_ROOT, ChannelRow(channel));
    ++roots;
  }
  for (const MovieTypeInfo& type : trees_->types) {
    only = channel_list_.InsertRow(TVI_ROOT, MovieTypeRow(type));
    ++roots;
  }
  SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
  // A lone root is opened at once: one channel and no types expands, while one channel and one
  // type makes two roots and both stay closed. `only` holds the last row inserted, so it is
  // meaningful just for a count of one.
  if (roots == 1 && only) channel_list_.ExpandItem(only);
  InvalidateRect(tree, nullptr, TRUE);
}

void CMovieListCtrl::OnMovieListReady(const MovieQuery& query,
                                      const std::vector<MovieInfo>& movies) {
  // If search 5 starts while search 4 is running, the results of 4 arrive with the wrong number
  // and leave the tree alone.
  if (query.generation != generation_) return;
  const HWND tree = search_tree();
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  search_list_.DeleteAllItems();
  for (const MovieInfo& movie : movies) search_list_.InsertRow(TVI_ROOT, MovieRow(movie));
  SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
  // The first result after a load ends the animation before the results take its place.
  if (!tree_restored_) {
    tree_restored_ = true;
    ShowChannelTree();
  }
  caption_.SetSearchCaption(query.keyword, static_cast<int>(movies.size()), true);
  if (caption_.GetItemWindow(0) != search_list_.window()) {
    caption_.SetItemWindow(0, search_list_.window());
  }
}

// Children are read from the catalogue when a row is first opened. A row that already has some is
// left alone, so repeated calls add no duplicates.
void CMovieListCtrl::Expand(HWND tree, HTREEITEM item) {
  if (TreeView_GetChild(tree, item)) return;
  const TreeItemData* data = DataOf(tree, item);
  if (!data) return;
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  std::vector<TreeRow> rows = ChildRows(*data, catalogue_);
  CTreeListView& list = tree == channel_tree() ? channel_list_ : search_list_;
  for (TreeRow& row : rows) list.InsertRow(item, std::move(row));
  // Nothing was found, so the item is marked childless and loses its expand button.
  if (rows.empty()) {
    TVITEMW none{.mask = TVIF_CHILDREN, .hItem = item, .cChildren = 0};
    TreeView_SetItem(tree, &none);
  }
  SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
}

// Hands a part, or every part of a movie, to the sink; rows of other kinds do nothing. `play`
// tells whether the first one plays or is only added.
void CMovieListCtrl::PlayItem(HWND tree, HTREEITEM item, bool play) {
  const TreeItemData* data = DataOf(tree, item);
  if (!data || !sink_) return;
  if (data->kind == TreeItemKind::kSubItem) {
    // A part does not name its movie, so the title comes from the row above it.
    const TreeItemData* movie = DataOf(tree, TreeView_GetParent(tree, item));
    if (movie && movie->movie) sink_(VideoSubItem(*movie->movie, *data->sub, play));
    return;
  }
  if (data->kind != TreeItemKind::kMovie) return;
  // The parts of a movie never opened are not in the tree yet, and the loop below walks tree rows.
  Expand(tree, item);
  for (HTREEITEM child = TreeView_GetChild(tree, item); child;
       child = TreeView_GetNextSibling(tree, child)) {
    const TreeItemData* sub = DataOf(tree, child);
    if (sub && sub->sub) sink_(VideoSubItem(*data->movie, *sub->sub, play));
    // Only the first part may start playing: three parts go out as true, false, false.
    play = false;
  }
}

void CMovieListCtrl::RunCommand(HWND tree, HTREEITEM item, WORD command) {
  const TreeItemData* data = item ? DataOf(tree, item) : nullptr;
  if (!data) return;
  switch (command) {
    case kPlayCommand:
    case kPlayAllCommand:
      PlayItem(tree, item, true);
      break;
    case kAddCommand:
      PlayItem(tree, item, false);
      break;
    case kPlayFromCommand:
      // Takes the chosen row and the siblings after it. From the third of five, the third plays
      // and the fourth and fifth are added.
      for (bool play = true; item; item = TreeView_GetNextSibling(tree, item), play = false) {
        PlayItem(tree, item, play);
      }
      break;
    default:
      break;
  }
}

// Reads the sending list from the request's item parameter. The pointer is only compared with the
// panel's two lists, never followed, so an unknown value gives null and the request is ignored.
CTreeListView* CMovieListCtrl::ListOf(LPARAM request) const {
  const auto* record = reinterpret_cast<const NMTREEVIEWW*>(request);
  const auto* list = record ? reinterpret_cast<CTreeListView*>(record->itemNew.lParam) : nullptr;
  // Only the panel's own lists send requests.
  return list == &channel_list_ || list == &search_list_ ? const_cast<CTreeListView*>(list)
                                                         : nullptr;
}

LRESULT CMovieListCtrl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      // Answering WM_CREATE with -1 makes the system destroy the window, and the creation call
      // fails.
      return OnCreate() ? 0 : -1;
    case WM_DESTROY:
      // The thread ends before the catalogue or this window can go.
      if (loader_) loader_->Stop();
      break;
    case WM_SIZE:
      Layout(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_ERASEBKGND: {
      const auto dc = reinterpret_cast<HDC>(wparam);
      const RECT client = ui::ClientRect(window());
      // Only the band is painted, since the caption covers everything below it. Returning 1 stops
      // the default erase from painting over it.
      ui::StretchBitmap(dc, band_.get(), {client.left, client.top, client.right, kBandHeight});
      return 1;
    }
    case WM_CUSTOMTAB_SELCHANGED:
      return 0;
    case WM_EXPAND_TREE_ITEM:
      if (CTreeListView* list = ListOf(lparam)) {
        const HTREEITEM item = reinterpret_cast<const NMTREEVIEWW*>(lparam)->itemNew.hItem;
        if (item) Expand(list->tree(), item);
      }
      return 0;
    case WM_PLAY_TREE_ITEM:
      if (CTreeListView* list = ListOf(lparam)) {
        PlayItem(list->tree(), reinterpret_cast<const NMTREEVIEWW*>(lparam)->itemNew.hItem, true);
      }
      return 0;
    case WM_COMMAND:
      // The low word names the tree and the high word the command, which applies to that tree's
      // selected row.
      if (LOWORD(wparam) == kChannelTreeId || LOWORD(wparam) == kSearchTreeId) {
        const HWND tree = LOWORD(wparam) == kChannelTreeId ? channel_tree() : search_tree();
        RunCommand(tree, TreeView_GetSelection(tree), HIWORD(wparam));
        return 0;
      }
      break;
    case kWmChannelDataLoaded:
      // Takes back the ownership that the data thread released when its post succeeded, so the
      // lists are freed if OnTreesLoaded does not keep them.
      OnTreesLoaded(std::unique_ptr<CatalogueTrees>(reinterpret_cast<CatalogueTrees*>(lparam)),
                    wparam != 0);
      return 0;
    case kWmMovieListReady: {
      // Owns the posted pair and frees it on leaving this case, including when the result is
      // outdated and dropped.
      const std::unique_ptr<std::pair<MovieQuery, std::vector<MovieInfo>>> result(
          reinterpret_cast<std::pair<MovieQuery, std::vector<MovieInfo>>*>(lparam));
      OnMovieListReady(result->first, result->second);
      return 0;
    }
    default:
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

}  // namespace ovix::marlet
