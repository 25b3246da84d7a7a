#include <gtest/gtest.h>

#include "hubrin/asyn_io.h"
#include "hubrin/data_center_thread.h"
#include "tests/support/tcp.h"

namespace ovix::hubrin {
namespace {

class Recorder : public CAsynIOHandler {
 public:
  void HandleIOComplete(CAsynIOOperation* operation) override {
    ++completions;
    DeleteOperation(operation);
  }
  void Close() override {}

  int completions = 0;
};

// Plays the data-center thread's loop: the port is the thread object's, which is not started.
class FrameTest : public testing::Test {
 protected:
  FrameTest() { CDataCenterThread::CreateInstance(); }
  ~FrameTest() override { CDataCenterThread::DeleteInstance(); }

  static CAsynIOOperation* Dequeue(DWORD& bytes) {
    ULONG_PTR key = 0;
    OVERLAPPED* overlapped = nullptr;
    GetQueuedCompletionStatus(GetCompPort(), &bytes, &key, &overlapped, 10000);
    return overlapped ? CAsynIOOperation::FromOverlapped(overlapped) : nullptr;
  }
};

TEST_F(FrameTest, AnOperationOutlivesItsHandlerAndIsFreedByItsCompletion) {
  auto handler = std::make_unique<Recorder>();
  CAsynIOOperation* const kept = handler->CreateOperation(16);
  kept->simulated = true;
  ASSERT_TRUE(PostOperation(kept));
  CAsynIOOperation* const dropped = handler->CreateOperation(0);
  dropped->simulated = true;
  ASSERT_TRUE(PostOperation(dropped));

  DWORD bytes = 0;
  CAsynIOOperation* operation = Dequeue(bytes);
  ASSERT_EQ(operation, kept);
  CheckPending(operation);
  DispatchOperation(operation);
  EXPECT_EQ(handler->completions, 1);
  // The handler goes while its second operation is still queued.
  handler.reset();
  operation = Dequeue(bytes);
  ASSERT_EQ(operation, dropped);
  EXPECT_EQ(operation->handler, nullptr);
  DispatchOperation(operation);
}

TEST_F(FrameTest, ACompletionThatIsNotPendingEndsTheLoop) {
  Recorder handler;
  CAsynIOOperation* const operation = handler.CreateOperation(0);
  EXPECT_THROW(CheckPending(operation), std::logic_error);
}

TEST_F(FrameTest, AnEmptySendReadsAsFailureAndASocketMayBeTiedTwice) {
  const test::TcpServer hub(
      [](test::TcpConnection& connection) { connection.ReceiveUntilClosed(); });
  const auto connection = test::TcpConnection::Connect(hub.port());
  ASSERT_TRUE(connection);
  const SOCKET socket = connection->socket();
  associate_to_manager(socket);
  EXPECT_NO_THROW(associate_to_manager(socket));

  Recorder handler;
  CAsynIOOperation* const operation = handler.CreateOperation(0);
  operation->type = OP_SEND;
  operation->handle = reinterpret_cast<HANDLE>(socket);
  operation->pending = true;
  WSABUF nothing = {};
  DWORD sent = 0;
  const int result = WSASend(socket, &nothing, 1, &sent, 0,
                             reinterpret_cast<WSAOVERLAPPED*>(&operation->overlapped), nullptr);
  ASSERT_TRUE(result == 0 || WSAGetLastError() == WSA_IO_PENDING);
  DWORD bytes = 0;
  ASSERT_EQ(Dequeue(bytes), operation);
  DWORD error = 0;
  EXPECT_FALSE(ReadResult(operation, bytes, error));
  EXPECT_EQ(error, static_cast<DWORD>(-1));
  operation->pending = false;
}

}  // namespace
}  // namespace ovix::hubrin
