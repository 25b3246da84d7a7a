#include "player/app/command_line.h"

#include <cstdlib>

#include "common/base/format.h"
#include "common/base/registry.h"
#include "common/base/text.h"
#include "player/playback/media_names.h"
#include "player/playback/play_item.h"

namespace ovix::player {
namespace {

constexpr size_t kLongestUrl = 1023;
constexpr size_t kLongestContentId = 63;
constexpr size_t kLongestNumber = 19;
constexpr size_t kLongestDisplayName = 255;

// A field's value in an item's field area, or nothing when it is missing or longer than `limit`.
std::optional<std::string_view> FieldValue(std::string_view area, std::string_view key,
                                           size_t limit) {
  const size_t at = area.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view value = area.substr(at + key.size());
  if (key == "display:" && value.starts_with('{')) {
    const size_t close = value.rfind('}');
    value = close == std::string_view::npos || close == 0 ? value.substr(1)
                                                          : value.substr(1, close - 1);
  } else {
    value = value.substr(0, value.find_first_of(" \t"));
  }
  if (value.size() > limit) return std::nullopt;
  return value;
}

}  // namespace

bool CommandLine::ParseCommandLine(const char* text) {
  if (!text) return false;
  const std::string_view line(text);
  marlet_.Log(base::Format("OVIX: ParseCommandLine = %s", text));
  if (line.find_first_of("\\/") != std::string_view::npos) {
    AddCommandLineItems(line, false, true, false);
    return true;
  }
  if (line.find("registry") != std::string_view::npos) {
    const auto value =
        sources_.registry_command_line ? sources_.registry_command_line() : std::nullopt;
    if (!value) return false;
    AddCommandLineItems(*value, line.find("clear") != std::string_view::npos,
                        line.find("play") != std::string_view::npos,
                        line.find("download") != std::string_view::npos);
    return true;
  }
  if (line.find("restart") != std::string_view::npos) {
    restart_ = true;
    const int row = sources_.saved_play_index ? sources_.saved_play_index() : -1;
    marlet_.Log(base::Format("OVIX: Read PlayItemIndex = %d", row));
    if (row != -1) marlet_.PlayPlaylistItem(row);
  }
  return false;
}

void CommandLine::AddCommandLineItems(std::string_view text, bool clear, bool play, bool download) {
  if (clear) marlet_.ClearPlaylist();
  if (text.find('"') != std::string_view::npos) {
    AddQuotedItems(text, play, download);
    return;
  }
  const int kind = !download && IsStreamUrl(text) ? static_cast<int>(MediaFrom::kStream) : 0;
  const int row = marlet_.AddPlaylistItem(text, base::Format("-0-%d", kind));
  if (play && row != -1 && row != 0) marlet_.PlayPlaylistItem(row);
}

void CommandLine::AddQuotedItems(std::string_view text, bool play, bool download) {
  size_t position = 0;
  for (int index = 0; position < text.size();) {
    const size_t open = text.find('"', position);
    if (open == std::string_view::npos) return;
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return;
    position = close + 1;
    const std::string_view url = text.substr(open + 1, close - open - 1);
    if (url.empty() || url.size() > kLongestUrl) continue;

    const size_t area_end = text.find('"', close + 1);
    const std::string_view area = text.substr(
        close + 1, area_end == std::string_view::npos ? area_end : area_end - close - 1);
    // A value with a '-' would shift the fields of the item string, so it counts as missing.
    auto content_id = FieldValue(area, "cid:", kLongestContentId);
    if (content_id && !FitsPlayItemProp(*content_id)) content_id.reset();
    auto file_size = FieldValue(area, "filesize:", kLongestNumber);
    if (file_size && !FitsPlayItemProp(*file_size)) file_size.reset();
    const auto display = FieldValue(area, "display:", kLongestDisplayName);
    if (const auto open_from = FieldValue(area, "openfrom:", kLongestNumber)) {
      open_from_ = std::atoi(std::string(*open_from).c_str());
    } else if (area.find("openfrom:") != std::string_view::npos) {
      open_from_ = 0;
    }

    const std::string prop = base::Format("%s-%s-%d", std::string(content_id.value_or("")).c_str(),
                                          std::string(file_size.value_or("")).c_str(),
                                          download ? static_cast<int>(MediaFrom::kKiv) : 0);
    const int row = display && !display->empty()
                        ? marlet_.AddPlaylistItemByName(*display, url, prop)
                        : marlet_.AddPlaylistItem(url, prop);
    if (play && index == 0 && row != -1 && marlet_.PlaylistRowCount() > 1)
      marlet_.PlayPlaylistItem(row);
    ++index;
  }
}

std::optional<std::string> ReadRegistryCommandLine() {
  const auto value = base::RegistryKey::Open(HKEY_LOCAL_MACHINE, base::kOvixRegistryKey)
                         .ReadString(L"CommandLine");
  if (!value) return std::nullopt;
  return base::ToNarrow(*value);
}

}  // namespace ovix::player
