#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "common/base/text.h"
#include "common/com/object.h"
#include "common/com_utility/tag_string.h"
#include "platform/plugin_host/asyn_io_frame.h"
#include "platform/plugin_host/frame_thread.h"
#include "platform/plugin_host/transfer_layer.h"
#include "tests/support/files.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace ovix::plugin_host {
namespace {

using namespace std::chrono_literals;

struct Completion {
  ULONG tag;
  ULONG error;
  ULONG bytes;
  std::string data;
  bool on_frame_thread;
};

// Records each completion with the window's bytes as they are then.
class Recorder : public com::Object<IAsynIoOperationEvents> {
 public:
  explicit Recorder(const FrameThread& frame) : frame_(frame) {}

  STDMETHODIMP OnComplete(IAsynIoOperation* operation) override {
    Completion done{};
    operation->GetTag(&done.tag);
    operation->GetResult(&done.error, &done.bytes);
    BYTE* buffer = nullptr;
    ULONG size = 0;
    operation->GetBuffer(&buffer, &size);
    done.data.assign(reinterpret_cast<const char*>(buffer), std::min(size, done.bytes));
    done.on_frame_thread = frame_.IsFrameThread();
    const std::lock_guard hold(lock_);
    completions_.push_back(done);
    return S_OK;
  }

  std::vector<Completion> completions() const {
    const std::lock_guard hold(lock_);
    return completions_;
  }

  // The next completion, within the deadline.
  Completion Next() {
    const size_t seen = taken_;
    EXPECT_TRUE(test::WaitUntil([&] { return completions().size() > seen; }));
    const auto all = completions();
    return all.size() > seen ? all[taken_++] : Completion{};
  }

 private:
  const FrameThread& frame_;
  mutable std::mutex lock_;
  std::vector<Completion> completions_;
  size_t taken_ = 0;
};

class AsyncIoTest : public testing::Test {
 protected:
  // Runs on the frame thread, where the plug-ins call.
  template <class Body>
  void OnFrame(Body body) {
    ASSERT_TRUE(frame_->Run([&] { body(); }));
  }

  com::Ptr<IAsynIoOperation> NewOperation(ULONG tag, ULONG size) {
    com::Ptr<IAsynIoOperation> operation;
    EXPECT_EQ(service_->CreateIoOperation(recorder_.get(), operation.put()), S_OK);
    operation->SetTag(tag);
    operation->SetBufferSize(size);
    return operation;
  }

  // A new connection to a loopback port, connected through `operation` on the frame thread, once
  // the connect has completed without error; none when it did not.
  com::Ptr<IAsynTcpConnection> ConnectedTo(uint16_t port, IAsynIoOperation* operation) {
    com::Ptr<IAsynTcpConnection> connection;
    if (service_->CreateTcpConnection(connection.put()) != S_OK) {
      ADD_FAILURE() << "no connection was made";
      return {};
    }
    HRESULT started = E_FAIL;
    OnFrame([&] {
      started = connection->Connect(operation, com_utility::ToTag("127.0.0.1"), port, 0);
    });
    EXPECT_EQ(started, S_OK);
    const ULONG error = recorder_->Next().error;
    EXPECT_EQ(error, 0u);
    return started == S_OK && error == 0 ? connection : com::Ptr<IAsynTcpConnection>();
  }

  static void Fill(IAsynIoOperation* operation, std::string_view bytes) {
    BYTE* buffer = nullptr;
    ULONG size = 0;
    operation->GetBuffer(&buffer, &size);
    std::copy(bytes.begin(), bytes.end(), buffer);
  }

