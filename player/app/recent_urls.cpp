#include "player/app/recent_urls.h"

#include <algorithm>

#include "common/base/format.h"

namespace ovix::player {
namespace {

constexpr std::string_view kSection = "RecentUrl";

std::string Key(size_t index) {
  return base::Format("Url%d", static_cast<int>(index));
}

}  // namespace

bool RecentUrls::AddRecentUrl(std::string_view url) {
  if (url.empty() || url.size() > kEntryLimit) return false;
  const auto same = std::find(urls_.begin(), urls_.end(), url);
  if (same != urls_.end()) urls_.erase(same);
  if (urls_.size() == kLimit) urls_.pop_back();
  urls_.emplace_front(url);
  return true;
}

void RecentUrls::Load(const base::SettingsFile& settings) {
  urls_.clear();
  for (size_t index = kLimit; index-- > 0;) AddRecentUrl(settings.GetString(kSection, Key(index)));
}

void RecentUrls::Write(base::SettingsFile& settings) const {
  for (size_t index = 0; index < kLimit; ++index)
    settings.SetString(kSection, Key(index), index < urls_.size() ? urls_[index] : "");
}

}  // namespace ovix::player
