#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>

#include "callwire/tests/rpc_client.h"
#include "common/base/handle.h"
#include "common/interfaces/verlon.h"
#include "tests/support/files.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace ovix::callwire {
namespace {

using com::Ptr;

// A request of fixed bytes, whose memory the receiver frees.
class FixedRequest : public com::Object<IVrnRPCParamData> {
 public:
  explicit FixedRequest(std::string bytes) : bytes_(std::move(bytes)) {}

  STDMETHODIMP FormatToStream(IStream** stream) override {
    Ptr<IStream> made;
    CreateStreamOnHGlobal(nullptr, FALSE, made.put());
    made->Write(bytes_.data(), static_cast<ULONG>(bytes_.size()), nullptr);
    *stream = made.Detach();
    return S_OK;
  }

 private:
  std::string bytes_;
};

// The bytes that a request makes; their memory is freed as Callwire frees it.
std::string BytesOf(IVrnRPCParamData* request) {
  Ptr<IStream> stream;
  if (FAILED(request->FormatToStream(stream.put()))) return {};
  STATSTG status;
  stream->Stat(&status, STATFLAG_NONAME);
  HGLOBAL memory = nullptr;
  GetHGlobalFromStream(stream.get(), &memory);
  std::string bytes(static_cast<const char*>(GlobalLock(memory)), status.cbSize.LowPart);
  GlobalUnlock(memory);
  stream.reset();
  GlobalFree(memory);
  return bytes;
}

TEST(AsyncRpcTest, IsRegisteredAndAnswersForItsInterfaces) {
  for (const wchar_t* prog_id : {L"Callwire.VrnAsyncRPC", L"Callwire.VrnAsyncRPC.1"}) {
    CLSID found{};
    EXPECT_EQ(CLSIDFromProgID(prog_id, &found), S_OK);
    EXPECT_EQ(found, CLSID_VrnAsyncRPC);
  }
  Ptr<ITypeLib> library;
  EXPECT_EQ(LoadRegTypeLib(LIBID_CallwireLib, 1, 0, 0, library.put()), S_OK);

  const Client client;
  const auto errors = client.rpc.As<ISupportErrorInfo>();
  ASSERT_TRUE(errors && client.rpc.As<IErrorInfo>());
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IVrnAsyncRPC), S_OK);
  EXPECT_EQ(client.rpc.As<IConnectionPointContainer>().As<IUnknown>(), client.rpc.As<IUnknown>());
}

TEST(AsyncRpcTest, VerlonsRequestReachesTheServerWholeAndInOrder) {
  const auto request = com::CreateInstance<IVrnRPCParamData>(CLSID_VrnUpdateProtocol);
  ASSERT_TRUE(request);
  const std::string expected = BytesOf(request.get());
  // Large enough, with a server slow to start reading, that the socket takes it in parts.
  const std::string second = test::RandomBytes(16 << 20);

  std::atomic<bool> closed = false;
  std::string heard;
  std::string trailing;
  test::TcpServer server([&](test::TcpConnection& connection) {
    Sleep(300);
    heard = connection.ReceiveExactly(expected.size() + second.size());
    connection.Send("answer");
    trailing = connection.ReceiveUntilClosed();
    closed = true;
  });

  Client client;
  const ULONG caller = client.cookie(0);
  // Before the address: the bytes wait for the connection.
  ASSERT_EQ(client.rpc->RemoteCall(caller, request.get()), S_OK);
  ASSERT_EQ(client.rpc->RemoteCall(caller, com::Make<FixedRequest>(second).get()), S_OK);
  ASSERT_EQ(Connect(client.rpc.get(), caller, L"127.0.0.1", server.port()), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return client.sink->received(caller) == "answer"; }));
  EXPECT_TRUE(heard == expected + second) << heard.size();

  std::smatch head;
  ASSERT_TRUE(std::regex_search(heard, head, std::regex("<!--\\[(\\d{10})\\]-->\r\n")));
  const std::string body = heard.substr(head.position() + head.length());
  EXPECT_EQ(std::stoul(head[1]), body.size() - second.size());

  client.connections[0].Unadvise();
  client.rpc.reset();
  ASSERT_TRUE(test::WaitUntil([&] { return closed.load(); }));
  EXPECT_EQ(trailing, "");
  EXPECT_TRUE(client.sink->errors().empty());
}

