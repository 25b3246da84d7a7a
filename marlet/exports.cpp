// Marlet's exported functions: each converts its arguments and calls inward. The ANSI forms are
// thin layers over the T forms.

#include <cstdarg>

#include "common/base/text.h"
#include "common/interfaces/marlet_exports.h"
#include "marlet/core/channel_list.h"
#include "marlet/core/codec.h"
#include "marlet/core/conversion.h"
#include "marlet/core/data_center.h"
#include "marlet/core/library.h"
#include "marlet/core/log.h"
#include "marlet/core/playlist_panel.h"

namespace marlet = ovix::marlet;
using marlet::FromExportText;
using marlet::PointerOf;

namespace {

constexpr int kNoRow = -1;
constexpr size_t kItemBufferT = 2084;
// The size of the player's buffer for playlist_get_item.
constexpr size_t kItemBufferA = 1025;
constexpr size_t kFileNameBuffer = 260;

// The panel's answer, or the export's failure value while there is no panel.
template <class Call>
auto WithPanel(decltype(std::declval<Call>()(std::declval<marlet::PlaylistPanel&>())) failure,
               Call call) {
  marlet::PlaylistPanel* const panel = marlet::PlaylistCtrl();
  return panel ? call(*panel) : failure;
}

// Converted to the export code page and cut by whole characters to fit `size` with its
// terminator.
void CopyOut(std::wstring_view text, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  ovix::base::CopyText({buffer, size}, ovix::base::ToNarrow(text, marlet::AnsiConversionCodePage()),
                       marlet::AnsiConversionCodePage());
}

}  // namespace

