#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/worker.h"
#include "marlet/catalogue/data/video_channel.h"

// The channel-list window's data thread: loads the channel tree's lists and runs name searches on
// the catalogue, away from the window's thread, and hands the results back by callbacks.
namespace ovix::marlet {

// A name search as it was asked for.
struct MovieQuery {
  // The keyword within 128 units, terminator included.
  static constexpr size_t kMaxKeyword = 127;
  std::wstring keyword;
  int generation = 0;
};

// What one tree load read; empty lists when the catalogue could not be opened.
struct CatalogueTrees {
  bool loaded = false;
  std::vector<ChannelInfo> channels;
  std::vector<MovieTypeInfo> types;
};

enum class ChannelRequestCode { kReload = 1355, kSearch = 1356, kExit = 18 };

struct ChannelRequest {
  ChannelRequestCode code;
  MovieQuery query;
};

// The requests waiting for the data thread. A search replaces a waiting search, never a waiting
// reload; an exit replaces everything.
class ChannelRequestQueue {
 public:
  void Post(ChannelRequest request);
  // Waits for the next request.
  ChannelRequest Get();
  size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<ChannelRequest> requests_;
};

// Opens the catalogue, applying a waiting package, and reads its channel and type lists.
std::unique_ptr<CatalogueTrees> LoadCatalogueTrees(CVideoChannel& catalogue);

struct CatalogueLoaderCallbacks {
  // After the first load and every reload; `reload` tells which. On the data thread.
  std::function<void(std::unique_ptr<CatalogueTrees> trees, bool reload)> trees_loaded;
  // On the data thread; the result may be partial after a query error.
  std::function<void(MovieQuery query, std::vector<MovieInfo> movies)> movies_found;
};

class CatalogueLoader {
 public:
  CatalogueLoader(CVideoChannel& catalogue, CatalogueLoaderCallbacks callbacks);
  CatalogueLoader(const CatalogueLoader&) = delete;
  CatalogueLoader& operator=(const CatalogueLoader&) = delete;
  ~CatalogueLoader() { Stop(); }

  // Starts the thread, whose first duty is the first tree load.
  bool Start();
  void Reload();
  void Search(std::wstring keyword, int generation);
  // Drops what waits, and returns once the thread has ended.
  void Stop();

 private:
  void Run();

  CVideoChannel& catalogue_;
  CatalogueLoaderCallbacks callbacks_;
  ChannelRequestQueue queue_;
  base::Worker worker_;
};

}  // namespace ovix::marlet
