// What the service does after long quiet spells: keep-alives, silent clients and dead tasks.

#include <gtest/gtest.h>

#include "common/com/apartment.h"
#include "common/com/create.h"
#include "haulder/tests/service_client.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace ovix::haulder::test {
namespace {

class DeadTaskSink : public Sink {
 public:
  STDMETHODIMP DeadTaskNotify(VARIANT ids) override {
    if (const auto bytes = com::BytesOf(ids)) dead_lists.push_back(base::ToBytes(*bytes));
    return S_OK;
  }
  std::vector<base::Bytes> dead_lists;
};

TEST(ServiceTimersTest, KeepsAQuietClientAndDropsOneThatNeverListens) {
  const com::Apartment apartment;
  Client quiet;
  // Connected, but with no sink: nobody can answer for it.
  com::Ptr<IVrnDownloadManager> silent;
  ASSERT_EQ(quiet.service->Connect(2048, MakeVerifyValue().get(), silent.put()), S_OK);
  GUID id{};
  EXPECT_EQ(silent->GetManagerID(&id), S_OK);

  ASSERT_TRUE(ovix::test::WaitUntil([&] { return quiet.sink->keep_alives >= 1; }));
  // Thirty quiet beats without a sink count as a dead client: its managers and its service object
  // go, and the rest of the process stays.
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return FAILED(silent->GetManagerID(&id)); }));
  EXPECT_TRUE(FAILED(quiet.manager->GetManagerID(&id)));
  Client next;
  EXPECT_EQ(next.manager->GetManagerID(&id), S_OK);
}

TEST(ServiceTimersTest, ReportsATaskThatStopsMovingEveryDeadDuration) {
  const com::Apartment apartment;
  ovix::test::HttpServer server;
  ovix::test::TemporaryFolder folder;
  server.Route("/stuck", {.body = ovix::test::RandomBytes(100'000), .stall_after = 1000});
  Client client;
  const auto sink = com::Make<DeadTaskSink>();
  com::Connection connection;
  ASSERT_EQ(connection.Advise(client.manager.get(), IID_IVrnDownloadEvents, sink.get()), S_OK);
  ASSERT_EQ(client.manager->SetTaskDeadDuration(3000), S_OK);
  const auto task = client.CreateTask(server.Url(L"/stuck"), folder.path());
  ASSERT_EQ(task->Start(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return sink->dead_lists.size() >= 2; }));
  com::Variant id;
  ASSERT_EQ(task->GetValue(vrnTaskProp_TaskID, id.put()), S_OK);
  base::ByteReader reader(sink->dead_lists[0]);
  EXPECT_EQ(reader.Read<uint32_t>(), 1u);
  EXPECT_EQ(reader.Read<uint32_t>(), com::IntegerOf(id.get()));
  EXPECT_EQ(task->Stop(), S_OK);
}

}  // namespace
}  // namespace ovix::haulder::test
