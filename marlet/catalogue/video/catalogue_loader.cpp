/*
 * Runs catalogue loads and name searches on one worker thread and hands the results out through
 * callbacks made on that thread. Callers only post requests; the worker does the first load before
 * it reads the queue, then takes requests one at a time until it meets an exit.
 */
#include "marlet/catalogue/video/catalogue_loader.h"

#include <algorithm>

#include "common/base/text.h"

namespace ovix::marlet {

// With a reload and search A waiting, posting search B leaves the reload and B: the old search is
// dropped and the new one joins the end.
void ChannelRequestQueue::Post(ChannelRequest request) {
  {
    const std::lock_guard lock(mutex_);
    if (request.code == ChannelRequestCode::kExit) {
      requests_.clear();
    } else if (request.code == ChannelRequestCode::kSearch) {
      std::erase_if(requests_, [](const ChannelRequest& waiting) {
        return waiting.code == ChannelRequestCode::kSearch;
      });
    } else if (std::any_of(requests_.begin(), requests_.end(), [](const ChannelRequest& waiting) {
                 return waiting.code == ChannelRequestCode::kReload;
               })) {
      // One waiting reload reads the newest files as well as two would.
      return;
    }
    requests_.push_back(std::move(request));
  }
  // Notifying after the lock is released spares the woken thread a wait for the mutex.
  ready_.notify_one();
}

ChannelRequest ChannelRequestQueue::Get() {
  std::unique_lock lock(mutex_);
  // The condition covers a request posted before the wait began as well as a wakeup without one.
  ready_.wait(lock, [this] { return !requests_.empty(); });
  ChannelRequest request = std::move(requests_.front());
  requests_.pop_front();
  return request;
}

size_t ChannelRequestQueue::size() const {
  const std::lock_guard lock(mutex_);
  return requests_.size();
}

CatalogueLoader::CatalogueLoader(CVideoChannel& catalogue, CatalogueLoaderCallbacks callbacks)
    : catalogue_(catalogue), callbacks_(std::move(callbacks)) {}

bool CatalogueLoader::Start() {
  // The stop token goes unused because the thread sleeps in Get, which only a posted request
  // wakes.
  return worker_.Start([this](const base::StopToken&) { Run(); });
}

void CatalogueLoader::Reload() {
  queue_.Post({ChannelRequestCode::kReload, {}});
}

void CatalogueLoader::Search(std::wstring keyword, int generation) {
  keyword = std::wstring(base::CutText(keyword, MovieQuery::kMaxKeyword));
  // The generation travels through unread, so the receiver can tell an outdated result from the
  // newest.
  queue_.Post({ChannelRequestCode::kSearch, {std::move(keyword), generation}});
}

void CatalogueLoader::Stop() {
  // Makes a second call harmless, such as the destructor's after an explicit Stop.
  if (!worker_.running()) return;
  // The exit must be posted before the worker is stopped, or a thread waiting in Get would not
  // wake. A request already being worked on is finished first.
  queue_.Post({ChannelRequestCode::kExit, {}});
  worker_.Stop();
}

std::unique_ptr<CatalogueTrees> LoadCatalogueTrees(CVideoChannel& catalogue) {
  auto trees = std::make_unique<CatalogueTrees>();
  trees->loaded = catalogue.Load();
  if (trees->loaded) {
    catalogue.GetChannelList(&trees->channels);
    catalogue.GetMovieTypeInfoList(&trees->types);
  }
  return trees;
}

void CatalogueLoader::Run() {
  if (callbacks_.trees_loaded) callbacks_.trees_loaded(LoadCatalogueTrees(catalogue_), false);
  for (;;) {
    ChannelRequest request = queue_.Get();
    switch (request.code) {
      case ChannelRequestCode::kExit:
        return;
      case ChannelRequestCode::kSearch: {
        std::vector<MovieInfo> movies;
        catalogue_.GetMovieInfoListByMovieName(request.query.keyword, &movies);
        if (callbacks_.movies_found) {
          callbacks_.movies_found(std::move(request.query), std::move(movies));
        }
        break;
      }
      case ChannelRequestCode::kReload: {
        std::unique_ptr<CatalogueTrees> trees = LoadCatalogueTrees(catalogue_);
        if (callbacks_.trees_loaded) callbacks_.trees_loaded(std::move(trees), true);
        break;
      }
    }
  }
}

}  // namespace ovix::marlet
