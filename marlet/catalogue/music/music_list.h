#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/gdi.h"
#include "common/ui/window.h"
#include "marlet/catalogue/music/custom_list_ctrl.h"
#include "marlet/catalogue/music/music_layout.h"
#include "marlet/catalogue/music/music_tip.h"
#include "marlet/catalogue/widgets/animated_gif_wnd.h"
#include "marlet/catalogue/widgets/search_edit.h"
#include "marlet/core/search_music.h"

namespace ovix::marlet {

class CPageTabCtrl;
class CTopMusic;
class CVideoChannel;

// To the channel-list window: wParam the flags, lParam the `MusicRow`.
inline constexpr UINT WM_MUSIC_ITEM = 32778;
inline constexpr WPARAM kMusicItemMtv = 1;
inline constexpr WPARAM kMusicItemPlay = 2;
// Inside the panel.
inline constexpr UINT WM_MUSIC_SHOW_TIP = 32780;
inline constexpr UINT WM_MUSIC_PART_CLICK = 33768;

// One shown row. The hit rectangles are relative to the row's top.
struct MusicRow {
  int rank = 0;
  std::wstring title, singer, album, cdn_url, speed_url, content_id, mtv_id, size;
  std::array<RECT, kRowParts> parts{kNoPart, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart};
};
// The rows of the page shown, one array for the process: list row i shows row i.
std::array<MusicRow, kMusicPageRows>& MusicRows();

// The music tab: a page of 20 rows of a chart or of an online search, and under the fourth
// sub-tab the radio list. A row is played or added through WM_MUSIC_ITEM to the channel-list
// window, the parent of the panel's parent.
class CMusicList : public ui::Window {
 public:
  enum Mode : int { kCharts = 1, kSearchResults = 2 };
  static constexpr UINT kListId = 1;
  static constexpr UINT kRadioListId = 2;
  static constexpr int kTabPage = 1;
  static constexpr wchar_t kSubTabLabels[kMusicSubTabs][4] = {L"新歌", L"热门", L"MTV", L"电台"};
  static constexpr wchar_t kBackToCharts[] = L"返回榜单";
  static constexpr wchar_t kAddPage[] = L"添加当前页";
  static constexpr WORD kPlayCommand = 32868;
  static constexpr WORD kPlayAllCommand = 32869;
  static constexpr WORD kAddCommand = 32872;

  CMusicList();
  ~CMusicList() override;

  // A hidden child of the tab view.
  bool Create(HWND parent);
  // The search edit tells `channel_list` of its text; `tab_view` shows the panel as its page 1,
  // where the search animation takes its place.
  void SetOwner(HWND channel_list, CPageTabCtrl* tab_view);
  void SetSubTab(int sub_tab) { sub_tab_ = sub_tab; }
  int GetSubTab() const { return sub_tab_; }
  void SetTopMusic(CTopMusic* charts) { top_music_ = charts; }
  CTopMusic* top_music() const { return top_music_; }
  void SetRadioSource(CVideoChannel* catalogue) { radio_source_ = catalogue; }

  int mode() const { return mode_; }
  bool charts_counted() const { return charts_counted_; }
  void clear_charts_counted() { charts_counted_ = false; }
  bool radio_loaded() const { return radio_loaded_; }
  void clear_radio_loaded() { radio_loaded_ = false; }

  void CountCharts();
  void RecountCharts();
  void LoadRadioList();
  void SelectSubTab(int sub_tab);
  void Search(const std::wstring& keyword);
  void RestoreCharts();
  void PostMusicItem(int row, WPARAM flags);
  void PageLink(int link);
  void NextLinks();
  void PrevLinks();
  void AddPage();
  void RunMenuCommand(int row, WORD command);

  CVrnSearchEditCtrl& search_edit() { return edit_; }
  CCustomListCtrl& radio_list() { return radio_list_; }
  CVrnMusicTip& tip() { return tip_; }
  HWND list() const { return list_.window(); }
  const CAnimatedGifWnd* animation() const { return animation_.get(); }
  const std::wstring& keyword() const { return keyword_; }
  int total() const { return total_; }
  const PagerState& pager() const;
  int row_count() const;
  // In the list's client coordinates.
  RECT RowRect(int row) const;
  // The first row under the point and its part there.
  HitTarget HitList(POINT point) const;
  // In the panel's client coordinates, as last painted.
  RECT SubTabRectAt(int index) const { return tab_rects_[index]; }
  BarLayout bar_layout() const;
  RECT back_link() const { return back_link_; }

