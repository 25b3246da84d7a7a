#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "common/base/file.h"
#include "common/com/object.h"
#include "common/com_utility/string_setter.h"
#include "platform/plugin_host/data_node.h"
#include "platform/plugin_host/plugin_host.h"
#include "plugins/tallo/plugin.h"
#include "plugins/tallo/report_handler.h"
#include "tests/support/files.h"
#include "tests/support/statistics_hub.h"
#include "tests/support/wait.h"

namespace ovix::tallo {
namespace {

using namespace std::chrono_literals;

const GUID kReport = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

// A reported object whose name and data can fail. Its counters are read from the test's thread.
class Reported : public com::Object<IStatObject> {
 public:
  explicit Reported(std::string name, bool data_fails = false)
      : name_(std::move(name)), data_fails_(data_fails) {}

  STDMETHODIMP GetName(IStringSetter* name) override {
    if (name_ == "!") return E_FAIL;
    return name->SetString(com_utility::ToTag(name_));
  }
  STDMETHODIMP GetData(IUnknown** data) override {
    if (data_fails_) return E_FAIL;
    const auto node = com::Make<plugin_host::DataNode>();
    node->content().name = name_ + "_data";
    *data = static_cast<IDataNode*>(com::Ptr<plugin_host::DataNode>(node).Detach());
    return S_OK;
  }
  STDMETHODIMP OnReportResult(GUID, LONG error, IDataNode*) override {
    last_error = error;
    ++results;
    if (on_result) on_result();
    return S_OK;
  }

  std::atomic<int> results = 0;
  std::atomic<LONG> last_error = -1;
  std::function<void()> on_result;

 private:
  std::string name_;
  bool data_fails_;
};

ULONG CountOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// A sender that keeps what it is given and completes a command when it is cancelled, as a host's
// sender may.
class CompletingSender : public com::Object<ICommandSender> {
 public:
  STDMETHODIMP Start() override { return S_OK; }
  STDMETHODIMP Close() override { return S_OK; }
  STDMETHODIMP Send(ICommand* command, BOOL) override {
    sent.emplace_back(command);
    return S_OK;
  }
  STDMETHODIMP Cancel(ICommand* command) override {
    com::Ptr<ICommandEvents> events;
    if (SUCCEEDED(command->GetEvents(events.put())) && events) {
      events->OnCommandComplete(E_ABORT, command, nullptr);
    }
    return S_OK;
  }

  std::vector<com::Ptr<ICommand>> sent;
};

class CompletingService : public com::Object<ICommandService> {
 public:
  STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP GetProtocolVersion(ULONG* version) override {
    *version = 1;
    return S_OK;
  }
  STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
  STDMETHODIMP CreateSender(LONG, tagSTRING, USHORT, ICommandSender** sender) override {
    return sender_.CopyTo(sender);
  }

  const com::Ptr<CompletingSender> sender_ = com::Make<CompletingSender>();
};

class StatisticServiceTest : public testing::Test {
 protected:
  void Start(std::string_view settings, ICommandService* commands = nullptr) {
    test::WriteEngineSettings(data_.path(), hub_.port(), settings);
    host_.emplace(plugin_host::PluginHostOptions{.folder = data_.path(),
                                                 .plugins = {},
                                                 .settings_path = data_ / L"Dunmere.ini",
                                                 .store_path = data_ / L"DunmereStat.dat"});
    host_->Load();
    Run([&] {
      if (commands) host_->host()->RegisterService(IID_ICommandService, commands);
      plugin_ = com::Ptr<CDownloadLibPlugin>::Adopt(new CDownloadLibPlugin());
      ASSERT_EQ(plugin_->InitPlugin(host_->host()), S_OK);
      ASSERT_EQ(host_->host()->QueryService(IID_IVrnStatistics, statistics_.put_void()), S_OK);
    });
  }

  void TearDown() override {
    if (!host_) return;
    Stop();
    host_.reset();
  }

  void Stop() {
    Run([&] {
      if (plugin_) plugin_->UninitPlugin();
      plugin_.reset();
    });
  }

  void Run(const std::function<void()>& task) { host_->frame().Run(task); }

  size_t Pending() {
    size_t count = 0;
    Run([&] {
      if (auto* channel = report_handler::instance()) count = channel->pending_count();
    });
    return count;
  }

