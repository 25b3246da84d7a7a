#pragma once

// Marlet.dll's exported functions. All use the C calling convention. A name ending in T takes
// UTF-16 text; its plain twin takes ANSI text in the thread's code page, converts it and calls the
// T form. The four COM server functions beside these are the standard ones.

#include <windows.h>

extern "C" {

// Six ANSI strings of a catalogue item, valid during the call only: name, url, item parameters,
// play flag ("true" or "false"), singer and song ("" when the item has none).
struct ChannelItem {
  const char* name;
  const char* url;
  const char* parameters;
  const char* play;
  const char* singer;
  const char* song;
};

typedef void (*ChannelListCallback)(const ChannelItem* item, void* user);
typedef void (*PlaylistOperationCallback)(int code, INT_PTR argument, void* user);

// What operation code 0 asks the host to play, valid during the call only: the url (system code
// page, at most 2083 bytes), the item parameters, the display name (system code page, at most 1023
// bytes), the item id, the singer and the song.
struct PlaylistPlayInfo {
  const char* url;
  const char* prop;
  const char* display_name;
  int item_id;
  const char* singer;
  const char* song;
};

// Library.
int marlet_init();
int marlet_release();

// Log: printf-style, any thread.
void log_info(const wchar_t* module, const wchar_t* format, ...);

// Data center: 1 stored, 0 without a data center.
int datacenter_setinteger(int key, int value);
int datacenter_setstringT(int key, const wchar_t* text);
int datacenter_setstring(int key, const char* text);

// Codecs.
int codec_get_version(const char* kind);
int codec_create_taskT(const wchar_t* kind);
int codec_create_task(const char* kind);
int codec_get_progress(int* progress);
int codec_get_filenameT(wchar_t* buffer, int size);
int codec_get_filename(char* buffer, int size);
int codec_cancel_task();

// Channel list.
HWND channellist_create(HWND parent);
int channellist_set_position(int x, int y, int cx, int cy);
void* channellist_set_callback(ChannelListCallback callback, void* user);

// Playlist, with text. The get_item forms take no buffer size: the buffer holds 2084 characters.
int playlist_insert_itemT(int index, const wchar_t* url, const wchar_t* prop);
int playlist_insert_item(int index, const char* url, const char* prop);
int playlist_add_itemT(const wchar_t* url, const wchar_t* prop);
int playlist_add_item(const char* url, const char* prop);
int playlist_add_item_bynameT(const wchar_t* name, const wchar_t* url, const wchar_t* prop);
int playlist_add_item_byname(const char* name, const char* url, const char* prop);
int playlist_set_item_song_infoT(int row, const wchar_t* singer, const wchar_t* song);
int playlist_set_item_song_info(int row, const char* singer, const char* song);
int playlist_get_itemT(int row, wchar_t* buffer);
int playlist_get_item(int row, char* buffer);
int set_play_item_failedT(int item_id, const wchar_t* reason);
int set_play_item_failed(int item_id, const char* reason);

// Playlist, without text.
int playlist_play_item(int row);
int playlist_get_current_playitem(int* row, int* item_id);
int playlist_delete_item_byid(int item_id);
int playlist_find_item(int item_id);
int playlist_set_item_play(int item_id);
int playlist_delete_item_byindex(int row);
int playlist_clear();
int playlist_save();
int playlist_next(int manual);
int playlist_prev(int manual);
int playlist_current();
void* playlist_set_operation_callback(PlaylistOperationCallback callback, void* user);
int playlist_get_item_count();
int playlist_multiselect(HWND owner);
int playlist_get_predownload_url(int* kind);
int playlist_set_playmode(int mode);
int playlist_get_playmode();
int set_play_status(int status);

}  // extern "C"
