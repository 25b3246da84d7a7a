#include "marlet/catalogue/channel_list_ctrl.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/ui/geometry.h"
#include "marlet/catalogue/music/custom_list_ctrl.h"
#include "marlet/catalogue/music/music_list.h"
#include "marlet/catalogue/music/top_music.h"
#include "marlet/catalogue/res/resource_ids.h"
#include "marlet/catalogue/video/movie_list_ctrl.h"

namespace ovix::marlet {
namespace {

constexpr UINT_PTR kMoveTimer = 1;
constexpr UINT kMovePeriod = 300;
constexpr UINT kWmGetNetworkCategory = 1224;

constexpr size_t kMaxUrlBytes = 2084;
constexpr size_t kMaxRadioName = 259;

constexpr int kMediaFromMusic = 2;
constexpr int kMediaFromMtv = 3;
constexpr int kMediaFromRadio = 6;
constexpr int kMediaFromMusicSpeed = 7;
constexpr size_t kMaxPropBytes = 128;

constexpr wchar_t kTabPosition1[] = L"TabPosition1";
constexpr wchar_t kTabPosition2[] = L"TabPosition2";
constexpr wchar_t kBalloonSetting[] = L"BeShowBalloonTip";

constexpr size_t kMostStartTextWithoutArguments = 3;

}  // namespace

bool HasStartArguments(std::wstring_view command_line, std::wstring_view program_path) {
  // File names compare without regard to case; a line that doesn't hold the path counts whole.
  for (size_t at = 0; !program_path.empty() && at + program_path.size() <= command_line.size();
       ++at) {
    if (CompareStringOrdinal(command_line.data() + at, static_cast<int>(program_path.size()),
                             program_path.data(), static_cast<int>(program_path.size()),
                             TRUE) == CSTR_EQUAL) {
      command_line.remove_prefix(at + program_path.size());
      break;
    }
  }
  return command_line.size() > kMostStartTextWithoutArguments;
}

int StoredTab(int stored) {
  return stored >= kVideoTab && stored <= kPlaylistTab ? stored : kVideoTab;
}

::ChannelItem ChannelItemTexts::View() const {
  return {name.c_str(), url.c_str(), prop.c_str(), play.c_str(), singer.c_str(), song.c_str()};
}

ChannelItemTexts ToChannelItem(const CatalogueItem& item, UINT code_page) {
  const auto narrow = [code_page](const std::wstring& text) {
    return base::ToNarrow(text, code_page);
  };
  const auto bounded = [](std::string text, size_t bytes, UINT page) {
    return std::string(base::CutText(text, bytes - 1, page));
  };
  return {
      .name = narrow(item.name),
      .url = bounded(base::ToNarrow(item.url, CP_ACP), kMaxUrlBytes, CP_ACP),
      .prop = bounded(base::Format("%s-%d-%d", narrow(item.content_id), item.size, item.media_from),
                      kMaxPropBytes, code_page),
      .play = item.play ? "true" : "false",
      .singer = narrow(item.singer),
      .song = narrow(item.song)};
}

CatalogueItem MusicItem(const MusicRow& row, WPARAM flags) {
  CatalogueItem item;
  item.name = row.singer.empty() ? row.title : row.singer + L" - " + row.title;
  item.play = (flags & kMusicItemPlay) != 0;
  const bool cdn = !row.cdn_url.empty();
  if (!(flags & kMusicItemMtv)) {
    item.url = cdn ? row.cdn_url : row.speed_url;
    item.media_from = cdn ? kMediaFromMusic : kMediaFromMusicSpeed;
    item.content_id = row.content_id;
    item.singer = row.singer;
    item.song = row.title;
    return item;
  }
  item.name += L"(MTV)";
  // A chart MTV's urls are its own; a searched song's are its audio's.
  if (row.mtv_id == row.content_id) item.url = cdn ? row.cdn_url : row.speed_url;
  item.media_from = kMediaFromMtv;
  item.content_id = row.mtv_id;
  return item;
}

CChannelListCtrl::CChannelListCtrl() = default;

CChannelListCtrl::~CChannelListCtrl() {
  Destroy();
}

void* CChannelListCtrl::SetCallback(::ChannelListCallback callback, void* user) {
  callback_ = callback;
  user_ = user;
  return user;
}

void CChannelListCtrl::_CallBack(const CatalogueItem& item, UINT code_page) const {
  if (!callback_) return;
  const ChannelItemTexts texts = ToChannelItem(item, code_page);
  OutputDebugStringA(("CChannelListCtrl::_CallBack, " + texts.name).c_str());
  const ::ChannelItem view = texts.View();
  callback_(&view, user_);
}

bool CChannelListCtrl::Create(HWND parent, std::wstring settings_path) {
  settings_path_ = std::move(settings_path);
  return ui::Window::Create(
      {.name = L"WTL_ChannelListCtrl", .background = COLOR_WINDOW},
      {.parent = parent, .style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN});
}

bool CChannelListCtrl::OnCreate() {
  suggestions_.SetOwnerWindow(window());
  if (!tab_view_.Create(window(), ui::ClientRect(window()), kTabViewId)) return false;
  if (!playlist_panel_.Create(tab_view_.window(), {}, settings_path_)) return false;
  playlist_panel_.SetChannelListCtrl(this);
  const base::SettingsStore& settings = playlist_panel_.settings();
  const int first_tab =
      HasStartArguments(GetCommandLineW(), base::ModulePath(nullptr))
          ? kPlaylistTab
          : StoredTab(settings.GetInt(kPlaylistSection, kTabPosition1, kVideoTab));
  const ui::WindowClass page_class{.name = L"WTL_ChannelPage", .background = COLOR_WINDOW};
  const ui::WindowOptions page{.parent = tab_view_.window(),
                               .style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN};
  if (!video_page_.Create(page_class, page)) return false;

  const int sub_tab = settings.GetInt(kPlaylistSection, kTabPosition2, 0);
  music_panel_ = std::make_unique<CMusicList>();
  music_panel_->SetSubTab(first_tab == kMusicTab ? std::clamp(sub_tab, 0, kRadioSubTab) : 0);
  music_panel_->SetTopMusic(music_charts_);
  music_panel_->SetRadioSource(video_catalogue_);
  if (!music_panel_->Create(tab_view_.window())) return false;
  music_panel_->SetOwner(window(), &tab_view_);
  if (first_tab == kMusicTab) {
    if (music_panel_->GetSubTab() == kRadioSubTab) {
      music_panel_->LoadRadioList();
    } else {
      music_panel_->CountCharts();
    }
  }

  HWND video_page = video_page_.window();
  if (video_catalogue_) {
    video_panel_ = std::make_unique<CMovieListCtrl>(
        *video_catalogue_,
        [this](const CatalogueItem& item) {
          OutputDebugStringW((L"CChannelListCtrl::_PlayItem, " + item.name).c_str());
          _CallBack(item, code_page_);
        },
        video_search_report_);
    if (!video_panel_->Create(tab_view_.window())) return false;
    video_panel_->SetNotifyWindow(window());
    video_page = video_panel_->window();
  }
  tab_view_.InsertPage(L"影 视", video_page, true);
  tab_view_.InsertPage(L"音 乐", music_panel_->window(), false);
  tab_view_.InsertPage(L"播放列表", playlist_panel_.window(), false);
  tab_view_.ShowPage(first_tab);
  if (video_panel_) {
    video_panel_->SelectTab(
        first_tab == kVideoTab ? settings.GetInt(kPlaylistSection, kTabPosition2, 0) : 0);
  }

  // The first tick compares with where the window starts, not with the screen's corner.
  last_position_ = ui::ToScreen(window(), {0, 0});
  balloon_enabled_ = settings.GetInt(kPlaylistSection, kBalloonSetting, 1) == 1;
  if (balloon_enabled_ && balloon_.Create(window())) {
    balloon_.SetNotifyWindow(window());
    SetTimer(window(), kMoveTimer, kMovePeriod, nullptr);
  }
  return true;
}

void CChannelListCtrl::OnMusicSearch(const std::wstring& keyword) {
  music_panel_->Search(keyword);
  if (music_search_report_) music_search_report_(keyword);
}

void CChannelListCtrl::OnRadioItem(int row) {
  const CCustomListCtrl& radio = music_panel_->radio_list();
  const std::wstring* url = radio.RowValue(row);
  if (!url) return;
  _CallBack({.name = std::wstring(base::CutText(radio.RowText(row), kMaxRadioName)),
             .url = *url,
             .media_from = kMediaFromRadio,
             .play = true},
            code_page_);
}

// The databases are open again after a package: the music tab reads its charts and stations
// afresh. Search results stay; leaving the search counts the charts.
void CChannelListCtrl::OnCatalogueReloaded() {
  if (!std::exchange(reloading_, false)) return;
  CMusicList& music = *music_panel_;
  if (music.charts_counted()) {
    music.clear_charts_counted();
    if (music.mode() == CMusicList::kCharts) music.CountCharts();
  }
  if (music.radio_loaded()) {
    music.clear_radio_loaded();
    music.LoadRadioList();
  }
}

int CChannelListCtrl::CurrentTab() const {
  return static_cast<int>(SendMessageW(tab_view_.window(), TCM_GETCURSEL, 0, 0));
}

int CChannelListCtrl::CurrentSubTab() const {
  switch (CurrentTab()) {
    case kVideoTab:
      return video_panel_ ? video_panel_->GetSelectedTab() : 0;
    case kMusicTab:
      return music_panel_ ? music_panel_->GetSubTab() : 0;
    default:
      return 0;
  }
}

bool CChannelListCtrl::IsTabStateModified(const base::SettingsStore& store) const {
  const int tab = CurrentTab();
  if (tab != store.GetInt(kPlaylistSection, kTabPosition1, kVideoTab)) return true;
  if ((tab == kVideoTab || tab == kMusicTab) &&
      CurrentSubTab() != store.GetInt(kPlaylistSection, kTabPosition2, 0)) {
    return true;
  }
  return (balloon_enabled_ ? 1 : 0) != store.GetInt(kPlaylistSection, kBalloonSetting, 1);
}

void CChannelListCtrl::SaveTabState(base::SettingsStore& store) const {
  const int tab = CurrentTab();
  const int sub_tab = tab == kVideoTab || tab == kMusicTab ? CurrentSubTab() : 0;
  store.SetString(kPlaylistSection, kTabPosition1, base::Format(L"%d", tab));
  store.SetString(kPlaylistSection, kTabPosition2, base::Format(L"%d", sub_tab));
  store.SetString(kPlaylistSection, kBalloonSetting, balloon_enabled_ ? L"1" : L"0");
}

void CChannelListCtrl::HideBalloon() {
  if (balloon_.window() && IsWindowVisible(balloon_.window()))
    ShowWindow(balloon_.window(), SW_HIDE);
}

void CChannelListCtrl::ShowAddedBalloon() {
  if (!balloon_enabled_ || !balloon_.window() || IsWindowVisible(balloon_.window()) ||
      !IsWindowVisible(window()) || CurrentTab() == kPlaylistTab) {
    return;
  }
  RECT tab{};
  SendMessageW(tab_view_.window(), TCM_GETITEMRECT, kPlaylistTab, reinterpret_cast<LPARAM>(&tab));
  const POINT point = ui::ToScreen(tab_view_.window(), {(tab.left + tab.right) / 2, tab.top});
  balloon_.ShowAt(point, kAddedText);
}

void CChannelListCtrl::ShowLoading() {
  const RECT client = ui::ClientRect(window());
  if (!loading_.window() &&
      !loading_.Create(window(), WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) {
    return;
  }
  MoveWindow(loading_.window(), 0, 0, ui::Width(client), ui::Height(client), FALSE);
  ShowWindow(tab_view_.window(), SW_HIDE);
  if (video_panel_) video_panel_->search_edit().HideSuggestions();
  music_panel_->search_edit().HideSuggestions();
  ShowWindow(loading_.window(), SW_SHOW);
  // A failed load leaves the window empty, and the next package tries again.
  if (!loading_loaded_) {
    loading_loaded_ = loading_.LoadFromResource(MAKEINTRESOURCEW(IDR_LOADING_GIF), L"GIF");
  }
  if (loading_loaded_) loading_.Play();
  loading_shown_ = true;
}

void CChannelListCtrl::HideLoading() {
  loading_.StopAnimation();
  if (loading_.window()) ShowWindow(loading_.window(), SW_HIDE);
  ShowWindow(tab_view_.window(), SW_SHOW);
  loading_shown_ = false;
}

void CChannelListCtrl::OnSearchSubmit(const wchar_t* keyword) {
  if (!keyword) return;
  if (CurrentTab() == kVideoTab && video_panel_) video_panel_->Search(keyword);
  if (CurrentTab() == kMusicTab) OnMusicSearch(keyword);
}

void CChannelListCtrl::OnSearchCleared() {
  if (CurrentTab() == kVideoTab && video_panel_) video_panel_->LeaveVideoSearch();
  if (CurrentTab() == kMusicTab) music_panel_->RestoreCharts();
}

LRESULT CChannelListCtrl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case WM_DESTROY:
      if (on_destroy_) on_destroy_();
      KillTimer(window(), kMoveTimer);
      balloon_.Destroy();
      break;
    case WM_SIZE:
      SetWindowPos(tab_view_.window(), nullptr, 0, 0, LOWORD(lparam), HIWORD(lparam),
                   SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOZORDER);
      RedrawWindow(tab_view_.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      if (loading_shown_) MoveWindow(loading_.window(), 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return TRUE;
    case WM_WINDOWPOSCHANGED: {
      const LRESULT result = DefaultProc(message, wparam, lparam);
      HideBalloon();
      return result;
    }
    case WM_TIMER:
      if (wparam == kMoveTimer) {
        const POINT position = ui::ToScreen(window(), {0, 0});
        if (position.x != last_position_.x || position.y != last_position_.y) {
          last_position_ = position;
          HideBalloon();
        }
      }
      return 0;
    case kWmGetNetworkCategory:
      return playlist_panel_.settings().GetInt(kPlaylistSection, L"NetworkCategory", 0);
    case kWmPlaylistItemAdded:
      ShowAddedBalloon();
      return 0;
    case kWmChannelUpdating:
      if (video_panel_) {
        CTreeListView& list = video_panel_->channel_list();
        list.SetColumnText(0, L"频道更新中...");
        video_panel_->LoadChannelTree();
        list.SetColumnText(0, L"视频(1696个)");
      }
      return 0;
    case kWmUpdateIniReady:
      if (on_update_list_) on_update_list_();
      return 0;
    case kWmCatalogueDownloaded:
      // The reload closes the databases before it unpacks, under the catalogue's lock.
      // The charts may be open without being counted, after a refresh: they close all the same.
      if (music_charts_) music_charts_->UnInit();
      if (video_panel_) {
        reloading_ = true;
        ShowLoading();
        video_panel_->Reload();
      }
      return 0;
    case CMovieListCtrl::kWmReloadDone:
      HideLoading();
      OnCatalogueReloaded();
      return 0;
    case kWmTopMusicRefresh:
      music_panel_->RecountCharts();
      return 0;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lparam);
      if (header.idFrom == kTabViewId && header.code == TCN_SELCHANGE &&
          CurrentTab() == kMusicTab && !music_panel_->charts_counted()) {
        music_panel_->CountCharts();
      }
      break;
    }
    case WM_PLAY_TREE_ITEM:
    case WM_EXPAND_TREE_ITEM:
      // The video panel fills and plays its own trees.
      return video_panel_ ? SendMessageW(video_panel_->window(), message, wparam, lparam) : 0;
    case WM_COMMAND:
      if (video_panel_ && (LOWORD(wparam) == CMovieListCtrl::kChannelTreeId ||
                           LOWORD(wparam) == CMovieListCtrl::kSearchTreeId)) {
        return SendMessageW(video_panel_->window(), message, wparam, lparam);
      }
      break;
    case WM_MUSIC_ITEM:
      _CallBack(MusicItem(*reinterpret_cast<const MusicRow*>(lparam), wparam), code_page_);
      return 0;
    case WM_PLAY_LIST_ITEM + 1:
      OnRadioItem(static_cast<int>(wparam));
      return 0;
    case WM_SEARCH_SUBMIT:
      OnSearchSubmit(reinterpret_cast<const wchar_t*>(lparam));
      return 0;
    case WM_SEARCH_CLEARED:
      OnSearchCleared();
      return 0;
    case WM_SEARCH_SUGGEST:
      if (wparam && lparam) {
        suggestions_.OnSearchSuggest(*reinterpret_cast<CVrnSearchEditCtrl*>(wparam),
                                     reinterpret_cast<const wchar_t*>(lparam));
      }
      return 0;
    case WM_HTTPGET_RESULT:
      suggestions_.OnResult(wparam, lparam);
      return 0;
    case kWmBalloonNoPrompt:
      balloon_enabled_ = false;
      KillTimer(window(), kMoveTimer);
      return 0;
    default:
      break;
  }
  if (const auto result = ReflectNotification(message, wparam, lparam)) return *result;
  return DefaultProc(message, wparam, lparam);
}

}  // namespace ovix::marlet
