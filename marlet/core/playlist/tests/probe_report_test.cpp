#include "marlet/core/playlist/probe_report.h"

#include <gtest/gtest.h>

namespace ovix::marlet {
namespace {

using namespace std::literals;

TEST(ProbeReportTest, TakesTheGeneralSectionsValues) {
  const struct {
    std::string_view report;
    std::optional<std::string_view> title, performer;
  } cases[] = {
      {"General\r\nFormat: MPEG Audio\r\nTitle: Song\r\nPerformer: Singer\r\n\r\n", "Song"sv,
       "Singer"sv},
      {"General\r\nTrack name: Track\r\n", "Track"sv, std::nullopt},
      {"Audio\r\nTitle: Other\r\n\r\nGeneral\r\nPerformer: Only\r\n", std::nullopt, "Only"sv},
      // The section ends at the empty line.
      {"General\r\nFormat: x\r\n\r\nAudio\r\nTitle: Audio title\r\n", std::nullopt, std::nullopt},
      {"Audio\r\nTitle: No general\r\n", std::nullopt, std::nullopt},
      // A key without ':' on its line, or a line that ends within two characters of it.
      {"General\r\nTitle\r\nPerformer:\r\n", std::nullopt, std::nullopt},
      {"General\r\nTitle:x", std::nullopt, std::nullopt},
      {"General\r\nTitle: \r\nPerformer: x\r\n", std::nullopt, "x"sv},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    const ProbeTags tags = ParseProbeReport(c.report);
    EXPECT_EQ(tags.title, c.title);
    EXPECT_EQ(tags.performer, c.performer);
  }
}

}  // namespace
}  // namespace ovix::marlet
