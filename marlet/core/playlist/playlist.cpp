#include "marlet/core/playlist/playlist.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>

#include "common/base/format.h"
#include "common/base/path.h"
#include "common/base/strings.h"
#include "common/base/text.h"

namespace ovix::marlet {
namespace {

// Only local music files are worth identifying.
constexpr std::wstring_view kProbeExtensions[] = {L".mp3", L".wma"};

// Play statuses after which a deleted current item is followed by another.
constexpr int kStatusPlaying = 4;
constexpr int kStatusPlayingOn = 6;

// Bounds of the texts read back from the settings file, in characters.
constexpr size_t kMaxStoredText = 259;
constexpr size_t kMaxStoredUrl = 2082;

std::wstring Bounded(std::wstring text, size_t limit) {
  text.resize(base::CutText(text, limit).size());
  return text;
}

std::wstring_view NameOfUrl(std::wstring_view url) {
  const size_t separator = url.find_last_of(L"\\/");
  return separator == std::wstring_view::npos ? url : url.substr(separator + 1);
}

std::wstring Joined(std::wstring_view singer, std::wstring_view song) {
  return std::wstring(singer).append(L" - ").append(song);
}

}  // namespace

int32_t Playlist::NextItemId() {
  // One counter for the library, so that ids stay unique across panels and reloads.
  static std::atomic<int32_t> last_id{0};
  return ++last_id;
}

int Playlist::AppendRow(std::wstring_view name, const wchar_t* url, std::wstring_view prop) {
  if (!url) return -1;
  if (count() >= kMaxRows) DeleteRow(0);
  const int row =
      rows_.Append({.text = std::wstring(name),
                    .item = {.id = NextItemId(), .url = url, .prop = std::wstring(prop)}});
  modified_ = true;
  host_.Redraw(-1);
  if (balloon_enabled_ && !loading_) host_.OnRowAppended();
  return row;
}

int Playlist::AddItemByName(std::wstring_view name, const wchar_t* url, std::wstring_view prop,
                            bool probe) {
  if (!url) return -1;
  if (probe) {
    const std::wstring extension = base::ToLowerAscii(base::ExtensionOf(url));
    probe = ParsePlayItemProp(prop).kind == kFromLocal &&
            std::find(std::begin(kProbeExtensions), std::end(kProbeExtensions), extension) !=
                std::end(kProbeExtensions);
  }
  const int row = AppendRow(name, url, prop);
  const int32_t id = rows_.ItemIdAt(row);
  if (probe && id != -1) host_.QueueIdentify(id, url, std::wstring(prop), std::wstring(name));
  return row;
}

int Playlist::AddItem(const wchar_t* url, std::wstring_view prop) {
  if (!url) return -1;
  const std::wstring_view text = url;
  const size_t separator = text.find_last_of(L"\\/");
  if (separator == std::wstring_view::npos) return -1;
  return AddItemByName(text.substr(separator + 1), url, prop, true);
}

int32_t Playlist::InsertItem(int index, std::wstring_view url, std::wstring_view prop) {
  if (index < 0) return -1;
  const int32_t id = NextItemId();
  rows_.Insert(index, {.text = std::wstring(NameOfUrl(url)),
                       .item = {.id = id, .url = std::wstring(url), .prop = std::wstring(prop)}});
  modified_ = true;
  host_.Redraw(-1);
  return id;
}

void Playlist::DeleteRow(int row) {
  modified_ = true;
  if (rows_.Remove(row)) host_.Redraw(-1);
}

void Playlist::Clear() {
  rows_.RemoveAll();
  modified_ = true;
  host_.Redraw(-1);
}

bool Playlist::SwapRows(int a, int b) {
  if (!rows_.valid(a) || !rows_.valid(b)) return false;
  rows_.Swap(a, b);
  modified_ = true;
  host_.Redraw(-1);
  return true;
}

bool Playlist::MoveRow(int from, int to) {
  if (!rows_.valid(from)) return false;
  to = std::clamp(to, 0, count() - 1);
  if (from == to) return false;
  ListRow row = rows_.at(from);
  DeleteRow(from);
  rows_.Insert(to, std::move(row));
  rows_.ClearSelection();
  rows_.Select(to, 1, 0);
  host_.Redraw(-1);
  return true;
}

void Playlist::SetCurrent(int32_t id) {
  current_id_ = id;
  rows_.set_playing_id(id);
  if (const int row = current_row(); row >= 0) host_.SelectRow(row);
  host_.Redraw(-1);
}

bool Playlist::PlayRow(int row) {
  modified_ = true;
  if (!rows_.valid(row)) {
    SetCurrent(-1);
    return false;
  }
  const PlaylistItemData& item = rows_.at(row).item;
  SetCurrent(item.id);
  const PlayItemProp prop = ParsePlayItemProp(item.prop);
  if (item.url.empty() && AsksForPlayUrl(prop.kind)) {
    host_.RequestPlayUrl(item.id, prop, false);
    return true;
  }
  FirePlay(row);
  return true;
}

bool Playlist::PlayCurrent() {
  if (count() == 0) return false;
  const std::vector<int> selected = rows_.SelectedRows();
  PlayRow(selected.empty() ? 0 : selected.front());
  return true;
}

bool Playlist::Step(marlet::Step step, bool manual) {
  if (count() == 0) return false;
  if (current_id_ == -1) return PlayCurrent();
  const std::optional<int> row =
      StepRow(play_mode_, step, manual, current_row(), count(), std::rand());
  PlayRow(row.value_or(-1));
  return true;
}

void Playlist::FirePlay(int row) {
  ListRow& target = rows_.at(row);
  if (target.item.failed) {
    target.item.failed = false;
    target.item.failure_reason.clear();
    host_.Redraw(row);
  }
  if (host_.HasCallback()) host_.OnPlay(target.item, DisplayNameOf(target));
}

std::wstring_view Playlist::DisplayNameOf(const ListRow& row) {
  const std::wstring_view text = row.text;
  const size_t joint = text.find(L" - ");
  if (row.item.singer.empty() || joint == std::wstring_view::npos) return text;
  return text.substr(joint + 3);
}

int Playlist::GetPreDownloadUrl(int& kind) {
  const int current = current_row();
  if (current < 0) return -1;
  const auto find_in = [&](int from, int to) {
    for (int row = from; row < to; ++row) {
      kind = ParsePlayItemProp(rows_.at(row).item.prop).kind;
      if (TakesPreDownload(kind)) return row;
    }
    return -1;
  };
  int found = find_in(current + 1, count());
  if (found < 0) found = find_in(0, current);
  if (found < 0) return -1;
  const PlaylistItemData& item = rows_.at(found).item;
  if (!item.url.empty()) {
    host_.Log(base::Format(L"OVIX: Predownload Url %s", item.url));
    return found;
  }
  // The host waits for code 3 after -2, so a request that cannot leave answers "none" at once.
  if (!host_.RequestPlayUrl(item.id, ParsePlayItemProp(item.prop), true)) return -1;
  return -2;
}

void Playlist::OnPlayUrl(int32_t item_id, bool pre_download, const std::optional<std::wstring>& url,
                         std::optional<int> new_kind) {
  const int row = rows_.FindItem(item_id);
  if (row < 0) return;
  PlaylistItemData& item = rows_.at(row).item;
  if (url) item.url = *url;
  PlayItemProp prop = ParsePlayItemProp(item.prop);
  if (new_kind && *new_kind != prop.kind) {
    prop.kind = *new_kind;
    item.prop = FormatPlayItemProp(prop);
  }
  if (pre_download) {
    if (!host_.HasCallback()) return;
    host_.Log(base::Format(L"OVIX: Predownload Url %s", item.url));
    host_.OnPreDownloadReady(prop.kind, item.url.empty() ? -1 : row);
  } else if (item_id == current_id_) {
    FirePlay(row);
  }
}

void Playlist::OnMusicUrl(int32_t item_id, bool pre_download, const std::wstring& cdn_url,
                          const std::wstring& speed_url) {
  const int row = rows_.FindItem(item_id);
  if (row < 0) return;
  const int kind = ParsePlayItemProp(rows_.at(row).item.prop).kind;
  if (!cdn_url.empty()) {
    host_.Log(base::Format(L"use cdn url: %s", cdn_url));
    OnPlayUrl(item_id, pre_download, cdn_url, kind == kFromMusicSpeed ? kFromMusic : kind);
  } else {
    host_.Log(base::Format(L"use speed url: %s", speed_url));
    OnPlayUrl(item_id, pre_download, speed_url, kind == kFromMusic ? kFromMusicSpeed : kind);
  }
}

void Playlist::SetItemFailed(int row, const wchar_t* reason) {
  if (!rows_.valid(row)) return;
  PlaylistItemData& item = rows_.at(row).item;
  // The first reason stays until the item is cleared.
  if (item.failed == (reason != nullptr)) return;
  item.failed = reason != nullptr;
  item.failure_reason = reason ? reason : L"";
  host_.Redraw(row);
}

void Playlist::SetSongInfo(int row, std::wstring_view singer, std::wstring_view song) {
  if (!rows_.valid(row)) return;
  rows_.at(row).item.singer = singer;
  rows_.at(row).item.song = song;
}

void Playlist::ApplyItemInfo(int32_t item_id, const ItemInfo& info) {
  if (!info.prop && !info.singer && !info.title) return;
  const int row = rows_.FindItem(item_id);
  if (row < 0) return;
  ListRow& target = rows_.at(row);
  if (info.prop) target.item.prop = *info.prop;
  if (info.singer) target.item.singer = *info.singer;
  if (info.title) {
    target.item.song = *info.title;
    target.text = info.singer ? Joined(*info.singer, *info.title) : *info.title;
    host_.Redraw(row);
  }
}

void Playlist::ApplyTags(int32_t item_id, const std::optional<std::wstring>& title,
                         const std::optional<std::wstring>& performer) {
  if (!title && !performer) return;
  const int row = rows_.FindItem(item_id);
  if (row < 0) return;
  ListRow& target = rows_.at(row);
  if (performer) target.item.singer = *performer;
  if (title) {
    target.item.song = *title;
    target.text = performer ? Joined(*performer, *title) : *title;
    host_.Redraw(row);
  }
}

void Playlist::DeleteSelected() {
  const std::vector<int> selected = rows_.SelectedRows();
  if (selected.empty()) return;
  const int current = current_row();
  const bool current_removed = current >= 0 && rows_.IsSelected(current);
  // Follow-ups are remembered by item id, since deleting shifts the rows.
  int32_t next_after = -1;
  int32_t wrap_around = -1;
  if (host_.HasCallback() && current_removed) {
    if (rows_.selected_count() == count()) {
      SetCurrent(-1);
    } else {
      for (int row = current + 1; row < count() && next_after == -1; ++row) {
        if (!rows_.IsSelected(row)) next_after = rows_.ItemIdAt(row);
      }
      for (int row = 0; row < count() && next_after == -1 && wrap_around == -1; ++row) {
        if (!rows_.IsSelected(row)) wrap_around = rows_.ItemIdAt(row);
      }
    }
  }
  for (auto row = selected.rbegin(); row != selected.rend(); ++row) DeleteRow(*row);
  if (host_.HasCallback()) host_.OnRowsRemoved(static_cast<int>(selected.size()), current_removed);
  if (!current_removed || (play_status_ != kStatusPlaying && play_status_ != kStatusPlayingOn)) {
    return;
  }
  switch (play_mode_) {
    case static_cast<int>(PlayMode::kLoop):
      if (next_after != -1 || wrap_around != -1)
        PlayRow(rows_.FindItem(next_after != -1 ? next_after : wrap_around));
      break;
    case static_cast<int>(PlayMode::kSequential):
      if (next_after != -1) PlayRow(rows_.FindItem(next_after));
      break;
    case static_cast<int>(PlayMode::kRandom):
      NextItem(false);
      break;
    default:
      break;
  }
}

void Playlist::DeleteAll() {
  const int old_count = count();
  const bool current_in_list = current_row() >= 0;
  rows_.RemoveAll();
  host_.Redraw(-1);
  if (host_.HasCallback()) {
    host_.OnRowsRemoved(old_count, current_in_list);
    SetCurrent(-1);
  }
  modified_ = true;
}

void Playlist::SetPlayMode(int mode) {
  if (mode == play_mode_) return;
  play_mode_ = mode;
  modified_ = true;
  host_.Redraw(-1);
}

void Playlist::SetFileDialogFolder(std::wstring_view folder) {
  if (folder == file_dialog_folder_) return;
  file_dialog_folder_ = folder;
  modified_ = true;
}

void Playlist::SetFolderDialogFolder(std::wstring_view folder) {
  if (folder == folder_dialog_folder_) return;
  folder_dialog_folder_ = folder;
  modified_ = true;
}

void Playlist::SetFormats(std::wstring_view formats) {
  formats_ = formats.empty() ? kDefaultFormats : formats;
  extensions_.clear();
  for (const std::wstring_view piece : base::Split(std::wstring_view(formats_), L';')) {
    if (!piece.empty()) extensions_.emplace_back(piece.substr(1));
  }
}

bool Playlist::Save(base::SettingsStore& store, const std::wstring& path) {
  if (path.empty() || (!modified_ && !host_.IsTabStateModified(store))) return true;
  OutputDebugStringW(base::Format(L"Saveplaylist: the time is: %d", GetTickCount()).c_str());
  modified_ = false;
  store.Clear();
  host_.SaveTabState(store);
  const auto set = [&](const wchar_t* name, int k, const std::wstring& value) {
    store.SetString(kPlaylistSection, base::Format(name, k), value);
  };
  int written = 0;
  int current_written = -1;
  const int current = current_row();
  for (int row = 0; row < count(); ++row) {
    const ListRow& source = rows_.at(row);
    if (!IsSaved(ParsePlayItemProp(source.item.prop).kind)) continue;
    if (row == current) current_written = written;
    set(L"PlayItemName%d", written, source.text);
    set(L"PlayItemUrl%d", written, source.item.url);
    set(L"PlayItemProp%d", written, source.item.prop);
    set(L"PlayItemFailed%d", written, source.item.failed ? L"1" : L"0");
    set(L"PlayItemFailedReason%d", written, source.item.failure_reason);
    set(L"PlayItemSinger%d", written, source.item.singer);
    set(L"PlayItemSongName%d", written, source.item.song);
    ++written;
  }
  const auto set_number = [&](std::wstring_view name, int value) {
    store.SetString(kPlaylistSection, name, base::Format(L"%d", value));
  };
  set_number(L"PlayItemCount", written);
  set_number(L"PlayItemLast", current_written);
  set_number(L"PlayMode", play_mode_);
  store.SetString(kPlaylistSection, L"FileDialogInitialDir", file_dialog_folder_);
  store.SetString(kPlaylistSection, L"FolderDialogInitialDir", folder_dialog_folder_);
  if (store.Save(path)) return true;
  modified_ = true;
  return false;
}

void Playlist::Load(base::SettingsStore& store, const std::wstring& path) {
  current_id_ = -1;
  modified_ = false;
  play_mode_ = kDefaultPlayMode;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  if (!path.empty()) store.Load(path);
  const auto get = [&](const wchar_t* name, int k, size_t limit) {
    return Bounded(store.GetString(kPlaylistSection, base::Format(name, k)), limit);
  };
  balloon_enabled_ = store.GetInt(kPlaylistSection, L"BeShowBalloonTip", 1) == 1;
  const int stored = store.GetInt(kPlaylistSection, L"PlayItemCount", 0);
  loading_ = true;
  // A damaged count cannot make rows out of nothing: the rows end where their urls do.
  constexpr std::wstring_view kAbsent = L"\n";
  for (int k = 0; k < stored; ++k) {
    const std::wstring url_key = base::Format(L"PlayItemUrl%d", k);
    if (store.GetString(kPlaylistSection, url_key, kAbsent) == kAbsent) break;
    const std::wstring url = get(L"PlayItemUrl%d", k, kMaxStoredUrl);
    const int row = AddItemByName(get(L"PlayItemName%d", k, kMaxStoredText), url.c_str(),
                                  get(L"PlayItemProp%d", k, kMaxStoredText), true);
    if (store.GetInt(kPlaylistSection, base::Format(L"PlayItemFailed%d", k), 0) == 1) {
      SetItemFailed(row, get(L"PlayItemFailedReason%d", k, kMaxStoredText).c_str());
    }
    SetSongInfo(row, get(L"PlayItemSinger%d", k, kMaxStoredText),
                get(L"PlayItemSongName%d", k, kMaxStoredText));
  }
  loading_ = false;
  if (const int last = store.GetInt(kPlaylistSection, L"PlayItemLast", 0);
      last != -1 && rows_.valid(last)) {
    SetCurrent(rows_.ItemIdAt(last));
  }
  modified_ = false;
  play_mode_ = store.GetInt(kPlaylistSection, L"PlayMode", kDefaultPlayMode);
  file_dialog_folder_ =
      Bounded(store.GetString(kPlaylistSection, L"FileDialogInitialDir"), kMaxStoredText);
  folder_dialog_folder_ =
      Bounded(store.GetString(kPlaylistSection, L"FolderDialogInitialDir"), kMaxStoredText);
}

}  // namespace ovix::marlet
