#include "platform/plugin_host/plugin_host.h"

#include <gtest/gtest.h>

#include <atomic>

#include "common/base/peer_id.h"
#include "common/com/object.h"
#include "common/com_utility/string_setter.h"
#include "platform/plugin_host/asyn_io_frame.h"
#include "platform/plugin_host/command_sender.h"
#include "platform/plugin_host/config_service.h"
#include "platform/plugin_host/data_node_text.h"
#include "platform/plugin_host/frame_thread.h"
#include "platform/plugin_host/stat_store.h"
#include "tests/support/files.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace ovix::plugin_host {
namespace {

using namespace std::chrono_literals;
using com_utility::ToTag;

TEST(DataNodeTextTest, EveryNodeRoundTrips) {
  DataNodeContent root{.name = "a{b}=\"c\";\\"};
  root.Set("n", int64_t{-9223372036854775807 - 1});
  root.Set("big", int64_t{9223372036854775807});
  root.Set("text", std::string("x\"y\\z;{}=#\0\x01\xff", 13));
  root.Set("", std::string());
  auto child = std::make_shared<DataNodeContent>();
  child->name = "child";
  child->Set("0", std::string("C:\\Ovix\\Tallo.dll"));
  auto grandchild = std::make_shared<DataNodeContent>();
  child->Set("deeper", grandchild);
  root.Set("kid", child);
  // Setting a key again keeps its place.
  root.Set("n", int64_t{5});

  const std::string text = SerializeDataNode(root);
  const auto parsed = ParseDataNode(text);
  ASSERT_TRUE(parsed) << text;
  EXPECT_EQ(SerializeDataNode(*parsed), text);
  EXPECT_EQ(parsed->entries.front().key, "n");
  EXPECT_EQ(std::get<int64_t>(*parsed->Find("n")), 5);
  EXPECT_EQ(std::get<std::string>(*parsed->Find("text")),
            std::string("x\"y\\z;{}=#\0\x01\xff", 13));
  EXPECT_EQ(SerializeDataNode(DataNodeContent{}), "{}");
  EXPECT_EQ(SerializeDataNode(*ParseDataNode("a{n=#-1;s=\"x\\\"\";c=b{};}")),
            "a{n=#-1;s=\"x\\\"\";c=b{};}");
}

TEST(DataNodeTextTest, OnlyOneWholeNodeIsRead) {
  const char* broken[] = {"",
                          "a",
                          "a{",
                          "{}{}",
                          "{}x",
                          "{n=#;}",
                          "{n=#1}",
                          "{n=#x;}",
                          "{n=1;}",
                          "{s=\"x;}",
                          "{n=#99999999999999999999;}",
                          "{=}",
                          "{k{}=#1;}",
                          "a\\"};
  for (const char* text : broken) EXPECT_FALSE(ParseDataNode(text)) << text;
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "k={";
  EXPECT_FALSE(ParseDataNode(deep));
}

class FileServicesTest : public testing::Test {
 protected:
  const test::TemporaryFolder folder_;
};

TEST_F(FileServicesTest, AnAbsentOrMalformedSettingFailsSoTheDefaultApplies) {
  test::WriteWholeFile(folder_ / L"Dunmere.ini",
                       "[hub]\r\nhubstat_server=\r\nhubstat_port=8080\r\nbad=12x\r\nyes=1\r\n"
                       "two=2\r\nhex=0x10\r\n");
  const auto config = com::Make<ConfigService>(folder_ / L"Dunmere.ini");
  int value = -1;
  EXPECT_EQ(config->GetInt(ToTag("hub"), ToTag("hubstat_port"), &value), S_OK);
  EXPECT_EQ(value, 8080);
  EXPECT_EQ(config->GetInt(ToTag("hub"), ToTag("hex"), &value), S_OK);
  EXPECT_EQ(value, 16);
  for (const char* key : {"missing", "bad", "hubstat_server"}) {
    EXPECT_TRUE(FAILED(config->GetInt(ToTag("hub"), ToTag(key), &value))) << key;
  }
  EXPECT_EQ(config->GetBool(ToTag("hub"), ToTag("two"), &value), S_OK);
  EXPECT_EQ(value, 2);

  std::string text = "default";
  {
    com_utility::CStringSetter setter(text);
    EXPECT_EQ(config->GetString(ToTag("hub"), ToTag("hubstat_server"), &setter), S_OK);
  }
  EXPECT_EQ(text, "");
  {
    com_utility::CStringSetter setter(text);
    EXPECT_TRUE(FAILED(config->GetString(ToTag("hub"), ToTag("absent"), &setter)));
  }
  EXPECT_EQ(config->SetInt(ToTag("hub"), ToTag("x"), 1), E_NOTIMPL);
}

TEST_F(FileServicesTest, TheStoreSurvivesARestart) {
  const std::wstring path = folder_ / L"DunmereStat.dat";
  {
    const auto store = com::Make<StatStore>(path);
    EXPECT_EQ(store->SetInt64(ToTag("tallo"), ToTag("last"), 4'000'000'000), S_OK);
    EXPECT_EQ(store->SetInt64(ToTag("tallo"), ToTag("small"), -3), S_OK);
  }
  const auto store = com::Make<StatStore>(path);
  int value = 0;
  EXPECT_EQ(store->GetInt(ToTag("tallo"), ToTag("last"), &value), S_OK);
  // The low 32 bits, which a caller reads back unsigned.
  EXPECT_EQ(static_cast<uint32_t>(value), 4'000'000'000u);
  EXPECT_EQ(store->GetInt(ToTag("tallo"), ToTag("small"), &value), S_OK);
  EXPECT_EQ(value, -3);
  EXPECT_EQ(store->GetInt(ToTag("tallo"), ToTag("absent"), &value), E_FAIL);
}

class TimerSink : public com::Object<IAsynTimerEvents> {
 public:
  STDMETHODIMP OnTimer(ULONG id) override {
    fired.push_back(id);
    if (on_timer) on_timer(id);
    return S_OK;
  }
  std::vector<ULONG> fired;
  std::function<void(ULONG)> on_timer;
};

TEST(FrameThreadTest, TimersFireOnceOnTheFrameThreadAndCanBeKilled) {
  FrameThread frame;
  const auto sink = com::Make<TimerSink>();
  std::atomic<int> on_frame = 0;
  sink->on_timer = [&](ULONG id) {
    on_frame += frame.IsFrameThread();
    // A sink may set its timer again from inside the call.
    if (id == 1 && sink->fired.size() == 1) frame.SetTimer(sink.get(), 1, 10ms);
  };
  frame.Run([&] {
    frame.SetTimer(sink.get(), 1, 10ms);
    frame.SetTimer(sink.get(), 2, 30ms);
    frame.SetTimer(sink.get(), 3, 20ms);
    frame.KillTimer(sink.get(), 3);
    frame.SetTimer(sink.get(), 4, 5000ms);
  });
  ASSERT_TRUE(test::WaitUntil([&] {
    size_t count = 0;
    frame.Run([&] { count = sink->fired.size(); });
    return count == 3;
  }));
  frame.Run([&] { frame.KillAllTimers(sink.get()); });
  test::PumpFor(100ms);
  frame.Run([&] { EXPECT_EQ(sink->fired, (std::vector<ULONG>{1, 1, 2})); });
  EXPECT_EQ(on_frame, 3);
  EXPECT_FALSE(frame.IsFrameThread());
}

class MessageSink : public com::Object<IAsynMessageEvents> {
 public:
  explicit MessageSink(FrameThread& frame) : frame_(frame) {}

  STDMETHODIMP OnMessage(ULONG id, ULONG_PTR param1, ULONG_PTR param2) override {
    if (frame_.IsFrameThread()) heard.push_back({id, param1, param2});
    return S_OK;
  }
  STDMETHODIMP OnSecondMessage(ULONG, ULONG_PTR, ULONG_PTR) override { return E_UNEXPECTED; }
  std::vector<std::tuple<ULONG, ULONG_PTR, ULONG_PTR>> heard;

 private:
  FrameThread& frame_;
};

TEST(FrameThreadTest, MessagesReachRegisteredSinksOnTheFrameThread) {
  const auto thread = std::make_shared<FrameThread>();
  const auto frame = com::Make<AsynIoFrame>(thread);
  const auto sink = com::Make<MessageSink>(*thread);
  EXPECT_EQ(frame->RegisterMessageSink(sink.get()), RPC_E_WRONG_THREAD);
  EXPECT_EQ(frame->IsFrameThread(), S_FALSE);
  thread->Run([&] {
    EXPECT_EQ(frame->IsFrameThread(), S_OK);
    EXPECT_EQ(frame->RegisterMessageSink(sink.get()), S_OK);
  });
  const ULONG_PTR pointer = ~ULONG_PTR{0} - 1;
  EXPECT_EQ(frame->PostMessage(sink.get(), 1, pointer, 2), S_OK);
  EXPECT_EQ(frame->SendMessage(sink.get(), 2, 3, 4), S_OK);
  thread->Run([&] {
    EXPECT_EQ(sink->heard.size(), 2u);
    // Posted now, but unregistered before it runs: nobody hears it.
    frame->PostMessage(sink.get(), 3, 0, 0);
    EXPECT_EQ(frame->UnregisterMessageSink(sink.get()), S_OK);
  });
  EXPECT_EQ(frame->SendMessage(sink.get(), 4, 0, 0), E_INVALIDARG);
  thread->Run([&] {
    const std::vector<std::tuple<ULONG, ULONG_PTR, ULONG_PTR>> expected = {{1, pointer, 2},
                                                                           {2, 3, 4}};
    EXPECT_EQ(sink->heard, expected);
  });
}

class Command : public com::Object<ICommand> {
 public:
  explicit Command(std::string bytes) : bytes_(std::move(bytes)) {}

  STDMETHODIMP GetLength(ULONG* length) override {
    *length = static_cast<ULONG>(bytes_.size());
    return S_OK;
  }
  STDMETHODIMP Encode(BYTE* buffer, ULONG* length) override {
    if (*length < bytes_.size()) return E_FAIL;
    std::copy(bytes_.begin(), bytes_.end(), buffer);
    *length = static_cast<ULONG>(bytes_.size());
    return S_OK;
  }
  STDMETHODIMP Decode(const BYTE* buffer, ULONG length) override {
    decoded.assign(reinterpret_cast<const char*>(buffer), length);
    return decoded.find("broken") != std::string::npos ? E_FAIL : S_OK;
  }
  STDMETHODIMP Describe(IStringSetter*) override { return E_NOTIMPL; }
  STDMETHODIMP GetResponse(ICommand** response) override {
    if (!response_) response_ = com::Make<Command>("");
    return response_.CopyTo(response);
  }
  STDMETHODIMP GetEvents(ICommandEvents** events) override { return this->events.CopyTo(events); }

  std::string decoded;
  com::Ptr<ICommandEvents> events;
  com::Ptr<Command> response_;

 private:
  std::string bytes_;
};

class Completions : public com::Object<ICommandEvents> {
 public:
  STDMETHODIMP OnCommandComplete(LONG error, ICommand*, ICommand* response) override {
    errors.push_back(error);
    if (response) {
      com::Ptr<Command> ours(static_cast<Command*>(response));
      answers.push_back(ours->decoded);
    }
    return S_OK;
  }
  std::vector<LONG> errors;
  std::vector<std::string> answers;
};

std::string Packet(std::string_view tail) {
  std::string packet(12, '\0');
  packet[8] = static_cast<char>(tail.size());
  return packet + std::string(tail);
}

class CommandSenderTest : public testing::Test {
 protected:
  com::Ptr<ICommandSender> Sender(uint16_t port, std::string_view host = "127.0.0.1") {
    com::Ptr<ICommandSender> sender;
    frame_->Run([&] {
      EXPECT_EQ(service_->CreateSender(0, ToTag(host), port, sender.put()), S_OK);
      EXPECT_EQ(sender->Start(), S_OK);
    });
    return sender;
  }

  com::Ptr<Command> Send(ICommandSender* sender, std::string_view tail) {
    const auto command = com::Make<Command>(Packet(tail));
    command->events = completions_;
    frame_->Run([&] { EXPECT_EQ(sender->Send(command.get(), FALSE), S_OK); });
    return command;
  }

  size_t CompletionCount() {
    size_t count = 0;
    frame_->Run([&] { count = completions_->errors.size(); });
    return count;
  }

  const std::shared_ptr<FrameThread> frame_ = std::make_shared<FrameThread>();
  const com::Ptr<CommandService> service_ = com::Make<CommandService>(frame_);
  const com::Ptr<Completions> completions_ = com::Make<Completions>();
};

TEST_F(CommandSenderTest, EachCommandCompletesOnceWithItsAnswerWithoutBlockingTheFrame) {
  std::atomic<bool> release = false;
  test::TcpServer echo([&](test::TcpConnection& connection) {
    for (;;) {
      const std::string head = connection.ReceiveExactly(12);
      if (head.size() < 12) return;
      const std::string tail = connection.ReceiveExactly(static_cast<uint8_t>(head[8]));
      while (!release) std::this_thread::sleep_for(10ms);
      connection.Send(Packet("re:" + tail));
    }
  });
  const auto sender = Sender(echo.port());
  const auto first = Send(sender.get(), "one");
  const auto broken = Send(sender.get(), "x-broken");
  const auto third = Send(sender.get(), "three");
  // The hub holds its answers, yet the frame thread runs on.
  test::PumpFor(200ms);
  EXPECT_EQ(CompletionCount(), 0u);
  release = true;
  ASSERT_TRUE(test::WaitUntil([&] { return CompletionCount() == 3; }));
  test::PumpFor(100ms);
  frame_->Run([&] {
    EXPECT_EQ(completions_->errors, (std::vector<LONG>{0, E_FAIL, 0}));
    EXPECT_EQ(completions_->answers[0].substr(12), "re:one");
    EXPECT_EQ(completions_->answers[2].substr(12), "re:three");
    sender->Close();
  });
  EXPECT_EQ(service_->traffic().received.load(), 3 * 12u + 6 + 11 + 8);
}

TEST_F(CommandSenderTest, FailuresCompleteTooAndCancelledCommandsHearNothing) {
  test::TcpServer closing([](test::TcpConnection& connection) { connection.ReceiveExactly(12); });
  const auto sender = Sender(closing.port());
  Send(sender.get(), "a");
  ASSERT_TRUE(test::WaitUntil([&] { return CompletionCount() == 1; }));

  const auto refused = Sender(test::ClosedPort());
  Send(refused.get(), "b");
  ASSERT_TRUE(test::WaitUntil([&] { return CompletionCount() == 2; }));

  test::TcpServer silent([](test::TcpConnection& connection) { connection.ReceiveUntilClosed(); });
  const auto waiting = Sender(silent.port());
  const auto cancelled = Send(waiting.get(), "c");
  const auto closed = Send(waiting.get(), "d");
  frame_->Run([&] {
    EXPECT_EQ(waiting->Cancel(cancelled.get()), S_OK);
    EXPECT_EQ(waiting->Close(), S_OK);
    EXPECT_EQ(waiting->Send(closed.get(), FALSE), E_UNEXPECTED);
  });
  test::PumpFor(200ms);
  frame_->Run([&] {
    ASSERT_EQ(completions_->errors.size(), 2u);
    EXPECT_TRUE(FAILED(completions_->errors[0]));
    EXPECT_TRUE(FAILED(completions_->errors[1]));
  });
  // The sender let go of both.
  EXPECT_EQ(cancelled->AddRef(), 2u);
  cancelled->Release();
  EXPECT_EQ(closed->AddRef(), 2u);
  closed->Release();
}

TEST_F(CommandSenderTest, AnEmptyHostFailsAtOnce) {
  com::Ptr<ICommandSender> sender;
  EXPECT_EQ(service_->CreateSender(0, ToTag(""), 80, sender.put()), E_INVALIDARG);
  EXPECT_EQ(service_->CreateSender(1, ToTag("127.0.0.1"), 80, sender.put()), E_INVALIDARG);
  EXPECT_EQ(service_->CreateSender(0, ToTag("127.0.0.1"), 0, sender.put()), E_INVALIDARG);
  EXPECT_FALSE(sender);
}

TEST(PluginHostTest, TheEngineRunsWithoutPluginsAndUnloadsThoseThatEnd) {
  const test::TemporaryFolder data;
  {
    PluginHost host({.plugins = {{L"Missing.dll", CLSID_DataNode}},
                     .settings_path = data / L"Dunmere.ini",
                     .store_path = data / L"DunmereStat.dat"});
    EXPECT_EQ(host.Load(), 0u);
  }
  PluginHost host(
      {.settings_path = data / L"Dunmere.ini", .store_path = data / L"DunmereStat.dat"});
  ASSERT_EQ(host.Load(), 2u);
  const HMODULE tallo = GetModuleHandleW(L"Tallo.dll");
  ASSERT_TRUE(tallo);
  HRESULT(WINAPI * can_unload_now)() = nullptr;
  ASSERT_TRUE(base::BindExport(tallo, "DllCanUnloadNow", can_unload_now));
  EXPECT_EQ(can_unload_now(), S_FALSE);

  host.frame().Run([&] {
    com::Ptr<IUnknown> statistics;
    EXPECT_EQ(host.host()->QueryService(IID_IVrnStatistics, statistics.put_void()), S_OK);
    com::Ptr<IUnknown> unknown;
    EXPECT_EQ(statistics->QueryInterface(IID_IUnknown, unknown.put_void()), E_NOINTERFACE);
    com::Ptr<IUnknown> metrel;
    EXPECT_EQ(host.host()->QueryService(IID_IMetrel, metrel.put_void()), S_OK);
    // The plug-ins report under the machine's one peer id.
    com::Ptr<IP2pTransferLayer> layer;
    ASSERT_EQ(host.host()->QueryService(IID_IP2pTransferLayer, layer.put_void()), S_OK);
    std::string peer_id;
    {
      com_utility::CStringSetter setter(peer_id);
      EXPECT_EQ(layer->GetLocalPeerId(&setter), S_OK);
    }
    EXPECT_EQ(peer_id, base::MachinePeerId());
  });
  host.Unload();
  EXPECT_FALSE(GetModuleHandleW(L"Tallo.dll"));
  EXPECT_FALSE(GetModuleHandleW(L"Metrel.dll"));
}

}  // namespace
}  // namespace ovix::plugin_host