extern "C" {

int marlet_init() {
  marlet::MarletInit();
  return 0;
}

int marlet_release() {
  marlet::MarletRelease();
  return 0;
}

void log_info(const wchar_t* module, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  marlet::LogInfoV(module, format, arguments);
  va_end(arguments);
}

int datacenter_setinteger(int key, int value) {
  return marlet::DataCenterSetInteger(key, value);
}

int datacenter_setstringT(int key, const wchar_t* text) {
  return marlet::DataCenterSetString(key, text);
}

int datacenter_setstring(int key, const char* text) {
  return datacenter_setstringT(key, PointerOf(FromExportText(text)));
}

int codec_get_version(const char* kind) {
  return marlet::CodecGetVersion(PointerOf(FromExportText(kind)));
}

int codec_create_taskT(const wchar_t* kind) {
  return marlet::CodecCreateTask(kind);
}

int codec_create_task(const char* kind) {
  return codec_create_taskT(PointerOf(FromExportText(kind)));
}

int codec_get_progress(int* progress) {
  return marlet::CodecGetProgress(progress);
}

int codec_get_filenameT(wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return 1;
  return marlet::CodecGetFilename({buffer, static_cast<size_t>(size)});
}

int codec_get_filename(char* buffer, int size) {
  if (!buffer || size <= 0) return 1;
  wchar_t path[kFileNameBuffer] = {};
  const int result = codec_get_filenameT(path, std::min(size, static_cast<int>(kFileNameBuffer)));
  CopyOut(ovix::base::FieldText(std::span<const wchar_t>(path)), buffer, size);
  return result;
}

int codec_cancel_task() {
  return marlet::CodecCancelTask();
}

HWND channellist_create(HWND parent) {
  return marlet::ChannelListCreate(parent);
}

int channellist_set_position(int x, int y, int cx, int cy) {
  return marlet::ChannelListSetPosition(x, y, cx, cy);
}

void* channellist_set_callback(ChannelListCallback callback, void* user) {
  return marlet::ChannelListSetCallback(callback, user);
}

int playlist_insert_itemT(int index, const wchar_t* url, const wchar_t* prop) {
  return WithPanel(-1, [&](auto& panel) { return panel.InsertItem(index, url, prop); });
}

int playlist_insert_item(int index, const char* url, const char* prop) {
  return playlist_insert_itemT(index, PointerOf(FromExportText(url)),
                               PointerOf(FromExportText(prop)));
}

int playlist_add_itemT(const wchar_t* url, const wchar_t* prop) {
  return WithPanel(kNoRow, [&](auto& panel) { return panel.AddItem(url, prop); });
}

int playlist_add_item(const char* url, const char* prop) {
  return playlist_add_itemT(PointerOf(FromExportText(url)), PointerOf(FromExportText(prop)));
}

int playlist_add_item_bynameT(const wchar_t* name, const wchar_t* url, const wchar_t* prop) {
  return WithPanel(kNoRow, [&](auto& panel) { return panel.AddItemByName(name, url, prop); });
}

int playlist_add_item_byname(const char* name, const char* url, const char* prop) {
  return playlist_add_item_bynameT(PointerOf(FromExportText(name)), PointerOf(FromExportText(url)),
                                   PointerOf(FromExportText(prop)));
}

int playlist_set_item_song_infoT(int row, const wchar_t* singer, const wchar_t* song) {
  return WithPanel(0, [&](auto& panel) { return panel.SetItemSongInfo(row, singer, song); });
}

int playlist_set_item_song_info(int row, const char* singer, const char* song) {
  return playlist_set_item_song_infoT(row, PointerOf(FromExportText(singer)),
                                      PointerOf(FromExportText(song)));
}

int playlist_get_itemT(int row, wchar_t* buffer) {
  if (buffer) buffer[0] = L'\0';
  return WithPanel(kNoRow, [&](auto& panel) {
    wchar_t work[kItemBufferT] = {};
    const int length = panel.GetItem(row, work);
    if (buffer && length >= 0) ovix::base::CopyText({buffer, kItemBufferT}, work);
    return length;
  });
}

int playlist_get_item(int row, char* buffer) {
  wchar_t work[kItemBufferT] = {};
  const int result = playlist_get_itemT(row, work);
  if (buffer) buffer[0] = '\0';
  if (result < 0) return result;
  // A url that the player's buffer cannot hold whole is no url at all to it.
  const std::wstring_view url = ovix::base::FieldText(std::span<const wchar_t>(work));
  if (ovix::base::ToNarrow(url, marlet::AnsiConversionCodePage()).size() >= kItemBufferA)
    return kNoRow;
  CopyOut(url, buffer, kItemBufferA);
  return result;
}

int set_play_item_failedT(int item_id, const wchar_t* reason) {
  return WithPanel(-1, [&](auto& panel) { return panel.SetItemFailed(item_id, reason); });
}

int set_play_item_failed(int item_id, const char* reason) {
  return set_play_item_failedT(item_id, PointerOf(FromExportText(reason)));
}

int playlist_play_item(int row) {
  return WithPanel(0, [&](auto& panel) { return panel.PlayRow(row) == 0 ? 1 : 0; });
}

int playlist_get_current_playitem(int* row, int* item_id) {
  if (row) *row = kNoRow;
  if (item_id) *item_id = -1;
  return WithPanel(0, [&](auto& panel) { return panel.GetCurrentPlayItem(row, item_id); });
}

int playlist_delete_item_byid(int item_id) {
  return WithPanel(0, [&](auto& panel) { return panel.DeleteItemById(item_id); });
}

int playlist_find_item(int item_id) {
  return WithPanel(kNoRow, [&](auto& panel) { return panel.FindItem(item_id); });
}

int playlist_set_item_play(int item_id) {
  return WithPanel(0, [&](auto& panel) { return panel.SetItemPlay(item_id); });
}

int playlist_delete_item_byindex(int row) {
  return WithPanel(0, [&](auto& panel) { return panel.DeleteItemByIndex(row); });
}

int playlist_clear() {
  return WithPanel(0, [&](auto& panel) {
    panel.ClearList();
    return 1;
  });
}

int playlist_save() {
  return WithPanel(0, [&](auto& panel) { return panel.Save(); });
}

int playlist_next(int manual) {
  return WithPanel(0, [&](auto& panel) { return panel.NextItem(manual); });
}

int playlist_prev(int manual) {
  return WithPanel(0, [&](auto& panel) { return panel.PrevItem(manual); });
}

int playlist_current() {
  return WithPanel(0, [&](auto& panel) {
    if (panel.RowCount() == 0) return 0;
    const int selected = panel.FirstSelectedRow();
    panel.PlayRow(selected >= 0 ? selected : 0);
    return 1;
  });
}

void* playlist_set_operation_callback(PlaylistOperationCallback callback, void* user) {
  return WithPanel(static_cast<void*>(nullptr),
                   [&](auto& panel) { return panel.SetOperationCallback(callback, user); });
}

int playlist_get_item_count() {
  return WithPanel(0, [&](auto& panel) { return panel.RowCount(); });
}

int playlist_multiselect(HWND owner) {
  return WithPanel(kNoRow, [&](auto& panel) { return panel.MultiSelect(owner, 0); });
}

int playlist_get_predownload_url(int* kind) {
  return WithPanel(kNoRow, [&](auto& panel) { return panel.GetPreDownloadUrl(kind, 0); });
}

int playlist_set_playmode(int mode) {
  return WithPanel(0, [&](auto& panel) { return panel.SetPlayMode(mode); });
}

int playlist_get_playmode() {
  return WithPanel(-1, [&](auto& panel) { return panel.PlayMode(); });
}

int set_play_status(int status) {
  return WithPanel(-1, [&](auto& panel) { return panel.SetPlayStatus(status); });
}

}  // extern "C"