 private:
  class RowList : public ui::Window {
   public:
    explicit RowList(CMusicList& panel) : panel_(panel) {}
    ~RowList() override { Unsubclass(); }
    LRESULT Default(UINT message, WPARAM wparam, LPARAM lparam) {
      return DefaultProc(message, wparam, lparam);
    }

   private:
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
      return panel_.OnListMessage(message, wparam, lparam);
    }
    CMusicList& panel_;
  };
  struct UrlRequest {
    int row;
    std::wstring content_id;
  };

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnListMessage(UINT message, WPARAM wparam, LPARAM lparam);
  bool OnCreate();
  void OnSize(int width, int height);
  PagerState& pager_in_use();
  void ShowListFor(int sub_tab);
  void CountChartPages();
  // Fills the first `count` rows, at most a page, with `fill`.
  void ShowRows(int page, int count, const std::function<void(int, MusicRow&)>& fill);
  void ShowChartPage();
  void ReloadPage();
  void RequestSearchPage();
  void OnSearchCount();
  void ShowSearchPage();
  void OnSearchFailed();
  void OnDownloadNotify(WPARAM wparam, LPARAM lparam);
  void ClearRows();
  void InsertRow(int index);
  void ShowAnimation();
  void HideAnimation();
  void RepaintStripAndBar() const;
  void RepaintTarget(const HitTarget& target) const;
  void RepaintRow(int row) const;

  // Strip and bar.
  HitTarget HitPanel(POINT point) const;
  void OnPanelMouseMove(POINT point);
  void OnPanelMouseLeave();
  // The left button went down on `capturing` over `hit`.
  void Press(HWND capturing, const HitTarget& hit);
  void OnPanelButtonUp(POINT point);
  void OnClick(const HitTarget& target);
  void PaintPanel(HDC dc, const RECT& dirty);
  void PaintStrip(HDC dc, const RECT& strip);
  void PaintSearchCaption(HDC dc, const RECT& strip);
  void PaintBar(HDC dc, const RECT& bar);
  int ImageFor(const HitTarget& target) const;

  // The list.
  void PaintList(HDC dc, const RECT& clip);
  void PaintRow(HDC dc, int row, const RECT& rect, const RowCells& cells);
  void OnListMouseMove(POINT point);
  void OnListHover(POINT point);
  void OnListLeave();
  void OnListButtonUp(POINT point);
  void OnListDoubleClick(UINT message, WPARAM wparam, LPARAM lparam);
  void OnListKey(WPARAM key);
  void OnListContextMenu(UINT message, WPARAM wparam, LPARAM lparam);
  void ShowMusicTip(int row);
  void HideTip();

  CPageTabCtrl* tab_view_ = nullptr;
  CTopMusic* top_music_ = nullptr;
  CVideoChannel* radio_source_ = nullptr;
  int mode_ = kCharts;
  int sub_tab_ = 0;
  std::wstring keyword_;
  int total_ = 0;
  bool charts_counted_ = false;
  bool radio_loaded_ = false;
  bool animation_loaded_ = false;
  std::array<PagerState, kMusicSubTabs> chart_pagers_{};
  PagerState search_pager_{};

  HitTarget hover_;
  HitTarget pressed_;
  HitTarget tip_target_;
  bool button_down_ = false;
  bool double_clicked_ = false;
  bool panel_tracking_ = false;

  MusicPanelAreas areas_{};
  std::array<RECT, kMusicSubTabs> tab_rects_{};
  RECT back_link_{kNoPart};

  RowList list_{*this};
  CCustomListCtrl radio_list_{1};
  CVrnSearchEditCtrl edit_{SearchMode::kMusic};
  CVrnMusicTip tip_;
  std::unique_ptr<CAnimatedGifWnd> animation_;

  ui::UniqueFont font_;
  ui::UniqueFont bold_font_;
  ui::UniqueImageList add_icons_, mtv_icons_, play_icons_, tab_images_, link_images_,
      add_page_images_;
  ui::UniqueBitmap strip_background_;
  ui::UniqueBitmap top_background_;

  // Searches and play urls each have a getter of their own, so that a tip never cancels a search.
  // A search's cookie is its generation: an answer of an older one is dropped.
  LPARAM generation_ = 0;
  std::map<LPARAM, UrlRequest> url_requests_;
  LPARAM last_cookie_ = 0;
  CSearchMusic search_;
  CSearchMusic urls_;
};

}  // namespace ovix::marlet
