#pragma once

#include <optional>
#include <string_view>

namespace ovix::marlet {

// What the playlist takes from the media probe's report: the "General" section's title (or track
// name) and performer, as the report's narrow text.
struct ProbeTags {
  std::optional<std::string_view> title;
  std::optional<std::string_view> performer;
};

ProbeTags ParseProbeReport(std::string_view report);

}  // namespace ovix::marlet