TEST(AsyncRpcTest, ALargeAnswerFollowedAtOnceByACloseArrivesWholeAtEverySink) {
  const std::string answer = test::RandomBytes(100'000);
  base::Event sent;
  test::TcpServer server([&](test::TcpConnection& connection) {
    connection.Send(answer);
    sent.Set();
  });

  Client client;
  // The first chunk is heard only once the rest and the close are waiting together.
  client.sink->OnReceived([&] {
    sent.Wait(std::chrono::seconds(5));
    Sleep(300);
  });
  const auto other = com::Make<Sink>();
  com::Connection other_connection;
  ASSERT_EQ(other_connection.Advise(client.rpc.get(), IID__IVrnAsyncRPCEvents, other.get()), S_OK);
  ASSERT_EQ(Connect(client.rpc.get(), 1, L"127.0.0.1", server.port()), S_OK);
  for (const auto& sink : {client.sink, other}) {
    ASSERT_TRUE(test::WaitUntil([&] { return sink->received(1).size() >= answer.size(); }));
    EXPECT_TRUE(sink->received(1) == answer);
    EXPECT_EQ(sink->received(2), "");
  }
  test::PumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(client.sink->received(1) == answer);
  EXPECT_TRUE(client.sink->errors().empty());
}

TEST(AsyncRpcTest, APeerThatClosesWithoutSendingIsHeardAsOneEmptyStreamAtEverySink) {
  test::TcpServer server([](test::TcpConnection&) {});
  Client client;
  const auto other = com::Make<Sink>();
  com::Connection other_connection;
  ASSERT_EQ(other_connection.Advise(client.rpc.get(), IID__IVrnAsyncRPCEvents, other.get()), S_OK);
  ASSERT_EQ(Connect(client.rpc.get(), 1, L"127.0.0.1", server.port()), S_OK);
  for (const auto& sink : {client.sink, other}) {
    ASSERT_TRUE(test::WaitUntil([&] { return sink->empty_streams(1) > 0; }));
  }
  // The close itself is not heard a second time, and nothing of it is an error.
  test::PumpFor(std::chrono::milliseconds(300));
  for (const auto& sink : {client.sink, other}) {
    EXPECT_EQ(sink->empty_streams(1), 1);
    EXPECT_EQ(sink->received(1), "");
    EXPECT_EQ(sink->empty_streams(2), 0);
    EXPECT_TRUE(sink->errors().empty());
  }
}

TEST(AsyncRpcTest, TwoObjectsResolveHostNamesAtOnce) {
  test::TcpServer server([&](test::TcpConnection& connection) {
    connection.Send("re: " + connection.Receive());
    connection.ReceiveUntilClosed();
  });
  Client first;
  Client second;
  ASSERT_EQ(Connect(first.rpc.get(), 1, L"localhost", server.port()), S_OK);
  ASSERT_EQ(Connect(second.rpc.get(), 1, L"localhost", server.port()), S_OK);
  ASSERT_EQ(first.rpc->RemoteCall(1, com::Make<FixedRequest>("one").get()), S_OK);
  ASSERT_EQ(second.rpc->RemoteCall(1, com::Make<FixedRequest>("two").get()), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] {
    return first.sink->received(1) == "re: one" && second.sink->received(1) == "re: two";
  })) << first.sink->received(1)
      << " " << second.sink->received(1);
  EXPECT_TRUE(first.sink->errors().empty());
  EXPECT_TRUE(second.sink->errors().empty());
}

TEST(AsyncRpcTest, FailuresReachEverySinkAndTheSocketStaysClosed) {
  Client client;
  const auto request = com::Make<FixedRequest>("lost");
  EXPECT_EQ(client.rpc->RemoteCall(9, request.get()), static_cast<HRESULT>(-1));
  EXPECT_EQ(Connect(client.rpc.get(), 9, L"127.0.0.1", 80), static_cast<HRESULT>(-1));
  EXPECT_EQ(client.rpc->RemoteCall(1, nullptr), E_NOINTERFACE);
  EXPECT_EQ(Connect(client.rpc.get(), 1, L"127.0.0.1", 65536), E_INVALIDARG);

  ASSERT_EQ(Connect(client.rpc.get(), 1, L"127.0.0.1", test::ClosedPort()), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return !client.sink->errors().empty(); }));
  EXPECT_EQ(client.sink->errors(), std::vector<int>{WSAECONNREFUSED});
  ASSERT_EQ(client.rpc->RemoteCall(1, request.get()), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return client.sink->errors().size() == 2; }));
  EXPECT_EQ(client.sink->errors()[1], WSAENOTCONN);

  // An empty host name is no look-up of this computer.
  Client unnamed;
  ASSERT_EQ(Connect(unnamed.rpc.get(), 1, L"", 80), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return !unnamed.sink->errors().empty(); }));
  EXPECT_EQ(unnamed.sink->errors(), std::vector<int>{WSAHOST_NOT_FOUND});
}

TEST(AsyncRpcTest, ReleaseInMidCallEndsTheConnection) {
  std::atomic<int> closed = 0;
  test::TcpServer server([&](test::TcpConnection& connection) {
    if (connection.Receive() == "answer me") connection.Send("partial");
    connection.ReceiveUntilClosed();
    ++closed;
  });

  // Released by its owner while the server keeps the call open.
  {
    Client client;
    ASSERT_EQ(Connect(client.rpc.get(), 1, L"127.0.0.1", server.port()), S_OK);
    ASSERT_EQ(client.rpc->RemoteCall(1, com::Make<FixedRequest>("wait").get()), S_OK);
    test::PumpFor(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(test::WaitUntil([&] { return closed == 1; }));

  // Released by its last holder from inside an event, on the worker.
  auto client = std::make_unique<Client>();
  const Ptr<Sink> sink = client->sink;
  std::atomic<bool> released = false;
  auto* const held = client.release();
  sink->OnReceived([&, held] {
    delete held;
    released = true;
  });
  ASSERT_EQ(Connect(held->rpc.get(), 1, L"127.0.0.1", server.port()), S_OK);
  ASSERT_EQ(held->rpc->RemoteCall(1, com::Make<FixedRequest>("answer me").get()), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return released && closed == 2; }));
  EXPECT_EQ(sink->received(1), "partial");
  test::PumpFor(std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace ovix::callwire
