#include <gtest/gtest.h>

#include "plugins/metrel/sampling_rules.h"
#include "tests/support/files.h"
#include "tests/support/statistics_hub.h"

namespace ovix::metrel {
namespace {

TEST(SamplingRulesTest, TheHubsAnswerGivesTheNextRun) {
  struct Case {
    int64_t strategy, unit, time;
    std::optional<uint32_t> interval_ms;
    int64_t limit;
    int64_t delay;
  };
  constexpr int64_t kHuge = int64_t{1} << 62;
  const Case cases[] = {
      {0, 2, 10, 2000, 5, 0},
      {30, 1, 3, 1000, 3, 30},
      // A unit of 0 or less samples every second.
      {0, 0, 4, 1000, 4, 0},
      {0, -5, 4, 1000, 4, 0},
      // A time shorter than the unit reports at the first tick; a negative time counts as 0.
      {0, 5, 3, 5000, 0, 0},
      {0, 1, -7, 1000, 0, 0},
      // Products saturate rather than wrap.
      {0, kHuge, kHuge, 4294967000u, 1, 0},
      {86399, 1, 1, 1000, 1, 86399},
      // Silent for the run: a day or more, or no strategy at all.
      {86400, 1, 1, std::nullopt, 0, 0},
      {-1, 1, 1, std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.strategy << " " << c.unit << " " << c.time);
    const auto schedule = ScheduleFromAnswer(c.strategy, c.unit, c.time);
    ASSERT_EQ(schedule.has_value(), c.interval_ms.has_value());
    if (!schedule) continue;
    EXPECT_EQ(schedule->plan.interval_ms, *c.interval_ms);
    EXPECT_EQ(schedule->plan.limit, c.limit);
    EXPECT_EQ(schedule->delay_seconds, c.delay);
  }
}

TEST(SamplingRulesTest, TheSettingsGiveTheFirstPlanAndCpuTimeKeepsItsDays) {
  EXPECT_EQ(InitialPlan(2, 600).interval_ms, 2000u);
  EXPECT_EQ(InitialPlan(2, 600).limit, 300);
  // A timer of 0 would divide by zero: it counts as one second.
  EXPECT_EQ(InitialPlan(0, 600).interval_ms, 1000u);
  EXPECT_EQ(InitialPlan(-3, 600).limit, 600);
  // Two days and a second of CPU time, in 100-nanosecond units.
  EXPECT_EQ(CpuMilliseconds(uint64_t{172801} * 10'000'000), 172'801'000u);
}

class MetrelRunTest : public testing::Test {
 protected:
  const test::TemporaryFolder data_;
};

TEST_F(MetrelRunTest, TheHubsAnswerStartsASamplingRunWhoseReportListsSamplesAndModules) {
  test::StatisticsHub hub([](const test::HubReport& report, size_t, std::string& result) {
    static int metrel_reports = 0;
    if (report.module_name == "metrel" && metrel_reports++ == 0) {
      // Samples every second for three seconds: two samples, then the report.
      result = "{stat_strategy=#0;stat_unit=#1;stat_time=#3;}";
    }
    return test::HubReply::kAnswer;
  });
  test::WriteEngineSettings(data_.path(), hub.port(),
                            "[env]\r\nproduct_flag=5\r\npartner_id=p7\r\nquillon_version=2.1\r\n"
                            "product_release_id=65538\r\n");
  ASSERT_EQ(test::RunPluginHost(data_.path(), 7000), 2u);

  const auto reports = hub.reports_of("metrel");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].stat_data_name, "metrel_stat");
  EXPECT_EQ(reports[0].stat_data, "metrel_stat{}");
  for (const auto& report : reports) {
    EXPECT_EQ(report.type, 3035);
    EXPECT_EQ(report.compress, 256);
    EXPECT_EQ(report.version, 1u);
    EXPECT_EQ(report.client_version, 65538u);
    EXPECT_EQ(report.product_flag, 5u);
    EXPECT_EQ(report.partner_id, "p7");
    EXPECT_EQ(report.quillon_version, "2.1");
    EXPECT_EQ(report.peer_id.size(), 16u);
    EXPECT_EQ(report.peer_id, reports[0].peer_id);
  }
  const std::string& data = reports[1].stat_data;
  EXPECT_TRUE(data.starts_with("metrel_stat{cpu_list={count=#2;0={cpu_unit_time=#")) << data;
  EXPECT_NE(data.find("1={cpu_unit_time=#"), std::string::npos) << data;
  EXPECT_NE(data.find("memory_size=#"), std::string::npos);
  EXPECT_NE(data.find("download_bytes=#"), std::string::npos);
  EXPECT_NE(data.find("upload_bytes=#"), std::string::npos);
  EXPECT_EQ(data.find("2={"), std::string::npos);
  EXPECT_NE(data.find("dll_list={count=#"), std::string::npos);
  EXPECT_NE(data.find("Tallo.dll\""), std::string::npos);
  EXPECT_NE(data.find("Metrel.dll\""), std::string::npos);
  EXPECT_NE(data.find("io_list=io_stat{read_count=#"), std::string::npos);
}

TEST_F(MetrelRunTest, AHubThatClosesGetsThreeAttemptsAndThenSilence) {
  test::StatisticsHub hub(
      [](const test::HubReport&, size_t, std::string&) { return test::HubReply::kClose; });
  test::WriteEngineSettings(data_.path(), hub.port(),
                            "[properties_stat]\r\nstat_retry_interval=1\r\n");
  ASSERT_EQ(test::RunPluginHost(data_.path(), 6000), 2u);
  EXPECT_EQ(hub.reports_of("metrel").size(), 3u);
  EXPECT_EQ(hub.connections(), 3u);
}

TEST_F(MetrelRunTest, TruncatedAndCorruptAnswersAreRetriedLikeFailures) {
  test::StatisticsHub hub([](const test::HubReport&, size_t index, std::string&) {
    constexpr test::HubReply kReplies[] = {test::HubReply::kTruncate, test::HubReply::kCorrupt};
    // The third answer has no strategy, which ends reporting for the run.
    return index < 2 ? kReplies[index] : test::HubReply::kAnswer;
  });
  test::WriteEngineSettings(data_.path(), hub.port(),
                            "[properties_stat]\r\nstat_retry_interval=1\r\n");
  ASSERT_EQ(test::RunPluginHost(data_.path(), 6000), 2u);
  EXPECT_EQ(hub.reports_of("metrel").size(), 3u);
}

}  // namespace
}  // namespace ovix::metrel