  // The hub answers after a pause, so the test can act while a report is out.
  test::StatisticsHub hub_{[](const test::HubReport& report, size_t, std::string& result) {
    const bool late = report.module_name == "late" || report.module_name == "tallo";
    std::this_thread::sleep_for(late ? 600ms : 0ms);
    result = "{answered=#1;}";
    return report.module_name == "odd" ? test::HubReply::kWrongType : test::HubReply::kAnswer;
  }};
  const test::TemporaryFolder data_;
  std::optional<plugin_host::PluginHost> host_;
  com::Ptr<CDownloadLibPlugin> plugin_;
  com::Ptr<IVrnStatistics> statistics_;
};

TEST_F(StatisticServiceTest, ListsHoldOneReferenceEachAndReportOnlyTheirOwn) {
  Start("");
  const auto object = com::Make<Reported>("metrel");
  const auto provider = com::Make<Reported>("provider");
  Run([&] {
    EXPECT_EQ(statistics_->AddStatObject(object.get()), S_OK);
    EXPECT_EQ(statistics_->AddStatObject(object.get()), E_UNEXPECTED);
    EXPECT_EQ(CountOf(object.get()), 2u);
    EXPECT_EQ(statistics_->AddPassiveProvider(provider.get()), S_OK);
    EXPECT_EQ(statistics_->ReportStatObject(kReport, provider.get()), E_UNEXPECTED);
    EXPECT_EQ(statistics_->RemovePassiveProvider(object.get()), E_UNEXPECTED);
    EXPECT_EQ(statistics_->RemoveStatObject(object.get()), S_OK);
    EXPECT_EQ(CountOf(object.get()), 1u);
    EXPECT_EQ(statistics_->RemoveStatObject(object.get()), E_UNEXPECTED);
  });

  const auto failing = com::Make<Reported>("!");
  Run([&] {
    statistics_->AddStatObject(failing.get());
    EXPECT_EQ(statistics_->ReportStatObject(kReport, failing.get()), E_UNEXPECTED);
  });
}

TEST_F(StatisticServiceTest, AnAnswerReachesItsRequesterOnlyWhileItIsListed) {
  Start("");
  const auto kept = com::Make<Reported>("kept");
  const auto removed = com::Make<Reported>("late");
  Run([&] {
    statistics_->AddStatObject(kept.get());
    statistics_->AddStatObject(removed.get());
    EXPECT_EQ(statistics_->ReportStatObject(kReport, removed.get()), S_OK);
    EXPECT_EQ(statistics_->RemoveStatObject(removed.get()), S_OK);
    EXPECT_EQ(statistics_->ReportStatObject(kReport, kept.get()), S_OK);
  });
  ASSERT_TRUE(test::WaitUntil([&] { return hub_.reports().size() == 2 && Pending() == 0; }));
  EXPECT_EQ(kept->results, 1);
  EXPECT_EQ(kept->last_error, 0);
  EXPECT_EQ(removed->results, 0);
  EXPECT_EQ(hub_.reports()[0].stat_data, "late_data{}");
}

TEST_F(StatisticServiceTest, AnswersOfAnotherTypeAndUnknownCompletionsDeliverNothing) {
  Start("");
  const auto object = com::Make<Reported>("odd");
  Run([&] {
    statistics_->AddStatObject(object.get());
    statistics_->ReportStatObject(kReport, object.get());
  });
  ASSERT_TRUE(test::WaitUntil([&] { return hub_.reports().size() == 1 && Pending() == 0; }));
  test::PumpFor(200ms);
  EXPECT_EQ(object->results, 0);

  Run([&] {
    statistics_->ReportStatObject(kReport, object.get());
    auto* channel = report_handler::instance();
    ASSERT_EQ(channel->pending_count(), 1u);
    const auto stranger = com::Ptr<cmd_report_statistic>::Adopt(new cmd_report_statistic(nullptr));
    EXPECT_EQ(channel->OnCommandComplete(E_FAIL, stranger.get(), nullptr), S_OK);
    EXPECT_EQ(channel->pending_count(), 1u);
  });
  EXPECT_EQ(object->results, 0);
}

TEST_F(StatisticServiceTest, AReceiverMayRemoveItselfWhileItHearsItsAnswer) {
  Start("");
  const auto object = com::Make<Reported>("metrel");
  object->on_result = [&] { statistics_->RemoveStatObject(object.get()); };
  Run([&] {
    statistics_->AddStatObject(object.get());
    statistics_->ReportStatObject(kReport, object.get());
  });
  ASSERT_TRUE(test::WaitUntil([&] { return object->results == 1; }));
  EXPECT_EQ(CountOf(object.get()), 1u);
}

TEST_F(StatisticServiceTest, DataReportsAreSentAndTheirAnswersDropped) {
  Start("");
  Run([&] { EXPECT_EQ(statistics_->ReportData(com_utility::ToTag("skiffen"), nullptr), S_OK); });
  ASSERT_TRUE(test::WaitUntil([&] { return hub_.reports().size() == 1 && Pending() == 0; }));
  EXPECT_EQ(hub_.reports()[0].module_name, "skiffen");
  EXPECT_EQ(hub_.reports()[0].stat_data, "{}");
}

TEST_F(StatisticServiceTest, ThePassiveReportLeavesOutBrokenProvidersAndAnswersAllListed) {
  Start("[tallo]\r\npassive_report_delay=200\r\n");
  const auto good = com::Make<Reported>("late");
  const auto nameless = com::Make<Reported>("");
  const auto failing_name = com::Make<Reported>("!");
  const auto failing_data = com::Make<Reported>("nodata", true);
  const auto added_later = com::Make<Reported>("later");
  Run([&] {
    for (const auto& provider : {good, nameless, failing_name, failing_data}) {
      statistics_->AddPassiveProvider(provider.get());
    }
  });
  ASSERT_TRUE(test::WaitUntil([&] { return hub_.reports().size() == 1; }));
  // The answer is late, so this one is listed by then.
  Run([&] { statistics_->AddPassiveProvider(added_later.get()); });
  ASSERT_TRUE(test::WaitUntil([&] { return added_later->results == 1; }));
  EXPECT_EQ(hub_.reports()[0].module_name, "tallo");
  EXPECT_EQ(hub_.reports()[0].stat_data, "tallo{late=late_data{};}");
  for (const auto& provider : {good, nameless, failing_name, failing_data}) {
    EXPECT_EQ(provider->results, 1);
  }
  EXPECT_NE(test::ReadWholeFile(data_ / L"DunmereStat.dat").find("last_passive_report"),
            std::string::npos);
}

TEST_F(StatisticServiceTest, WithoutProvidersThePassiveTimeSendsNothingAndKeepsTheStamp) {
  Start("[tallo]\r\npassive_report_delay=0\r\n");
  test::PumpFor(500ms);
  EXPECT_TRUE(hub_.reports().empty());
  // Nothing at all was stored.
  EXPECT_FALSE(base::FileExists(data_ / L"DunmereStat.dat"));
}

TEST_F(StatisticServiceTest, AfterUninitPluginRemovalsEditTheListAndReportsGoNowhere) {
  Start("");
  const auto object = com::Make<Reported>("metrel");
  Run([&] { statistics_->AddStatObject(object.get()); });
  Stop();
  Run([&] {
    EXPECT_EQ(statistics_->ReportStatObject(kReport, object.get()), E_UNEXPECTED);
    EXPECT_EQ(statistics_->ReportData(com_utility::ToTag("x"), nullptr), S_OK);
    EXPECT_EQ(statistics_->RemoveStatObject(object.get()), S_OK);
    statistics_.reset();
  });
  test::PumpFor(300ms);
  EXPECT_TRUE(hub_.reports().empty());
  EXPECT_EQ(CountOf(object.get()), 1u);
}

TEST_F(StatisticServiceTest, ACommandCompletedAsItIsCancelledAtTheEndIsReleasedOnce) {
  const auto commands = com::Make<CompletingService>();
  Start("", commands.get());
  const auto object = com::Make<Reported>("metrel");
  Run([&] {
    statistics_->AddStatObject(object.get());
    EXPECT_EQ(statistics_->ReportStatObject(kReport, object.get()), S_OK);
  });
  ASSERT_EQ(commands->sender_->sent.size(), 1u);
  Stop();
  // The report ended without an answer, and only the sender still holds its command.
  EXPECT_EQ(object->results, 0);
  EXPECT_EQ(CountOf(commands->sender_->sent[0].get()), 1u);
}

}  // namespace
}  // namespace ovix::tallo
