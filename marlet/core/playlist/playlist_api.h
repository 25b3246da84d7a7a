#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "marlet/core/playlist/playlist_panel.h"

// What the playlist exports do, in their wide forms and the narrow copies that cross to the host.
// Marlet's export frame forwards each `playlist_*`, `set_play_status` and `set_play_item_failed`
// call to the one `PlaylistApi` of the channel list's panel.
namespace ovix::marlet {

// The item that code 0 asks the host to play. The texts stay valid during the call only.
struct PlaylistPlayInfo {
  const char* url;
  const char* prop;
  const char* display_name;
  int32_t item_id;
  const char* singer;
  const char* song;
};

using PlaylistOperationCallback = void(__cdecl*)(int code, intptr_t argument, void* user);

// Sizes of the host's buffers, terminators included.
inline constexpr size_t kHostItemBytes = 1025;
inline constexpr size_t kWideItemCharacters = 2084;
inline constexpr size_t kPlayUrlBytes = 2084;
inline constexpr size_t kDisplayNameBytes = 1024;

class PlaylistApi {
 public:
  // `code_page` converts the host's narrow text (texts that the system code page fixes aside).
  PlaylistApi(CVrnPlaylistCtrl& panel, UINT code_page);

  int AddItem(const wchar_t* url, const wchar_t* prop);
  int AddItemByName(const wchar_t* name, const wchar_t* url, const wchar_t* prop);
  int32_t InsertItem(int index, const wchar_t* url, const wchar_t* prop);
  int SetItemSongInfo(int row, const wchar_t* singer, const wchar_t* song);
  int PlayItem(int row);
  int Current();
  int Next(int manual);
  int Prev(int manual);
  int GetCurrentPlayItem(int* row, int32_t* item_id) const;
  int FindItem(int32_t item_id) const;
  int SetItemPlay(int32_t item_id);
  int DeleteItemById(int32_t item_id);
  int DeleteItemByIndex(int row);
  int Clear();
  int Save();
  int GetItemCount() const;
  // The url's length, or -1 for an invalid row or a url that does not fit; the buffer then holds
  // an empty text.
  int GetItemT(int row, wchar_t* buffer) const;
  int GetItem(int row, char* buffer) const;
  int MultiSelect(HWND owner);
  int GetPreDownloadUrl(int* kind);
  int SetPlayMode(int mode);
  int GetPlayMode() const;
  void* SetOperationCallback(PlaylistOperationCallback callback, void* user);
  int SetPlayStatus(int status);
  int SetPlayItemFailedT(int32_t item_id, const wchar_t* reason);

 private:
  void Play(const PlaylistItemData& item, std::wstring_view display_name) const;

  CVrnPlaylistCtrl& panel_;
  UINT code_page_;
  PlaylistOperationCallback callback_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace ovix::marlet
