#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "common/base/settings_store.h"
#include "common/ui/gdi.h"
#include "common/ui/window.h"
#include "marlet/core/playlist/playlist.h"
#include "marlet/core/playlist/playlist_seekra_sink.h"
#include "marlet/core/playlist/playlist_worker.h"
#include "marlet/core/widgets/playlist_list_ctrl.h"
#include "marlet/core/widgets/skin_menu.h"
#include "marlet/core/widgets/skinned_button.h"

namespace ovix::marlet {

// Posted to the channel-list window after each appended row while balloons are wanted.
inline constexpr UINT kWmPlaylistItemAdded = 1359;

// What the panel needs of the window that holds it: its share of the settings file.
class PlaylistOwner {
 public:
  virtual HWND owner_window() const = 0;
  virtual bool IsTabStateModified(const base::SettingsStore& store) const = 0;
  virtual void SaveTabState(base::SettingsStore& store) const = 0;

 protected:
  ~PlaylistOwner() = default;
};

// The result message of the panel's requests for play URLs (wParam result << 16 | kind, lParam
// the request's cookie).
inline constexpr UINT kWmHttpGetResult = WM_USER + 300;

// Asks the catalogue's servers for the play URL of an item. The answer comes back to `Playlist`
// on the panel's thread.
class PlayUrlSource {
 public:
  // False when no request can be made.
  virtual bool RequestPlayUrl(int32_t item_id, const PlayItemProp& prop, bool pre_download) = 0;
  // A kWmHttpGetResult that reached the panel.
  virtual void OnResult(WPARAM wparam, LPARAM lparam) = 0;
  virtual void Stop() = 0;

 protected:
  ~PlayUrlSource() = default;
};

// The host program's operation callback, codes 0 to 3. Code 0 comes as the row to play.
struct PlaylistCallbacks {
  std::function<void(const PlaylistItemData& item, std::wstring_view display_name)> play;
  std::function<void(int code, intptr_t argument)> notify;
};

// The playlist panel: the list with the Add, Delete and play-mode buttons below it, the menus,
// dialogs, file drops and row drags, the worker and the settings file playlist.cfg.
class CVrnPlaylistCtrl : public ui::Window, private PlaylistHost {
 public:
  static constexpr COLORREF kBandLine = 0xF2E7D0;

  CVrnPlaylistCtrl();
  ~CVrnPlaylistCtrl() override;

  // `settings_path` empty: nothing is loaded or saved.
  bool Create(HWND parent, const RECT& bounds, std::wstring settings_path);
  void SetChannelListCtrl(PlaylistOwner* owner) { owner_ = owner; }
  void SetPlayUrlSource(PlayUrlSource* source) { play_urls_ = source; }
  void SetCallbacks(PlaylistCallbacks callbacks) { callbacks_ = std::move(callbacks); }
  // Where the panel's log lines go; the debugger output until one is set.
  void SetLogSink(std::function<void(const std::wstring&)> sink) { log_ = std::move(sink); }
  bool has_callback() const { return static_cast<bool>(callbacks_.notify); }

  Playlist& playlist() { return playlist_; }
  CPlaylistListCtrl& list() { return list_; }
  base::SettingsStore& settings() { return settings_; }

  bool Save() { return playlist_.Save(settings_, settings_path_); }
  // The add-files dialog: the first new row, or -1.
  int MultiSelect(HWND owner);
  // The number of rows added.
  int ScanFolder(const std::wstring& folder, bool subfolders);
  void AddDropped(const std::vector<std::wstring>& paths);

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  bool OnCreate();
  void Layout();
  void Paint(HDC dc);
  LRESULT OnListNotify(const ListNotify& notify);
  void OnAddButton();
  void OnDeleteButton();
  void OnModeButton();
  void OnContextMenu(int row);
  void AddFolderDialog();
  void OpenContainingFolder(int row);
  void OnDropFiles(HDROP drop);
  void BeginDrag(POINT point);
  void TrackDrag(POINT point);
  void EndDrag(POINT point);
  void OnDragTimer(UINT_PTR id);
  void OnItemInfo(int32_t item_id, std::unique_ptr<ItemInfoRequest> request);
  // Answers the worker from Seekra's local cache.
  LocalLookup OnLocalLookup(BSTR content_id, ItemInfoRequest& request);
  // An online answer of Seekra; S_FALSE when no row carries the content id.
  HRESULT OnGetContent(const std::wstring& content_id, vrnContentType type, IUnknown* content);
  // The first row whose prop carries the content id, or -1.
  int FindRowByContentId(std::wstring_view content_id) const;
  void OnProbeDone(int32_t item_id, HGLOBAL report);
  int TrackMenu(CSkinMenu& menu, POINT at);
  // Code 2 for the last `added` rows; the first of them.
  int ReportAdded(int added);

  // PlaylistHost
  bool HasCallback() const override { return has_callback(); }
  void OnPlay(const PlaylistItemData& item, std::wstring_view display_name) override;
  void OnRowsRemoved(int count, bool current_removed) override;
  void OnRowsAdded(int first_row, int count) override;
  void OnPreDownloadReady(int kind, int row) override;
  bool RequestPlayUrl(int32_t item_id, const PlayItemProp& prop, bool pre_download) override;
  void QueueIdentify(int32_t item_id, const std::wstring& url, const std::wstring& prop,
                     const std::wstring& name) override;
  void OnRowAppended() override;
  void Redraw(int row) override;
  void SelectRow(int row) override;
  void Log(const std::wstring& line) override;
  bool IsTabStateModified(const base::SettingsStore& store) const override;
  void SaveTabState(base::SettingsStore& store) const override;

  CPlaylistListCtrl list_;
  Playlist playlist_;
  base::SettingsStore settings_;
  std::wstring settings_path_;
  PlaylistWorker worker_;
  PlaylistSeekraSink seekra_;
  CSkinnedButton add_button_;
  CSkinnedButton delete_button_;
  CMenuButton mode_button_;
  ui::UniqueBitmap band_;
  PlaylistOwner* owner_ = nullptr;
  PlayUrlSource* play_urls_ = nullptr;
  PlaylistCallbacks callbacks_;
  std::function<void(const std::wstring&)> log_;

  bool dragging_ = false;
  ui::UniqueImageList drag_image_;
};

}  // namespace ovix::marlet
