#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dunmere/download.h"
#include "platform/dunmere/play_server.h"

namespace ovix::kivctrl {

// How far a catalogue item has come.
enum class ItemPhase { kWaiting, kPlayable, kFailed };

struct ItemStatus {
  ItemPhase phase = ItemPhase::kWaiting;
  // 0 to 10000; 0 while the size is unknown.
  int progress = 0;
  // The engine's failure detail, once failed.
  int32_t failure = 0;
};

// One file of the cache folder, as the bound sees it.
struct CacheFile {
  std::wstring name;
  uint64_t size = 0;
  FILETIME last_write{};
};

// The items whose files go, oldest first, until what is left fits `limit`; an item is its file
// with its partial data and state beside it, and a busy one stays whatever its size.
std::vector<std::wstring> ItemsToEvict(const std::vector<CacheFile>& files, uint64_t limit,
                                       const std::set<std::wstring>& busy);

// The name under which an address is kept: a digest of the address, and the extension of its path
// when it has a short, plain one.
std::wstring CacheNameOf(std::string_view url);

// A readable reason for an engine failure detail, for the player's failure message.
std::wstring FailureText(int32_t failure);

// Catalogue items downloaded into one folder, each served while it grows by a play server on the
// loopback address. The owner's thread calls it; the play server reads its state from its own.
class DownloadCache {
 public:
  DownloadCache(std::wstring folder, uint64_t limit);
  DownloadCache(const DownloadCache&) = delete;
  DownloadCache& operator=(const DownloadCache&) = delete;
  ~DownloadCache();

  // Starts or goes on with the item's download, or finds it whole in the folder. The current item
  // is the one played; one more may download ahead. Any other download stops, keeping its data for
  // a later start. Nothing for an address that cannot be downloaded.
  std::optional<uint64_t> Fetch(std::string_view url, bool current);

  ItemStatus Status(uint64_t id) const;
  // The address that the play server serves the item at; empty while it does not listen.
  std::wstring PlayUrl(uint64_t id) const;
  // Of the current item; 0 when there is none.
  int CurrentProgress() const;
  // The item that the last fetch for playing named; 0 before the first.
  uint64_t current() const { return current_; }

 private:
  struct Item {
    std::string url;
    std::wstring name;
    std::shared_ptr<dunmere::Download> download;
  };
  struct Shared {
    mutable std::mutex mutex;
    std::map<uint64_t, Item> items;
  };

  void StopOthers();
  void Trim();

  std::wstring folder_;
  uint64_t limit_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  plugin_host::SharedCounters counters_ = std::make_shared<plugin_host::EngineCounters>();
  std::shared_ptr<dunmere::RateLimiter> limiter_ = std::make_shared<dunmere::RateLimiter>();
  dunmere::PlayServer server_;
  uint64_t last_id_ = 0;
  uint64_t current_ = 0;
  uint64_t ahead_ = 0;
};

}  // namespace ovix::kivctrl
