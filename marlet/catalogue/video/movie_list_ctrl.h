#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "common/ui/gdi.h"
#include "common/ui/window.h"
#include "marlet/catalogue/video/catalogue_loader.h"
#include "marlet/catalogue/video/tree_items.h"
#include "marlet/catalogue/video/tree_list_view.h"
#include "marlet/catalogue/widgets/animated_gif_wnd.h"
#include "marlet/catalogue/widgets/custom_tab_ctrl.h"
#include "marlet/catalogue/widgets/search_edit.h"

namespace ovix::marlet {

struct CatalogueItem;

// A video sub-item as the host plays it: "movie（part）", "movieid:subid", media-from 1.
CatalogueItem VideoSubItem(const MovieInfo& movie, const MovieSubInfo& sub, bool play);

// The panel behind the video tab: the search edit, the caption band and the channel and search
// trees. Its data thread reads the catalogue; the trees change only on the window's thread.
class CMovieListCtrl : public ui::Window {
 public:
  static constexpr UINT kChannelTreeId = 2022;
  static constexpr UINT kSearchTreeId = 2023;
  static constexpr UINT kWmMovieListReady = 1358;
  static constexpr UINT kWmChannelDataLoaded = WM_APP + 0x358;
  static constexpr wchar_t kSearchLog[] = L"video search: %ls";

  using ItemSink = std::function<void(const CatalogueItem& item)>;
  using SearchReport = std::function<void(const std::wstring& keyword)>;

  // `catalogue` outlives the panel.
  CMovieListCtrl(CVideoChannel& catalogue, ItemSink sink, SearchReport report);
  ~CMovieListCtrl() override;

  bool Create(HWND parent);
  // The window that hears WM_CHANNEL_DATA_LOADED after each reload, and the owner of both tree
  // lists, whose requests it hands back to the panel.
  void SetNotifyWindow(HWND window);
  static constexpr UINT kWmReloadDone = 1357;
  // Queues a reload of the catalogue, after a package has arrived.
  void Reload();
  // Reloads the channel tree on this thread at once.
  void LoadChannelTree();
  // Queues a name search; the first after a load shows the loading view.
  void Search(const std::wstring& keyword);
  // Back to the channel tree: a result still on its way is dropped.
  void LeaveVideoSearch();
  int NextSearchGeneration() { return ++generation_; }
  // The caption strip's item; with its one item every other index leaves it selected.
  void SelectTab(int index) { caption_.SelectItem(index); }
  int GetSelectedTab() const { return caption_.selected_index(); }
  void ShowSearchLoading();
  void ShowChannelTree();
  static constexpr wchar_t kItemText[] = L"影视点播";

  // The tree views of the two lists.
  HWND channel_tree() const { return channel_list_.tree(); }
  HWND search_tree() const { return search_list_.tree(); }
  CTreeListView& channel_list() { return channel_list_; }
  CTreeListView& search_list() { return search_list_; }
  CCustomTabCtrl& caption() { return caption_; }
  CAnimatedGifWnd& search_loading() { return search_loading_; }
  CVrnSearchEditCtrl& search_edit() { return edit_; }
  // Plays the sub-items of a movie row (or a sub-item row) in tree order; the first one plays.
  void PlayItem(HWND tree, HTREEITEM item, bool play);

  // A command of a tree list (TreeCommand) on `item`.
  void RunCommand(HWND tree, HTREEITEM item, WORD command);

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  bool OnCreate();
  void Layout(int width, int height);
  void OnTreesLoaded(std::unique_ptr<CatalogueTrees> trees, bool reload);
  void OnMovieListReady(const MovieQuery& query, const std::vector<MovieInfo>& movies);
  CTreeListView* ListOf(LPARAM request) const;
  void Expand(HWND tree, HTREEITEM item);

  CVideoChannel& catalogue_;
  ItemSink sink_;
  SearchReport report_;
  ui::UniqueBitmap band_;
  CVrnSearchEditCtrl edit_;
  CCustomTabCtrl caption_;
  CTreeListView channel_list_;
  CTreeListView search_list_;
  // The lists that the channel tree's top rows point into.
  std::unique_ptr<CatalogueTrees> trees_;
  int generation_ = 0;
  // Set once a search result or a return from the search restored the channel tree after a
  // load, so only the first search after a load shows the loading view.
  bool tree_restored_ = false;
  CAnimatedGifWnd search_loading_;
  bool search_loading_loaded_ = false;
  HWND notify_ = nullptr;
  std::unique_ptr<CatalogueLoader> loader_;
};

}  // namespace ovix::marlet
