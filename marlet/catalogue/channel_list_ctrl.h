#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/interfaces/marlet_exports.h"
#include "common/ui/window.h"
#include "marlet/catalogue/balloon_tip.h"
#include "marlet/catalogue/page_tab_ctrl.h"
#include "marlet/catalogue/widgets/animated_gif_wnd.h"
#include "marlet/catalogue/widgets/search_suggestions.h"
#include "marlet/core/playlist/playlist_panel.h"

namespace ovix::marlet {

enum ChannelTab : int { kVideoTab = 0, kMusicTab = 1, kPlaylistTab = 2 };

// What a catalogue page hands on for one item; the host gets it as a `ChannelItem`.
struct CatalogueItem {
  std::wstring name;
  std::wstring url;
  std::wstring content_id;
  int size = 0;
  int media_from = 0;
  bool play = false;
  std::wstring singer;
  std::wstring song;
};

// The narrow texts behind a `ChannelItem`: the url in the system code page within 2084 bytes, the
// parameter string within 128, the others in `code_page`.
struct ChannelItemTexts {
  std::string name, url, prop, play, singer, song;
  ::ChannelItem View() const;
};
ChannelItemTexts ToChannelItem(const CatalogueItem& item, UINT code_page);

// Whether the process was started with arguments: more than three characters of its command line
// after the program's own path, or in the whole line when the path isn't in it.
bool HasStartArguments(std::wstring_view command_line, std::wstring_view program_path);

// A tab position from the settings: one outside the tabs means the first.
int StoredTab(int stored);

// The window that Marlet gives the player as its channel panel: a tab view with the video, music
// and playlist pages, and the balloon that tells of items added to the playlist.
class CVideoChannel;
class CMovieListCtrl;
class CMusicList;
class CTopMusic;
struct MusicRow;

// What the host gets for a row of the music panel, `flags` as WM_MUSIC_ITEM carries them. An MTV
// found by a search has no url of its own yet: the playlist asks for it.
CatalogueItem MusicItem(const MusicRow& row, WPARAM flags);

class CChannelListCtrl : public ui::Window, public PlaylistOwner {
 public:
  CChannelListCtrl();
  static constexpr UINT kTabViewId = 2031;
  static constexpr UINT kWmChannelUpdating = 32769;
  static constexpr UINT kWmUpdateIniReady = 32771;
  // Posted by the download service once a catalogue package is whole.
  static constexpr UINT kWmCatalogueDownloaded = 32772;
  static constexpr UINT kWmTopMusicRefresh = 32770;
  static constexpr wchar_t kAddedText[] = L"文件已经添加到播放列表";

  ~CChannelListCtrl() override;

  // `settings_path` is playlist.cfg's, empty for none.
  bool Create(HWND parent, std::wstring settings_path);

  CVrnPlaylistCtrl& playlist_panel() { return playlist_panel_; }
  // Before `Create`: the video tab then shows this catalogue, which outlives the window, and
  // `report` hears of every video search.
  void SetVideoCatalogue(CVideoChannel* catalogue,
                         std::function<void(const std::wstring&)> report = nullptr) {
    video_catalogue_ = catalogue;
    video_search_report_ = std::move(report);
  }
  // Null without a catalogue.
  CMovieListCtrl* video_panel() { return video_panel_.get(); }
  // Before `Create`: the music tab's charts, which outlive the window, and what hears of every
  // music search.
  void SetMusicCharts(CTopMusic* charts,
                      std::function<void(const std::wstring&)> report = nullptr) {
    music_charts_ = charts;
    music_search_report_ = std::move(report);
  }
  CMusicList& music_panel() { return *music_panel_; }
  // Runs on the window's thread when the update list has arrived.
  void SetUpdateListHandler(std::function<void()> handler) { on_update_list_ = std::move(handler); }
  // Called when the window goes, before its panels do.
  void SetDestroyHandler(std::function<void()> handler) { on_destroy_ = std::move(handler); }
  // The code page of the names, singers and songs that the host receives.
  void SetAnsiCodePage(UINT code_page) { code_page_ = code_page; }
  // Returns `user`.
  void* SetCallback(::ChannelListCallback callback, void* user);
  // Hands an item to the host; nothing without a callback.
  void _CallBack(const CatalogueItem& item, UINT code_page) const;
  CVrnTabViewCtrl& tab_view() { return tab_view_; }
  CVrnBalloonTip& balloon() { return balloon_; }
  CAnimatedGifWnd& loading() { return loading_; }
  bool loading_shown() const { return loading_shown_; }
  bool balloon_enabled() const { return balloon_enabled_; }

  // PlaylistOwner
  HWND owner_window() const override { return window(); }
  bool IsTabStateModified(const base::SettingsStore& store) const override;
  void SaveTabState(base::SettingsStore& store) const override;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  bool OnCreate();
  void ShowAddedBalloon();
  void OnSearchSubmit(const wchar_t* keyword);
  void ShowLoading();
  void HideLoading();
  void OnSearchCleared();
  void HideBalloon();
  int CurrentTab() const;
  // The sub-tab of the current page: the video panel's caption item or the music panel's tab.
  int CurrentSubTab() const;
  void OnMusicSearch(const std::wstring& keyword);
  void OnRadioItem(int row);
  void OnCatalogueReloaded();

  std::wstring settings_path_;
  CVrnTabViewCtrl tab_view_;
  CVrnBalloonTip balloon_;
  CVrnPlaylistCtrl playlist_panel_;
  SearchSuggestionRequester suggestions_;
  CAnimatedGifWnd loading_;
  bool loading_loaded_ = false;
  bool loading_shown_ = false;
  CVideoChannel* video_catalogue_ = nullptr;
  std::function<void(const std::wstring&)> video_search_report_;
  std::unique_ptr<CMovieListCtrl> video_panel_;
  CTopMusic* music_charts_ = nullptr;
  std::function<void(const std::wstring&)> music_search_report_;
  std::unique_ptr<CMusicList> music_panel_;
  // Set while a catalogue package reloads the databases.
  bool reloading_ = false;
  // A page waiting for the video panel's catalogue.
  ui::Window video_page_;
  bool balloon_enabled_ = true;
  POINT last_position_{};
  ::ChannelListCallback callback_ = nullptr;
  std::function<void()> on_destroy_;
  std::function<void()> on_update_list_;
  void* user_ = nullptr;
  UINT code_page_ = CP_ACP;
};

}  // namespace ovix::marlet
