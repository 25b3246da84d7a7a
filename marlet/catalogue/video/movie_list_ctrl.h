#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "common/ui/gdi.h"
#include "common/ui/window.h"
#include "marlet/catalogue/video/catalogue_loader.h"
#include "marlet/catalogue/video/movie_tip.h"
#include "marlet/catalogue/video/tree_items.h"

namespace ovix::marlet {

struct CatalogueItem;

// A video sub-item as the host plays it: "movie（part）", "movieid:subid", media-from 1.
CatalogueItem VideoSubItem(const MovieInfo& movie, const MovieSubInfo& sub, bool play);

// The search edit: Enter submits its text; emptying it leaves the search.
class CVrnSearchEditCtrl : public ui::Window {
 public:
  static constexpr wchar_t kHint[] = L"输入片名或主演名";
  // The notification code of WM_COMMAND to the parent when Enter submits the text.
  static constexpr WORD kSubmitCode = 0x7001;
  bool Create(HWND parent);
  void Clear();
  std::wstring text() const { return ui::WindowText(window()); }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
};

// The band above the trees: the item "影视点播", or during a search its caption and the back
// link "返回榜单", which empties the search edit.
class CCustomTabCtrl : public ui::Window {
 public:
  static constexpr wchar_t kItemText[] = L"影视点播";
  static constexpr wchar_t kBackLink[] = L"返回榜单";
  static constexpr int kHeight = 25;

  bool Create(HWND parent);
  void SetSearchEdit(CVrnSearchEditCtrl* edit) { edit_ = edit; }
  void SetSearchCaption(const std::wstring& keyword, int count, bool on);
  bool caption_on() const { return caption_on_; }
  std::wstring CaptionText() const;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Paint(HDC dc, const RECT& client);

  CVrnSearchEditCtrl* edit_ = nullptr;
  ui::UniqueFont font_;
  ui::UniqueFont caption_font_;
  bool caption_on_ = false;
  std::wstring keyword_;
  int count_ = 0;
  RECT back_link_{};
};

// A tree's pointer: resting on a movie row shows its tip, leaving the row hides it.
class MovieTreeHover : public ui::Window {
 public:
  bool Attach(HWND tree, CVrnMovieTip& tip);
  HTREEITEM hover_item() const { return hover_; }
  // The tip for `item`, as a rest of the pointer on it shows it.
  void ShowTip(HTREEITEM item, POINT cursor);

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  HTREEITEM ItemAt(POINT client) const;

  CVrnMovieTip* tip_ = nullptr;
  HTREEITEM hover_ = nullptr;
};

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
  // Queues a reload of the catalogue, after a package has arrived.
  void Reload();
  // Runs on the window's thread whenever a load of the catalogue has ended.
  void SetLoadedHandler(std::function<void()> handler) { on_loaded_ = std::move(handler); }
  void Search(const std::wstring& keyword);
  void LeaveVideoSearch();
  int NextSearchGeneration() { return ++generation_; }

  HWND channel_tree() const { return channel_tree_; }
  HWND search_tree() const { return search_tree_; }
  CCustomTabCtrl& caption() { return caption_; }
  CVrnSearchEditCtrl& search_edit() { return edit_; }
  CVrnMovieTip& movie_tip() { return tip_; }
  MovieTreeHover& channel_hover() { return channel_hover_; }
  // Plays the sub-items of a movie row (or a sub-item row) in tree order; the first one plays.
  void PlayItem(HWND tree, HTREEITEM item, bool play);

  // The tree commands of the context menu.
  static constexpr WORD kPlayCommand = 2025;
  static constexpr WORD kPlayAllCommand = 2026;
  static constexpr WORD kAddCommand = 2027;
  static constexpr WORD kPlayFromCommand = 2030;
  // Whether the context menu offers `command` on a row of `kind`.
  static bool CommandEnabled(TreeItemKind kind, WORD command);
  void RunCommand(HWND tree, HTREEITEM item, WORD command);

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  bool OnCreate();
  void Layout(int width, int height);
  void OnTreesLoaded(std::unique_ptr<CatalogueTrees> trees);
  void OnMovieListReady(const MovieQuery& query, const std::vector<MovieInfo>& movies);
  LRESULT OnTreeNotify(const NMHDR& header);
  void Expand(HWND tree, HTREEITEM item);
  void ShowTree(HWND tree);
  void ShowContextMenu(HWND tree);

  CVideoChannel& catalogue_;
  ItemSink sink_;
  SearchReport report_;
  CVrnSearchEditCtrl edit_;
  CCustomTabCtrl caption_;
  HWND channel_tree_ = nullptr;
  HWND search_tree_ = nullptr;
  CVrnMovieTip tip_;
  MovieTreeHover channel_hover_;
  MovieTreeHover search_hover_;
  // The lists that the channel tree's top rows point into.
  std::unique_ptr<CatalogueTrees> trees_;
  int generation_ = 0;
  std::unique_ptr<CatalogueLoader> loader_;
  std::function<void()> on_loaded_;
};

}  // namespace ovix::marlet
