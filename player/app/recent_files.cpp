#include "player/app/recent_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/base/format.h"
#include "common/base/text.h"

namespace ovix::player {
namespace {

constexpr std::string_view kSection = "RecentFile";

std::string Key(size_t index, const char* field) {
  return base::Format("File%d%s", static_cast<int>(index), field);
}

}  // namespace

bool RecentFiles::Add(const PlayItem& item) {
  const auto same = std::find_if(items_.begin(), items_.end(), [&](const PlayItem& listed) {
    return std::strcmp(listed.url, item.url) == 0;
  });
  if (same == items_.begin() && same != items_.end()) return false;
  if (same != items_.end()) {
    const PlayItem kept = *same;
    items_.erase(same);
    items_.push_front(kept);
    return true;
  }
  if (items_.size() == kLimit) items_.pop_back();
  items_.push_front(item);
  return true;
}

void RecentFiles::Load(const base::SettingsFile& settings) {
  items_.clear();
  for (size_t index = kLimit; index-- > 0;) {
    const std::string url = settings.GetString(kSection, Key(index, "Url"));
    if (url.empty()) continue;
    PlayItem item;
    if (!base::CopyText(item.url, url)) continue;
    base::CopyText(item.display_name, settings.GetString(kSection, Key(index, "Name")));
    base::CopyText(item.content_id, settings.GetString(kSection, Key(index, "Cid")));
    // Sizes are kept whole; older files hold only the low 32 bits, which read the same.
    item.file_size =
        std::strtoll(settings.GetString(kSection, Key(index, "Size")).c_str(), nullptr, 10);
    item.media_from = static_cast<MediaFrom>(settings.GetInt(kSection, Key(index, "From"), 0));
    Add(item);
  }
}

void RecentFiles::Write(base::SettingsFile& settings) const {
  for (size_t index = 0; index < kLimit; ++index) {
    const PlayItem empty;
    const PlayItem& item = index < items_.size() ? items_[index] : empty;
    settings.SetString(kSection, Key(index, "Url"), item.url);
    settings.SetString(kSection, Key(index, "Name"), item.display_name);
    settings.SetString(kSection, Key(index, "Cid"), item.content_id);
    settings.SetString(kSection, Key(index, "Size"),
                       base::Format("%lld", static_cast<long long>(item.file_size)));
    settings.SetString(kSection, Key(index, "From"),
                       base::Format("%d", static_cast<int>(item.media_from)));
  }
}

}  // namespace ovix::player
