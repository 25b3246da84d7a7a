#pragma once

#include <winsock2.h>

#include <windows.h>

#include <oaidl.h>

#include <memory>
#include <vector>

// The asynchronous I/O frame (`ASYN_FRAME` in the log): operations that carry an OVERLAPPED, the
// handlers that own them and hear of their completions, and the rules for posting, reading and
// dispatching them. Completions are dispatched on the data-center thread only.
namespace ovix::hubrin {

class CScopeMutex {
 public:
  CScopeMutex() { InitializeCriticalSection(&section_); }
  CScopeMutex(const CScopeMutex&) = delete;
  CScopeMutex& operator=(const CScopeMutex&) = delete;
  ~CScopeMutex() { DeleteCriticalSection(&section_); }

  void Enter() { EnterCriticalSection(&section_); }
  void Leave() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

class [[nodiscard]] CScopeLock {
 public:
  explicit CScopeLock(CScopeMutex& mutex) : mutex_(mutex) { mutex_.Enter(); }
  CScopeLock(const CScopeLock&) = delete;
  CScopeLock& operator=(const CScopeLock&) = delete;
  ~CScopeLock() { mutex_.Leave(); }

 private:
  CScopeMutex& mutex_;
};

// Types 1 to 99 are socket operations; any other is read as a file-handle operation. The thread
// switch's hand-offs are type 0 and always simulated.
enum OperationType : int {
  OP_SWITCH = 0,
  OP_CONNECT = 1,
  OP_SEND = 3,
  OP_NOTIFY_EXIT = 6,
};

// The OVERLAPPED comes first, so that a dequeued OVERLAPPED pointer leads back to its operation.
struct overlapped_ex {
  OVERLAPPED overlapped{};
};

class CAsynIOHandler;

class CAsynIOOperation : public overlapped_ex {
 public:
  CAsynIOOperation(CAsynIOHandler* handler, size_t buffer_size)
      : handler(handler), buffer(buffer_size) {}

  static CAsynIOOperation* FromOverlapped(OVERLAPPED* overlapped) {
    return static_cast<CAsynIOOperation*>(reinterpret_cast<overlapped_ex*>(overlapped));
  }

  bool IsSocketOperation() const { return type >= 1 && type <= 99; }

  // Set when the frame posted the completion itself rather than the system.
  bool simulated = false;
  DWORD error_code = 0;
  DWORD bytes = 0;
  // None once detached; a detached operation is freed by its own completion.
  CAsynIOHandler* handler = nullptr;
  HANDLE handle = nullptr;
  // Posted or started, and not yet dispatched.
  bool pending = false;
  int type = OP_SWITCH;
  std::vector<uint8_t> buffer;
};

class CAsynIOHandler {
 public:
  CAsynIOHandler() = default;
  CAsynIOHandler(const CAsynIOHandler&) = delete;
  CAsynIOHandler& operator=(const CAsynIOHandler&) = delete;
  // On the data-center thread: a pending operation is detached, any other freed.
  virtual ~CAsynIOHandler();

  virtual void HandleIOComplete(CAsynIOOperation* operation) = 0;
  virtual void Close() = 0;

  // From any thread. The operation belongs to this handler.
  CAsynIOOperation* CreateOperation(size_t buffer_size);
  // Frees the operation, or detaches it while it is pending.
  void DeleteOperation(CAsynIOOperation* operation);

 private:
  CScopeMutex lock_;
  std::vector<std::unique_ptr<CAsynIOOperation>> operations_;
};

// Makes operations that nobody needs to hear of: the thread's exit notice.
class CNullCompMaker : public CAsynIOHandler {
 public:
  void HandleIOComplete(CAsynIOOperation*) override {}
  void Close() override {}
};

// The data-center thread's port. Throws `io_exception` while there is no data-center thread; null
// when the thread works without one.
HANDLE GetCompPort();

// Sets the operation pending and queues it to the data-center thread, through the port or else as
// an APC. False, and no longer pending, when that fails.
bool PostOperation(CAsynIOOperation* operation);

// True on success; `bytes` and `error_code` tell the outcome either way.
bool ReadResult(CAsynIOOperation* operation, DWORD& bytes, DWORD& error_code);

// Throws `std::logic_error` unless the dequeued operation is pending.
void CheckPending(CAsynIOOperation* operation);

// On the data-center thread: hands a completed operation to its handler, or frees a detached one.
void DispatchOperation(CAsynIOOperation* operation);

// Ties a socket to the port; a socket that is tied already is accepted.
void associate_to_manager(SOCKET socket);

// Gives an operation that the thread dequeues after its loop has ended back to its owner.
void DiscardOperation(CAsynIOOperation* operation);

// A class's name as it reads in a log line, without its namespaces.
std::string ClassNameOf(const std::type_info& type);

}  // namespace ovix::hubrin
