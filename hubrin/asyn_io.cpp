#include "hubrin/asyn_io.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include "hubrin/data_center_thread.h"
#include "hubrin/io_exception.h"
#include "hubrin/log_wrapper.h"

namespace ovix::hubrin {
namespace {

constexpr ULONG_PTR kSocketCompletionKey = 20071129;

// Runs on the data-center thread inside its alertable wait.
void CALLBACK APCProc(ULONG_PTR parameter) {
  Log(kLogTrace, "APCProc call, lparam: %d", static_cast<int>(parameter));
  auto* operation = reinterpret_cast<CAsynIOOperation*>(parameter);
  DWORD bytes = 0;
  DWORD error = 0;
  ReadResult(operation, bytes, error);
  Log(kLogTrace,
      "CompletionROUTINE call, dwError: %d, cbTransferred: %d, lpOverlapped: %d, dwFlags: %d",
      static_cast<int>(error), static_cast<int>(bytes),
      static_cast<int>(reinterpret_cast<uintptr_t>(&operation->overlapped)), 0);
  CheckPending(operation);
  Log(kLogInfo, "a asyn io op: %x, operate type: %d, handler ptr: %x",
      static_cast<unsigned>(reinterpret_cast<uintptr_t>(operation)), operation->type,
      static_cast<unsigned>(reinterpret_cast<uintptr_t>(operation->handler)));
  DispatchOperation(operation);
}

}  // namespace

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  const size_t scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

CAsynIOHandler::~CAsynIOHandler() {
  const CScopeLock lock(lock_);
  for (std::unique_ptr<CAsynIOOperation>& operation : operations_) {
    if (operation->pending) {
      operation->handler = nullptr;
      [[maybe_unused]] CAsynIOOperation* in_flight = operation.release();
    }
  }
}

CAsynIOOperation* CAsynIOHandler::CreateOperation(size_t buffer_size) {
  auto operation = std::make_unique<CAsynIOOperation>(this, buffer_size);
  const CScopeLock lock(lock_);
  operations_.push_back(std::move(operation));
  return operations_.back().get();
}

void CAsynIOHandler::DeleteOperation(CAsynIOOperation* operation) {
  if (!operation) return;
  std::unique_ptr<CAsynIOOperation> owned;
  {
    const CScopeLock lock(lock_);
    const auto found =
        std::ranges::find_if(operations_, [&](const auto& o) { return o.get() == operation; });
    if (found == operations_.end()) return;
    owned = std::move(*found);
    operations_.erase(found);
  }
  if (owned->pending) {
    // Its completion is still to come and frees it then.
    owned->handler = nullptr;
    [[maybe_unused]] CAsynIOOperation* in_flight = owned.release();
  }
}

HANDLE GetCompPort() {
  CDataCenterThread* thread = CDataCenterThread::Existing();
  if (!thread) throw io_exception("GetCompPort error, the DataCenterThread not start yet!");
  return thread->completion_port();
}

bool PostOperation(CAsynIOOperation* operation) {
  operation->pending = true;
  if (const HANDLE port = GetCompPort()) {
    if (!PostQueuedCompletionStatus(port, 0, 0, &operation->overlapped)) {
      operation->pending = false;
      Log(kLogError, "PostQueuedCompletionStatus call errro, error_code = %d",
          static_cast<int>(GetLastError()));
      return false;
    }
    return true;
  }
  if (!QueueUserAPC(APCProc, CDataCenterThread::Existing()->thread_handle(),
                    reinterpret_cast<ULONG_PTR>(operation))) {
    operation->pending = false;
    Log(kLogError, "QueueUserAPC call error, code: %d", static_cast<int>(GetLastError()));
    return false;
  }
  return true;
}

bool ReadResult(CAsynIOOperation* operation, DWORD& bytes, DWORD& error_code) {
  if (operation->simulated) {
    Log(kLogInfo, "is simulant, error code: %d", static_cast<int>(operation->error_code));
    bytes = operation->bytes;
    error_code = operation->error_code;
    return error_code == 0;
  }
  if (operation->IsSocketOperation()) {
    DWORD flags = 0;
    const auto socket = reinterpret_cast<SOCKET>(operation->handle);
    if (!WSAGetOverlappedResult(socket, reinterpret_cast<WSAOVERLAPPED*>(&operation->overlapped),
                                &bytes, FALSE, &flags)) {
      error_code = WSAGetLastError();
      Log(kLogInfo, "WSAGetOverlappedResult return false, code: %d", static_cast<int>(error_code));
      return false;
    }
    if (bytes == 0 && operation->type == OP_SEND) {
      // A send that moved nothing: something between us and the network swallowed it.
      Log(kLogInfo, "it caused by killersoft. ");
      error_code = static_cast<DWORD>(-1);
      return false;
    }
    Log(kLogInfo, "WSAGetOverlappedResult return true, bytes transfered: %d",
        static_cast<int>(bytes));
    error_code = 0;
    return true;
  }
  if (!GetOverlappedResult(operation->handle, &operation->overlapped, &bytes, FALSE)) {
    error_code = GetLastError();
    Log(kLogInfo, "GetOverlappedResult return false, code: %d", static_cast<int>(error_code));
    return false;
  }
  Log(kLogInfo, "GetOverlappedResult return true, bytes transfered: %d", static_cast<int>(bytes));
  error_code = 0;
  return true;
}

void CheckPending(CAsynIOOperation* operation) {
  if (operation->pending) return;
  const std::string handler_type =
      operation->handler ? ClassNameOf(typeid(*operation->handler)) : "none";
  const std::string text = "operation_ptr->IsPending() == true not ture, op ptr: " +
                           std::to_string(reinterpret_cast<uintptr_t>(operation)) +
                           ", op result: " + std::to_string(operation->error_code) +
                           ", op type: " + ClassNameOf(typeid(*operation)) +
                           ", handler type: " + handler_type;
  Log(kLogError, "%s, handler_ptr = %x, operation_type = %d", text,
      static_cast<unsigned>(reinterpret_cast<uintptr_t>(operation->handler)), operation->type);
  throw std::logic_error(text);
}

void DispatchOperation(CAsynIOOperation* operation) {
  operation->pending = false;
  if (operation->handler) {
    operation->handler->HandleIOComplete(operation);
  } else {
    const std::unique_ptr<CAsynIOOperation> detached(operation);
  }
}

void DiscardOperation(CAsynIOOperation* operation) {
  operation->pending = false;
  if (operation->handler) {
    operation->handler->DeleteOperation(operation);
  } else {
    const std::unique_ptr<CAsynIOOperation> detached(operation);
  }
}

void associate_to_manager(SOCKET socket) {
  const HANDLE port = GetCompPort();
  if (!port) return;
  if (!CreateIoCompletionPort(reinterpret_cast<HANDLE>(socket), port, kSocketCompletionKey, 0) &&
      GetLastError() != ERROR_INVALID_PARAMETER) {
    throw io_exception("associate_to_manager error");
  }
}

}  // namespace ovix::hubrin
