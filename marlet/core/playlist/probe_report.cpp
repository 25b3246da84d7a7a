#include "marlet/core/playlist/probe_report.h"

namespace ovix::marlet {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The value of the first line of `section` that holds `key`: from two characters after the ':'
// that follows the key, to the end of its line.
std::optional<std::string_view> ValueOf(std::string_view section, std::string_view key) {
  const size_t at = section.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view line = section.substr(at + key.size());
  line = line.substr(0, line.find(kLineEnd));
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon + 2 >= line.size()) return std::nullopt;
  return line.substr(colon + 2);
}

}  // namespace

ProbeTags ParseProbeReport(std::string_view report) {
  const size_t start = report.find("General");
  if (start == std::string_view::npos) return {};
  std::string_view section = report.substr(start);
  section = section.substr(0, section.find("\r\n\r\n"));
  ProbeTags tags;
  tags.title = ValueOf(section, "Title");
  if (!tags.title) tags.title = ValueOf(section, "Track name");
  tags.performer = ValueOf(section, "Performer");
  return tags;
}

}  // namespace ovix::marlet
