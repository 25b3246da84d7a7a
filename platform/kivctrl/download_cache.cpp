#include "platform/kivctrl/download_cache.h"

#include <algorithm>

#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/hash.h"
#include "common/base/strings.h"
#include "common/base/text.h"
#include "common/interfaces/dunmere.h"

namespace ovix::kivctrl {
namespace {

constexpr wchar_t kPartSuffix[] = L".wxq";
constexpr wchar_t kStateSuffix[] = L".wxq.cfg";
constexpr size_t kLongestExtension = 5;
constexpr int kWhole = 10000;

// The item that a file of the folder belongs to.
std::wstring ItemOf(const std::wstring& file_name) {
  for (const std::wstring_view suffix :
       {std::wstring_view(kStateSuffix), std::wstring_view(kPartSuffix)}) {
    if (file_name.ends_with(suffix)) return file_name.substr(0, file_name.size() - suffix.size());
  }
  return file_name;
}

// Whole only once the file is in place under its name.
int ProgressOf(uint64_t completed, uint64_t size) {
  if (size == 0) return 0;
  return static_cast<int>(std::min<uint64_t>(completed, size) * (kWhole - 1) / size);
}

}  // namespace

std::vector<std::wstring> ItemsToEvict(const std::vector<CacheFile>& files, uint64_t limit,
                                       const std::set<std::wstring>& busy) {
  struct Group {
    uint64_t size = 0;
    FILETIME newest{};
  };
  std::map<std::wstring, Group> groups;
  uint64_t total = 0;
  for (const CacheFile& file : files) {
    Group& group = groups[ItemOf(file.name)];
    group.size += file.size;
    if (CompareFileTime(&file.last_write, &group.newest) > 0) group.newest = file.last_write;
    total += file.size;
  }
  std::vector<std::pair<std::wstring, Group>> order(groups.begin(), groups.end());
  std::ranges::sort(order, [](const auto& a, const auto& b) {
    return CompareFileTime(&a.second.newest, &b.second.newest) < 0;
  });
  std::vector<std::wstring> evicted;
  for (const auto& [name, group] : order) {
    if (total <= limit) break;
    if (busy.contains(name)) continue;
    evicted.push_back(name);
    total -= group.size;
  }
  return evicted;
}

std::wstring CacheNameOf(std::string_view url) {
  const base::Bytes digest = base::Hash(base::HashAlgorithm::kSha1, base::AsBytes(url));
  std::wstring name = base::FromUtf8(base::ToHex(digest)).substr(0, 24);
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  path = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return name;
  const std::string_view extension = path.substr(dot + 1);
  const bool plain =
      !extension.empty() && extension.size() <= kLongestExtension &&
      std::ranges::all_of(extension, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      });
  if (plain) name += L"." + base::FromUtf8(base::ToLowerAscii(extension));
  return name;
}

std::wstring FailureText(int32_t failure) {
  using namespace dunmere;
  switch (failure) {
    case kCannotConnect:
      return L"无法连接到服务器";
    case kConnectionLost:
      return L"与服务器的连接中断";
    case kTruncatedBody:
      return L"服务器发送的数据不完整";
    case kCannotWrite:
    case kCannotOpenFile:
      return L"无法写入缓存文件";
    case kBadAddress:
      return L"地址无效";
    default:
      break;
  }
  if (failure == kHttpStatus + 404) return L"服务器上没有该文件";
  if (failure > kHttpStatus) return base::Format(L"服务器返回错误 %d", int(failure - kHttpStatus));
  return L"未知错误";
}

DownloadCache::DownloadCache(std::wstring folder, uint64_t limit)
    : folder_(std::move(folder)),
      limit_(limit),
      server_(
          [shared = shared_, folder = folder_](uint64_t id) -> std::optional<dunmere::PlaySource> {
            const std::lock_guard lock(shared->mutex);
            const auto found = shared->items.find(id);
            if (found == shared->items.end()) return std::nullopt;
            if (found->second.download) {
              dunmere::PlaySource source = found->second.download->PlayView();
              source.origin_url = found->second.url;
              return source;
            }
            const std::wstring path = folder + found->second.name;
            const auto size = base::FileSize(path);
            if (!size) return std::nullopt;
            return dunmere::PlaySource{
                .path = path, .available = *size, .size = *size, .ended = true};
          },
          counters_) {
  base::CreateFolders(folder_);
  server_.Start();
}

