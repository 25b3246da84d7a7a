/*
 * Turns the export frame's raw pointers and integers into calls on the panel's playlist, and the
 * answers back into integers. Changes go through the playlist, while row checks and lookups by id
 * read the list's rows directly. In the other direction the panel calls two closures that
 * SetOperationCallback installs: one narrows the texts for code 0, the other passes a code and its
 * packed number on unchanged. Both hold `this`, so this object must outlive the panel's use of
 * them.
 */
#include "marlet/core/playlist/playlist_api.h"

#include <cstring>

#include "common/base/text.h"

namespace ovix::marlet {
namespace {

// Whole characters of `text` in `code_page`, at most `bytes` of them with the terminator.
std::string Narrow(std::wstring_view text, UINT code_page, size_t bytes) {
  const std::string narrow = base::ToNarrow(text, code_page);
  return std::string(base::CutText(narrow, bytes - 1, code_page));
}

}  // namespace

PlaylistApi::PlaylistApi(CVrnPlaylistCtrl& panel, UINT code_page)
    : panel_(panel), code_page_(code_page) {}

// A new row is the last one, so its index is the count less one. It goes in the high 16 bits with
// a count of 1 below it: the fifth row is reported as 4 << 16 | 1, or 0x40001.
void PlaylistApi::ReportAdded(int row) const {
  if (row >= 0 && callback_) callback_(2, (panel_.playlist().count() - 1) << 16 | 1, user_);
}

int PlaylistApi::AddItem(const wchar_t* url, const wchar_t* prop) {
  const int row = panel_.playlist().AddItem(url, base::ViewOf(prop));
  ReportAdded(row);
  return row;
}

int PlaylistApi::AddItemByName(const wchar_t* name, const wchar_t* url, const wchar_t* prop) {
  const int row =
      panel_.playlist().AddItemByName(base::ViewOf(name), url, base::ViewOf(prop), false);
  ReportAdded(row);
  return row;
}

// Answers the new item's id, not a row, and sends no code 2.
int PlaylistApi::InsertItem(int index, const wchar_t* url, const wchar_t* prop) {
  return panel_.playlist().InsertItem(index, base::ViewOf(url), base::ViewOf(prop));
}

int PlaylistApi::SetItemSongInfo(int row, const wchar_t* singer, const wchar_t* song) {
  if (!panel_.list().rows().valid(row)) return 0;
  panel_.playlist().SetSongInfo(row, base::ViewOf(singer), base::ViewOf(song));
  return 1;
}

int PlaylistApi::GetItem(int row, std::span<wchar_t> buffer) {
  if (!buffer.empty()) buffer[0] = L'\0';
  if (!panel_.list().rows().valid(row)) return -1;
  const std::wstring& url = panel_.list().rows().at(row).item.url;
  // The terminator needs room too: a url of 10 characters takes a buffer of 11. An empty buffer
  // stops here as well, since 0 >= 0 holds for the shortest url.
  if (url.size() >= buffer.size()) return -1;
  std::memcpy(buffer.data(), url.c_str(), (url.size() + 1) * sizeof(wchar_t));
  return static_cast<int>(url.size());
}

int PlaylistApi::SetItemFailed(int item_id, const wchar_t* reason) {
  const int row = FindItem(item_id);
  if (row < 0) return -1;
  panel_.playlist().SetItemFailed(row, reason);
  return 0;
}

int PlaylistApi::PlayRow(int row) {
  return panel_.playlist().PlayRow(row) ? 0 : -1;
}

// Answers 1 even without a current item; both numbers are then -1. Either pointer may be null.
int PlaylistApi::GetCurrentPlayItem(int* row, int* item_id) {
  if (item_id) *item_id = panel_.playlist().current_id();
  if (row) *row = panel_.playlist().current_row();
  return 1;
}

int PlaylistApi::FindItem(int item_id) {
  return panel_.list().rows().FindItem(item_id);
}

int PlaylistApi::SetItemPlay(int item_id) {
  panel_.playlist().MarkModified();
  panel_.playlist().SetCurrent(item_id);
  return item_id == -1 ? 0 : 1;
}

int PlaylistApi::DeleteItemById(int item_id) {
  const int row = FindItem(item_id);
  if (row < 0) return 0;
  panel_.playlist().DeleteRow(row);
  return 1;
}

int PlaylistApi::DeleteItemByIndex(int row) {
  // Read before the deletion, because afterwards the last row's index is out of range: row 2 of 3
  // would look as if it had never existed.
  const bool valid = panel_.list().rows().valid(row);
  panel_.playlist().DeleteRow(row);
  return valid ? 1 : 0;
}

void PlaylistApi::ClearList() {
  panel_.playlist().Clear();
}

int PlaylistApi::Save() {
  panel_.Save();
  return 1;
}

int PlaylistApi::NextItem(int manual) {
  return panel_.playlist().NextItem(manual != 0) ? 1 : 0;
}

int PlaylistApi::PrevItem(int manual) {
  return panel_.playlist().PrevItem(manual != 0) ? 1 : 0;
}

int PlaylistApi::FirstSelectedRow() {
  const std::vector<int> rows = panel_.list().rows().SelectedRows();
  return rows.empty() ? -1 : rows.front();
}

int PlaylistApi::RowCount() {
  return panel_.playlist().count();
}

int PlaylistApi::MultiSelect(HWND owner, int) {
  return panel_.MultiSelect(owner);
}

int PlaylistApi::GetPreDownloadUrl(int* kind, int) {
  int found_kind = 0;
  const int row = panel_.playlist().GetPreDownloadUrl(found_kind);
  if (kind) *kind = found_kind;
  return row;
}

int PlaylistApi::SetPlayMode(int mode) {
  panel_.playlist().SetPlayMode(mode);
  return mode;
}

int PlaylistApi::PlayMode() {
  return panel_.playlist().play_mode();
}

void* PlaylistApi::SetOperationCallback(PlaylistOperationCallback callback, void* user) {
  callback_ = callback;
  user_ = user;
  PlaylistCallbacks callbacks;
  // A null callback hands the panel empty functions, which its On methods test before they call.
  // The `notify` closure can therefore use `callback_` unchecked.
  if (callback) {
    callbacks.play = [this](const PlaylistItemData& item, std::wstring_view name) {
      Play(item, name);
    };
    callbacks.notify = [this](int code, intptr_t argument) { callback_(code, argument, user_); };
  }
  panel_.SetCallbacks(std::move(callbacks));
  return user;
}

int PlaylistApi::SetPlayStatus(int status) {
  panel_.playlist().set_play_status(status);
  return status;
}

void PlaylistApi::Play(const PlaylistItemData& item, std::wstring_view display_name) const {
  if (!callback_) return;
  const std::string url = Narrow(item.url, CP_ACP, kPlayUrlBytes);
  const std::string prop = Narrow(item.prop, code_page_, kPlayUrlBytes);
  const std::string name = Narrow(display_name, CP_ACP, kDisplayNameBytes);
  const std::string singer = Narrow(item.singer, code_page_, kPlayUrlBytes);
  const std::string song = Narrow(item.song, code_page_, kPlayUrlBytes);
  // The structure only borrows the buffers of the local strings, so the host must copy what it
  // wants to keep before its callback returns.
  const PlaylistPlayInfo info{url.c_str(), prop.c_str(),   name.c_str(),
                              item.id,     singer.c_str(), song.c_str()};
  callback_(0, reinterpret_cast<INT_PTR>(&info), user_);
}

}  // namespace ovix::marlet
