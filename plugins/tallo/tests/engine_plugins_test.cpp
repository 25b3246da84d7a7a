#include <gtest/gtest.h>

#include "common/base/file.h"
#include "tests/support/files.h"
#include "tests/support/statistics_hub.h"

namespace ovix::tallo {
namespace {

class TalloRunTest : public testing::Test {
 protected:
  const test::TemporaryFolder data_;
};

TEST_F(TalloRunTest, ThePassiveReportGoesOncePerPeriodAcrossARestart) {
  test::StatisticsHub hub([](const test::HubReport& report, size_t, std::string& result) {
    if (report.module_name == "tallo") result = "{ok=#1;}";
    return test::HubReply::kAnswer;
  });
  test::WriteEngineSettings(data_.path(), hub.port(), "[tallo]\r\npassive_report_delay=300\r\n");
  ASSERT_EQ(test::RunPluginHost(data_.path(), 2000, true), 2u);
  ASSERT_EQ(hub.reports_of("tallo").size(), 1u);
  const auto report = hub.reports_of("tallo")[0];
  EXPECT_EQ(report.stat_data_name, "tallo");
  EXPECT_EQ(report.stat_data, "tallo{fixture=fixture_data{value=#7;};}");
  EXPECT_EQ(test::ReadWholeFile(data_ / L"answers.txt"), "0 {ok=#1;}\n");

  // Within the period the next run sends none.
  ASSERT_EQ(test::RunPluginHost(data_.path(), 2000, true), 2u);
  EXPECT_EQ(hub.reports_of("tallo").size(), 1u);
  EXPECT_EQ(test::ReadWholeFile(data_ / L"answers.txt"), "0 {ok=#1;}\n");
}

TEST_F(TalloRunTest, ThePluginsUnloadWithAReportInFlight) {
  test::StatisticsHub hub(
      [](const test::HubReport&, size_t, std::string&) { return test::HubReply::kSilent; });
  test::WriteEngineSettings(data_.path(), hub.port());
  ASSERT_EQ(test::RunPluginHost(data_.path(), 1500), 2u);
  EXPECT_EQ(hub.reports_of("metrel").size(), 1u);
}

TEST_F(TalloRunTest, WithoutAHubHostNothingIsSent) {
  test::StatisticsHub hub(
      [](const test::HubReport&, size_t, std::string&) { return test::HubReply::kAnswer; });
  test::WriteEngineSettings(data_.path(), 0, "[tallo]\r\npassive_report_delay=100\r\n");
  ASSERT_EQ(test::RunPluginHost(data_.path(), 1000, true), 2u);
  EXPECT_EQ(hub.connections(), 0u);
  EXPECT_FALSE(base::FileExists(data_ / L"answers.txt"));
}

}  // namespace
}  // namespace ovix::tallo