DownloadCache::~DownloadCache() {
  server_.Stop();
  const std::lock_guard lock(shared_->mutex);
  for (auto& [id, item] : shared_->items) {
    if (item.download) item.download->RequestStop();
  }
}

std::optional<uint64_t> DownloadCache::Fetch(std::string_view url, bool current) {
  uint64_t id = 0;
  {
    const std::lock_guard lock(shared_->mutex);
    for (const auto& [known, item] : shared_->items) {
      if (item.url == url) id = known;
    }
  }
  if (id == 0) {
    id = ++last_id_;
    const std::lock_guard lock(shared_->mutex);
    shared_->items[id] = Item{.url = std::string(url), .name = CacheNameOf(url)};
  }
  (current ? current_ : ahead_) = id;
  if (current && ahead_ == id) ahead_ = 0;
  StopOthers();
  Trim();

  const std::lock_guard lock(shared_->mutex);
  Item& item = shared_->items[id];
  const bool running = item.download && item.download->Status().state != dunmere::kStateFailed;
  if (running || base::FileExists(folder_ + item.name)) return id;
  auto download = std::make_shared<dunmere::Download>(
      dunmere::DownloadOptions{
          .url = item.url, .folder = folder_, .name = item.name, .continued = true},
      limiter_, counters_);
  if (!download->Start()) return std::nullopt;
  item.download = std::move(download);
  return id;
}

void DownloadCache::StopOthers() {
  const std::lock_guard lock(shared_->mutex);
  for (auto& [id, item] : shared_->items) {
    if (id == current_ || id == ahead_ || !item.download) continue;
    item.download->RequestStop();
    item.download.reset();
  }
}

void DownloadCache::Trim() {
  std::vector<CacheFile> files;
  for (const base::FolderEntry& entry : base::ListFolder(folder_)) {
    if (!entry.is_folder) files.push_back({entry.name, entry.size, entry.last_write});
  }
  std::set<std::wstring> busy;
  {
    const std::lock_guard lock(shared_->mutex);
    for (const auto& [id, item] : shared_->items) {
      if (id == current_ || id == ahead_ || item.download) busy.insert(item.name);
    }
  }
  for (const std::wstring& name : ItemsToEvict(files, limit_, busy)) {
    for (const wchar_t* suffix : {L"", kPartSuffix, kStateSuffix})
      DeleteFileW((folder_ + name + suffix).c_str());
  }
}

ItemStatus DownloadCache::Status(uint64_t id) const {
  const std::lock_guard lock(shared_->mutex);
  const auto found = shared_->items.find(id);
  if (found == shared_->items.end()) return {};
  const Item& item = found->second;
  if (!item.download) {
    if (base::FileExists(folder_ + item.name))
      return {.phase = ItemPhase::kPlayable, .progress = kWhole};
    return {};
  }
  const dunmere::DownloadStatus status = item.download->Status();
  // The finished file takes its name a moment before the state says so.
  const std::wstring whole = folder_ + item.name;
  if (status.state == dunmere::kStateComplete ||
      (!base::FileExists(whole + kPartSuffix) && base::FileExists(whole)))
    return {.phase = ItemPhase::kPlayable, .progress = kWhole};
  if (status.state == dunmere::kStateFailed)
    return {.phase = ItemPhase::kFailed, .failure = status.failure};
  const bool playable =
      status.state == static_cast<int32_t>(dunmere::Phase::kReceiving) || status.completed > 0;
  return {.phase = playable ? ItemPhase::kPlayable : ItemPhase::kWaiting,
          .progress = ProgressOf(status.completed, status.size)};
}

std::wstring DownloadCache::PlayUrl(uint64_t id) const {
  if (server_.port() == 0) return {};
  std::wstring name;
  {
    const std::lock_guard lock(shared_->mutex);
    const auto found = shared_->items.find(id);
    if (found == shared_->items.end()) return {};
    name = found->second.name;
  }
  const size_t dot = name.rfind(L'.');
  const std::wstring extension = dot == name.npos ? L"" : name.substr(dot);
  const std::string key = base::Format("%I64u&0", id);
  return base::Format(L"http://127.0.0.1:%d/", int(server_.port())) +
         base::FromUtf8(base::Base64Encode(base::AsBytes(key))) + extension;
}

int DownloadCache::CurrentProgress() const {
  return current_ == 0 ? 0 : Status(current_).progress;
}

}  // namespace ovix::kivctrl
