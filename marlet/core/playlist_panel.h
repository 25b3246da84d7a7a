#pragma once

#include <windows.h>

#include <span>

#include "common/interfaces/marlet_exports.h"

namespace ovix::marlet {

// What the playlist exports ask of the playlist panel, which the channel-list window registers
// with `SetPlaylistCtrl` when it creates the panel. Texts are wide; a null one is allowed.
class PlaylistPanel {
 public:
  virtual int InsertItem(int index, const wchar_t* url, const wchar_t* prop) = 0;
  virtual int AddItem(const wchar_t* url, const wchar_t* prop) = 0;
  virtual int AddItemByName(const wchar_t* name, const wchar_t* url, const wchar_t* prop) = 0;
  virtual int SetItemSongInfo(int row, const wchar_t* singer, const wchar_t* song) = 0;
  // The row's url, cut to the buffer, or -1 for no such row; the length in characters.
  virtual int GetItem(int row, std::span<wchar_t> buffer) = 0;
  virtual int SetItemFailed(int item_id, const wchar_t* reason) = 0;
  // 0 when the row is played.
  virtual int PlayRow(int row) = 0;
  virtual int GetCurrentPlayItem(int* row, int* item_id) = 0;
  virtual int DeleteItemById(int item_id) = 0;
  virtual int FindItem(int item_id) = 0;
  virtual int SetItemPlay(int item_id) = 0;
  virtual int DeleteItemByIndex(int row) = 0;
  // Empties the list without the panel's delete operation, so no callback fires.
  virtual void ClearList() = 0;
  virtual int Save() = 0;
  virtual int NextItem(int manual) = 0;
  virtual int PrevItem(int manual) = 0;
  // The first selected row, or -1.
  virtual int FirstSelectedRow() = 0;
  virtual void* SetOperationCallback(PlaylistOperationCallback callback, void* user) = 0;
  virtual int RowCount() = 0;
  virtual int MultiSelect(HWND owner, int flags) = 0;
  virtual int GetPreDownloadUrl(int* kind, int flags) = 0;
  virtual int SetPlayMode(int mode) = 0;
  virtual int PlayMode() = 0;
  virtual int SetPlayStatus(int status) = 0;

 protected:
  ~PlaylistPanel() = default;
};

// Null until the channel-list window exists; the exports answer their failure values meanwhile.
void SetPlaylistCtrl(PlaylistPanel* panel);
PlaylistPanel* PlaylistCtrl();

}  // namespace ovix::marlet
