#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/settings_store.h"
#include "marlet/core/playlist/play_item_prop.h"
#include "marlet/core/playlist/play_mode.h"
#include "marlet/core/widgets/list_rows.h"

namespace ovix::marlet {

inline constexpr int kMaxRows = 1024;
inline constexpr std::wstring_view kPlaylistSection = L"PlayList";
inline constexpr std::wstring_view kDefaultFormats =
    L"*.wmv;*.wma;*.asf;*.avi;*.wav;*.mp3;*.mpg;*.mpeg;*.ovm;*.rm;*.rmvb";

// What the model asks of the window around it and of the host program.
class PlaylistHost {
 public:
  // Whether the host registered its operation callback; the On* calls below reach it only then.
  virtual bool HasCallback() const = 0;
  // Code 0.
  virtual void OnPlay(const PlaylistItemData& item, std::wstring_view display_name) = 0;
  // Code 1.
  virtual void OnRowsRemoved(int count, bool current_removed) = 0;
  // Code 2.
  virtual void OnRowsAdded(int first_row, int count) = 0;
  // Code 3; row -1 when the URL is still unknown.
  virtual void OnPreDownloadReady(int kind, int row) = 0;

  // Asks for a catalogue item's play URL; false when the request cannot be started. The answer
  // comes back through `Playlist::OnPlayUrl`.
  virtual bool RequestPlayUrl(int32_t item_id, const PlayItemProp& prop, bool pre_download) = 0;
  // A local music file to identify in the background.
  virtual void QueueIdentify(int32_t item_id, const std::wstring& url, const std::wstring& prop,
                             const std::wstring& name) = 0;
  // After each appended row, for the balloon.
  virtual void OnRowAppended() = 0;
  // Rows whose look changed; -1 for all of them.
  virtual void Redraw(int row) = 0;
  // Selects the row through the list, which also brings it into view.
  virtual void SelectRow(int row) = 0;
  virtual void Log(const std::wstring& line) = 0;

  // The channel-list window's share of the settings file.
  virtual bool IsTabStateModified(const base::SettingsStore& store) const = 0;
  virtual void SaveTabState(base::SettingsStore& store) const = 0;

 protected:
  ~PlaylistHost() = default;
};

// The playlist's rules. Everything runs on the panel's thread.
class Playlist {
 public:
  Playlist(ListRows& rows, PlaylistHost& host) : rows_(rows), host_(host) {}

  const ListRows& rows() const { return rows_; }
  int count() const { return rows_.count(); }

  // Each answers the new row, or -1 when nothing was added.
  int AppendRow(std::wstring_view name, const wchar_t* url, std::wstring_view prop);
  int AddItemByName(std::wstring_view name, const wchar_t* url, std::wstring_view prop, bool probe);
  int AddItem(const wchar_t* url, std::wstring_view prop);
  // The new item's id, or -1 for a negative index. No cap.
  int32_t InsertItem(int index, std::wstring_view url, std::wstring_view prop);
  void DeleteRow(int row);
  // Every row, with no callback; the current item stays.
  void Clear();
  // Swaps two rows, for the context menu.
  bool SwapRows(int a, int b);
  // Moves a dragged row; the item keeps its id.
  bool MoveRow(int from, int to);

  bool PlayRow(int row);
  // The first selected row, or row 0.
  bool PlayCurrent();
  bool NextItem(bool manual) { return Step(Step::kNext, manual); }
  bool PrevItem(bool manual) { return Step(Step::kPrevious, manual); }
  // A row whose URL is known, -2 when it was asked for, or -1.
  int GetPreDownloadUrl(int& kind);
  // The answer to `RequestPlayUrl`: the url, or nothing when the request failed. `new_kind`
  // rewrites the row's kind, for music answers that chose the other server.
  void OnPlayUrl(int32_t item_id, bool pre_download, const std::optional<std::wstring>& url,
                 std::optional<int> new_kind = std::nullopt);
  // A music answer: the CDN url when there is one (the item then counts as plain music), else the
  // decoded speed url (the item then counts as speed music).
  void OnMusicUrl(int32_t item_id, bool pre_download, const std::wstring& cdn_url,
                  const std::wstring& speed_url);

  int32_t current_id() const { return current_id_; }
  int current_row() const { return current_id_ == -1 ? -1 : rows_.FindItem(current_id_); }
  void SetCurrent(int32_t id);

  void SetItemFailed(int row, const wchar_t* reason);
  void SetSongInfo(int row, std::wstring_view singer, std::wstring_view song);
  // What the worker and the local content cache found for an item; empty fields were not found.
  struct ItemInfo {
    std::optional<std::wstring> prop;
    std::optional<std::wstring> singer;
    std::optional<std::wstring> title;
  };
  void ApplyItemInfo(int32_t item_id, const ItemInfo& info);
  // The media probe's tags. A performer alone changes no text.
  void ApplyTags(int32_t item_id, const std::optional<std::wstring>& title,
                 const std::optional<std::wstring>& performer);

  void DeleteSelected();
  void DeleteAll();

  int play_mode() const { return play_mode_; }
  void SetPlayMode(int mode);
  void set_play_status(int status) { play_status_ = status; }

  bool modified() const { return modified_; }
  void MarkModified() { modified_ = true; }

  // Dialog folders, kept with the list.
  const std::wstring& file_dialog_folder() const { return file_dialog_folder_; }
  const std::wstring& folder_dialog_folder() const { return folder_dialog_folder_; }
  void SetFileDialogFolder(std::wstring_view folder);
  void SetFolderDialogFolder(std::wstring_view folder);

  // The Format text: the dialog filter, and the extensions that a folder scan takes.
  void SetFormats(std::wstring_view formats);
  const std::wstring& formats() const { return formats_; }
  // The extensions of the Format text, with their dots.
  const std::vector<std::wstring>& format_extensions() const { return extensions_; }

  bool balloon_enabled() const { return balloon_enabled_; }

  // Writes the list when it or the tab state changed. False when the file could not be written,
  // and the list then counts as changed still.
  bool Save(base::SettingsStore& store, const std::wstring& path);
  // Reads the list of an empty playlist; a missing file leaves the defaults.
  void Load(base::SettingsStore& store, const std::wstring& path);

  // The display name that code 0 passes: after the first " - " when the row has a singer.
  static std::wstring_view DisplayNameOf(const ListRow& row);

 private:
  bool Step(Step step, bool manual);
  void FirePlay(int row);
  static int32_t NextItemId();

  ListRows& rows_;
  PlaylistHost& host_;
  int32_t current_id_ = -1;
  int play_mode_ = kDefaultPlayMode;
  int play_status_ = 0;
  bool modified_ = false;
  bool balloon_enabled_ = true;
  // While the settings file is read, no balloon is asked for.
  bool loading_ = false;
  std::wstring file_dialog_folder_;
  std::wstring folder_dialog_folder_;
  std::wstring formats_{kDefaultFormats};
  std::vector<std::wstring> extensions_;
};

}  // namespace ovix::marlet
