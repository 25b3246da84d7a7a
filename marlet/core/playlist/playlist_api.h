#pragma once

#include <windows.h>

#include "common/interfaces/marlet_exports.h"
#include "marlet/core/playlist/playlist_panel.h"
#include "marlet/core/playlist_panel.h"

namespace ovix::marlet {

// Sizes of the texts that code 0 hands to the host, terminators included.
inline constexpr size_t kPlayUrlBytes = 2084;
inline constexpr size_t kDisplayNameBytes = 1024;

// What the playlist exports do, behind the interface that Marlet's export frame calls: the
// panel's playlist, and the narrow copies of code 0.
class PlaylistApi final : public PlaylistPanel {
 public:
  // `code_page` converts the texts that are not in the system code page.
  PlaylistApi(CVrnPlaylistCtrl& panel, UINT code_page);

  int InsertItem(int index, const wchar_t* url, const wchar_t* prop) override;
  int AddItem(const wchar_t* url, const wchar_t* prop) override;
  int AddItemByName(const wchar_t* name, const wchar_t* url, const wchar_t* prop) override;
  int SetItemSongInfo(int row, const wchar_t* singer, const wchar_t* song) override;
  // -1 for an invalid row or a url that the buffer cannot hold; the buffer then holds "".
  int GetItem(int row, std::span<wchar_t> buffer) override;
  int SetItemFailed(int item_id, const wchar_t* reason) override;
  int PlayRow(int row) override;
  int GetCurrentPlayItem(int* row, int* item_id) override;
  int DeleteItemById(int item_id) override;
  int FindItem(int item_id) override;
  int SetItemPlay(int item_id) override;
  int DeleteItemByIndex(int row) override;
  void ClearList() override;
  int Save() override;
  int NextItem(int manual) override;
  int PrevItem(int manual) override;
  int FirstSelectedRow() override;
  void* SetOperationCallback(PlaylistOperationCallback callback, void* user) override;
  int RowCount() override;
  int MultiSelect(HWND owner, int flags) override;
  int GetPreDownloadUrl(int* kind, int flags) override;
  int SetPlayMode(int mode) override;
  int PlayMode() override;
  int SetPlayStatus(int status) override;

 private:
  void Play(const PlaylistItemData& item, std::wstring_view display_name) const;
  void ReportAdded(int row) const;

  CVrnPlaylistCtrl& panel_;
  UINT code_page_;
  PlaylistOperationCallback callback_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace ovix::marlet