  const std::shared_ptr<FrameThread> frame_ = std::make_shared<FrameThread>();
  const com::Ptr<AsynIoFrame> service_ = com::Make<AsynIoFrame>(frame_);
  const com::Ptr<Recorder> recorder_ = com::Make<Recorder>(*frame_);
  const test::TemporaryFolder folder_;
};

TEST_F(AsyncIoTest, AFileIsWrittenAndReadAtEachOperationsPositionAndFreedByClose) {
  com::Ptr<IAsynFileDevice> device;
  ASSERT_EQ(service_->CreateFileDevice(device.put()), S_OK);
  const std::string path = base::ToNarrow(folder_ / L"data.bin");
  ASSERT_EQ(device->Open(com_utility::ToTag(path), GENERIC_READ | GENERIC_WRITE, 3, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL),
            S_OK);

  const auto operation = NewOperation(7, 16);
  OnFrame([&] {
    Fill(operation.get(), "..hello");
    operation->SetWindow(2, 5);
    operation->SetPosition(0x10);
    ASSERT_EQ(device->Write(operation.get()), S_OK);
    // Never inside the starting call, and one transfer at a time.
    EXPECT_TRUE(recorder_->completions().empty());
    EXPECT_EQ(device->Write(operation.get()), E_PENDING);
  });
  Completion written = recorder_->Next();
  EXPECT_EQ(written.tag, 7u);
  EXPECT_EQ(written.error, 0u);
  EXPECT_EQ(written.bytes, 5u);
  EXPECT_TRUE(written.on_frame_thread);

  OnFrame([&] {
    operation->SetWindow(0, 16);
    operation->SetPosition(0x12);
    ASSERT_EQ(device->Read(operation.get()), S_OK);
    EXPECT_EQ(recorder_->completions().size(), 1u);
  });
  const Completion read = recorder_->Next();
  EXPECT_EQ(read.error, 0u);
  EXPECT_EQ(read.data, "llo");

  // A read started while a write waits sees what the write wrote.
  const auto later = NewOperation(8, 16);
  OnFrame([&] {
    Fill(operation.get(), "HE");
    operation->SetWindow(0, 2);
    operation->SetPosition(0x10);
    ASSERT_EQ(device->Write(operation.get()), S_OK);
    later->SetWindow(0, 16);
    later->SetPosition(0x10);
    ASSERT_EQ(device->Read(later.get()), S_OK);
  });
  EXPECT_EQ(recorder_->Next().tag, 7u);
  const Completion after_write = recorder_->Next();
  EXPECT_EQ(after_write.tag, 8u);
  EXPECT_EQ(after_write.data, "HEllo");

  // At the end a read moves nothing and succeeds.
  OnFrame([&] {
    operation->SetPosition(0x100);
    ASSERT_EQ(device->Read(operation.get()), S_OK);
  });
  const Completion end = recorder_->Next();
  EXPECT_EQ(end.error, 0u);
  EXPECT_EQ(end.bytes, 0u);

  OnFrame([&] { device->Close(); });
  EXPECT_TRUE(DeleteFileW((folder_ / L"data.bin").c_str())) << GetLastError();
  OnFrame([&] { EXPECT_EQ(device->Read(operation.get()), E_HANDLE); });

  EXPECT_EQ(
      device->Open(com_utility::ToTag(path), GENERIC_READ, 3, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL),
      HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  com::Ptr<IAsynIoOperation> orphan;
  EXPECT_EQ(service_->CreateIoOperation(nullptr, orphan.put()), E_INVALIDARG);
}

TEST_F(AsyncIoTest, ACancelledOperationNeverCompletes) {
  test::WriteWholeFile(folder_ / L"data.bin", "abcdef");
  com::Ptr<IAsynFileDevice> device;
  ASSERT_EQ(service_->CreateFileDevice(device.put()), S_OK);
  ASSERT_EQ(device->Open(com_utility::ToTag(base::ToNarrow(folder_ / L"data.bin")), GENERIC_READ, 3,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL),
            S_OK);
  const auto cancelled = NewOperation(1, 4);
  const auto after = NewOperation(2, 4);
  OnFrame([&] {
    cancelled->SetWindow(0, 4);
    ASSERT_EQ(device->Read(cancelled.get()), S_OK);
    cancelled->Cancel();
    after->SetWindow(0, 4);
    ASSERT_EQ(device->Read(after.get()), S_OK);
  });
  // The device runs its transfers in order, so the later one's completion comes last.
  EXPECT_EQ(recorder_->Next().tag, 2u);
  test::PumpFor(100ms);
  EXPECT_EQ(recorder_->completions().size(), 1u);
}

TEST_F(AsyncIoTest, ATcpConnectionConnectsCarriesBytesAndSeesThePeerClose) {
  test::TcpServer server([](test::TcpConnection& peer) {
    const std::string got = peer.ReceiveExactly(5);
    peer.Send("re:" + got);
  });
  const auto operation = NewOperation(3, 64);
  const auto connection = ConnectedTo(server.port(), operation.get());
  ASSERT_TRUE(connection);

  OnFrame([&] {
    Fill(operation.get(), "hello");
    operation->SetWindow(0, 5);
    ASSERT_EQ(connection->Write(operation.get()), S_OK);
  });
  EXPECT_EQ(recorder_->Next().bytes, 5u);

  std::string received;
  for (;;) {
    OnFrame([&] {
      operation->SetWindow(0, 64);
      ASSERT_EQ(connection->Read(operation.get()), S_OK);
    });
    const Completion read = recorder_->Next();
    ASSERT_EQ(read.error, 0u);
    if (read.bytes == 0) break;  // the server closed
    received += read.data;
  }
  EXPECT_EQ(received, "re:hello");
  OnFrame([&] { connection->Close(); });
}

TEST_F(AsyncIoTest, WritesReachThePeerInTheirOrderAndCompleteAfterTheCall) {
  // The first write is more than the socket takes at once, so the two that follow wait behind it.
  constexpr ULONG kLarge = 8 << 20;
  std::string got;
  std::atomic<bool> served = false;
  test::TcpServer server([&](test::TcpConnection& peer) {
    got = peer.ReceiveExactly(kLarge + 8);
    served = true;
  });
  const auto large = NewOperation(1, kLarge);
  const auto middle = NewOperation(2, 4);
  const auto last = NewOperation(3, 4);
  const auto connection = ConnectedTo(server.port(), large.get());
  ASSERT_TRUE(connection);

  const std::string expected = std::string(kLarge, 'a') + "bcdeFGHI";
  OnFrame([&] {
    Fill(large.get(), std::string(kLarge, 'a'));
    Fill(middle.get(), "bcde");
    Fill(last.get(), "FGHI");
    large->SetWindow(0, kLarge);
    middle->SetWindow(0, 4);
    last->SetWindow(0, 4);
    const size_t seen = recorder_->completions().size();
    ASSERT_EQ(connection->Write(large.get()), S_OK);
    ASSERT_EQ(connection->Write(middle.get()), S_OK);
    ASSERT_EQ(connection->Write(last.get()), S_OK);
    // Not even a write that the socket took whole completes inside the call.
    EXPECT_EQ(recorder_->completions().size(), seen);
  });
  for (const ULONG bytes : {kLarge, 4ul, 4ul}) {
    const Completion write = recorder_->Next();
    EXPECT_EQ(write.error, 0u);
    EXPECT_EQ(write.bytes, bytes);
    EXPECT_TRUE(write.on_frame_thread);
  }
  ASSERT_TRUE(test::WaitUntil([&] { return served.load(); }));
  EXPECT_TRUE(got == expected) << "the peer received " << got.size() << " bytes out of order";
  OnFrame([&] { connection->Close(); });
}

TEST_F(AsyncIoTest, ReadsTakeWhatArrivedInOrderThroughSmallWindowsAndTwoOperations) {
  test::TcpServer server([](test::TcpConnection& peer) { peer.Send("abcdefghijk"); });
  const auto first = NewOperation(1, 4);
  const auto second = NewOperation(2, 4);
  const auto connection = ConnectedTo(server.port(), first.get());
  ASSERT_TRUE(connection);

  std::string received;
  while (received.size() < 11) {
    OnFrame([&] {
      const size_t seen = recorder_->completions().size();
      first->SetWindow(0, 3);
      second->SetWindow(0, 3);
      ASSERT_EQ(connection->Read(first.get()), S_OK);
      ASSERT_EQ(connection->Read(second.get()), S_OK);
      // Not even bytes that are here already complete inside the call.
      EXPECT_EQ(recorder_->completions().size(), seen);
    });
    const Completion one = recorder_->Next();
    const Completion two = recorder_->Next();
    ASSERT_EQ(one.tag, 1u);
    ASSERT_EQ(two.tag, 2u);
    ASSERT_EQ(one.error, 0u);
    ASSERT_EQ(two.error, 0u);
    ASSERT_TRUE(one.bytes || two.bytes) << "closed early after " << received;
    received += one.data + two.data;
  }
  EXPECT_EQ(received, "abcdefghijk");
  OnFrame([&] { connection->Close(); });
}

TEST_F(AsyncIoTest, AFailedConnectAndAClosedReadReportErrors) {
  com::Ptr<IAsynTcpConnection> refused;
  ASSERT_EQ(service_->CreateTcpConnection(refused.put()), S_OK);
  const auto operation = NewOperation(4, 8);
  OnFrame([&] {
    ASSERT_EQ(
        refused->Connect(operation.get(), com_utility::ToTag("127.0.0.1"), test::ClosedPort(), 0),
        S_OK);
  });
  EXPECT_NE(recorder_->Next().error, 0u);

  // A read that waits is ended by Close.
  test::TcpServer server([](test::TcpConnection& peer) { peer.Receive(); });
  const auto waiting = ConnectedTo(server.port(), operation.get());
  ASSERT_TRUE(waiting);
  OnFrame([&] {
    operation->SetWindow(0, 8);
    ASSERT_EQ(waiting->Read(operation.get()), S_OK);
  });
  test::PumpFor(100ms);
  OnFrame([&] { waiting->Close(); });
  const Completion closed = recorder_->Next();
  EXPECT_EQ(closed.bytes, 0u);
  OnFrame([&] { EXPECT_EQ(waiting->Read(operation.get()), E_HANDLE); });
}

TEST_F(AsyncIoTest, AWriteToAPeerThatNeverReadsEndsWhenTheConnectionGoes) {
  test::TcpServer server([](const test::TcpConnection& peer) {
    while (!peer.interrupted()) Sleep(10);
  });
  // Far more than the socket buffers of both ends hold.
  constexpr ULONG kLarge = 32 << 20;
  const auto operation = NewOperation(5, kLarge);
  auto connection = ConnectedTo(server.port(), operation.get());
  ASSERT_TRUE(connection);
  OnFrame([&] {
    operation->SetWindow(0, kLarge);
    ASSERT_EQ(connection->Write(operation.get()), S_OK);
  });
  test::PumpFor(200ms);
  ASSERT_EQ(recorder_->completions().size(), 1u) << "the write did not block";

  // The last reference goes on the frame thread, as when a plug-in is unloaded.
  std::atomic<bool> gone = false;
  frame_->Post([&] {
    connection = nullptr;
    gone = true;
  });
  EXPECT_TRUE(test::WaitUntil([&] { return gone.load(); }));
  const Completion write = recorder_->Next();
  EXPECT_NE(write.error, 0u);
  EXPECT_LT(write.bytes, kLarge);
}

// Claims the streams that begin with the given bytes and keeps them.
class Claimer : public com::Object<IP2pAcceptSink> {
 public:
  explicit Claimer(std::string prefix) : prefix_(std::move(prefix)) {}

  STDMETHODIMP GetPriority(ULONG* priority) override {
    *priority = 40;
    return S_OK;
  }
  STDMETHODIMP Test(const BYTE* first, ULONG length) override {
    shown.emplace_back(reinterpret_cast<const char*>(first), length);
    return std::string_view(shown.back()).starts_with(prefix_) ? S_OK : S_FALSE;
  }
  STDMETHODIMP Accept(IP2pConnection* connection) override {
    accepted.emplace_back(connection);
    return S_OK;
  }

  // Touched on the frame thread.
  std::vector<std::string> shown;
  std::vector<com::Ptr<IP2pConnection>> accepted;

 private:
  std::string prefix_;
};

TEST_F(AsyncIoTest, TheTransferLayerHandsOverClaimedStreamsWithTheirFirstBytesUnread) {
  const auto layer = com::Make<TransferLayer>("PEER", frame_, "127.0.0.1");
  const auto claimer = com::Make<Claimer>("\xC5\x48\xB6\x32");
  USHORT port = 0;
  ASSERT_EQ(layer->GetListenPort(&port), S_OK);
  OnFrame([&] { ASSERT_EQ(layer->RegisterAcceptSink(claimer.get()), S_OK); });

  // The claimed stream dribbles in; the refused one is closed.
  auto claimed = test::TcpConnection::Connect(port);
  ASSERT_TRUE(claimed);
  for (const char byte : std::string("\xC5\x48\xB6\x32rest")) {
    claimed->Send(std::string(1, byte));
    Sleep(2);
  }
  auto refused = test::TcpConnection::Connect(port);
  ASSERT_TRUE(refused);
  refused->Send("\x32\xB6\x48\xC5");
  EXPECT_EQ(refused->Receive(), "");

  size_t accepted = 0;
  ASSERT_TRUE(test::WaitUntil([&] {
    frame_->Run([&] { accepted = claimer->accepted.size(); });
    return accepted == 1;
  }));
  const auto operation = NewOperation(5, 64);
  std::string received;
  while (received.size() < 8) {
    OnFrame([&] {
      operation->SetWindow(0, 64);
      ASSERT_EQ(claimer->accepted.front()->Read(operation.get()), S_OK);
    });
    const Completion read = recorder_->Next();
    ASSERT_EQ(read.error, 0u);
    ASSERT_NE(read.bytes, 0u);
    received += read.data;
  }
  EXPECT_EQ(received, "\xC5\x48\xB6\x32rest");

  // A write far larger than both ends' socket buffers, to a peer that reads no more, waits off the
  // frame thread on an accepted stream too, and the close ends it.
  constexpr ULONG kLarge = 32 << 20;
  const auto large = NewOperation(7, kLarge);
  std::atomic<bool> started = false;
  frame_->Post([&] {
    large->SetWindow(0, kLarge);
    EXPECT_EQ(claimer->accepted.front()->Write(large.get()), S_OK);
    started = true;
  });
  ASSERT_TRUE(test::WaitUntil([&] { return started.load(); })) << "the write held the frame thread";
  OnFrame([&] {
    for (const std::string& shown : claimer->shown) EXPECT_GE(shown.size(), 4u);
    claimer->accepted.front()->Close();
    EXPECT_EQ(layer->UnregisterAcceptSink(claimer.get()), S_OK);
    layer->Stop();
  });
  const Completion write = recorder_->Next();
  EXPECT_EQ(write.tag, 7u);
  EXPECT_NE(write.error, 0u);
  EXPECT_LT(write.bytes, kLarge);
}

TEST_F(AsyncIoTest, TheTransferLayersStreamsConnectStraightToTheAddress) {
  test::TcpServer server([](test::TcpConnection& peer) { peer.Send("hi"); });
  const auto layer = com::Make<TransferLayer>("PEER", frame_, "127.0.0.1");
  com::Ptr<IP2pConnection> stream;
  ASSERT_EQ(layer->CreateConnection({}, 0, {}, 0, {}, 0, 0, stream.put()), S_OK);
  const auto operation = NewOperation(6, 8);
  OnFrame([&] {
    ASSERT_EQ(stream->Connect(operation.get(), com_utility::ToTag("127.0.0.1"), server.port(), 0),
              S_OK);
  });
  ASSERT_EQ(recorder_->Next().error, 0u);
  OnFrame([&] {
    operation->SetWindow(0, 8);
    ASSERT_EQ(stream->Read(operation.get()), S_OK);
  });
  EXPECT_EQ(recorder_->Next().data, "hi");
  OnFrame([&] {
    stream->Close();
    layer->Stop();
  });
}

}  // namespace
}  // namespace ovix::plugin_host
