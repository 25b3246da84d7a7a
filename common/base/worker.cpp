#include "common/base/worker.h"

#include <exception>

#include "common/base/format.h"
#include "common/base/module.h"

namespace ovix::base {
namespace {

struct Launch {
  Worker::Body body;
  StopToken stop;
  UniqueModule module;
};

// Everything the thread owns is gone when this returns, since leaving the thread unwinds nothing.
HMODULE RunBody(void* parameter) {
  const std::unique_ptr<Launch> launch(static_cast<Launch*>(parameter));
  try {
    launch->body(launch->stop);
  } catch (const std::exception& error) {
    OutputDebugStringA(Format("A worker thread ended early: %s\n", error.what()).c_str());
  }
  return launch->module.release();
}

DWORD WINAPI ThreadMain(void* launch) {
  FreeLibraryAndExitThread(RunBody(launch), 0);
}

bool WaitAnsweringSentMessages(HANDLE thread, DWORD timeout) {
  const ULONGLONG start = GetTickCount64();
  for (DWORD left = timeout;;) {
    const DWORD result = MsgWaitForMultipleObjects(1, &thread, FALSE, left, QS_SENDMESSAGE);
    if (result != WAIT_OBJECT_0 + 1) return result == WAIT_OBJECT_0;
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    if (timeout == INFINITE) continue;
    const ULONGLONG elapsed = GetTickCount64() - start;
    if (elapsed >= timeout) return WaitFor(thread, {});
    left = static_cast<DWORD>(timeout - elapsed);
  }
}

}  // namespace

bool DispatchWaitingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

bool StopToken::WaitFor(HANDLE object) const {
  const HANDLE objects[] = {event(), object};
  return WaitForMultipleObjects(2, objects, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

bool Worker::Start(Body body) {
  Stop();
  stop_ = std::make_shared<const StopSignal>();
  auto launch = std::make_unique<Launch>(Launch{std::move(body), StopToken(stop_), {}});
  if (!stop_->event.get() ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<const wchar_t*>(ThisModule()), launch->module.put())) {
    return false;
  }
  // Suspended until this object is complete, since the body may call back into it.
  thread_.reset(CreateThread(nullptr, 0, ThreadMain, launch.get(), CREATE_SUSPENDED, &thread_id_));
  if (!thread_) return false;
  static_cast<void>(launch.release());
  ResumeThread(thread_.get());
  return true;
}

bool Worker::running() const {
  return thread_ && !WaitFor(thread_.get(), {});
}

void Worker::RequestStop() const {
  if (stop_) stop_->Request();
}

void Worker::Stop() {
  StopWithin(std::chrono::milliseconds(INFINITE));
}

bool Worker::StopWithin(std::chrono::milliseconds timeout) {
  RequestStop();
  const bool is_self = thread_id_ == GetCurrentThreadId();
  const bool ended = !running();
  const UniqueHandle thread = std::move(thread_);
  thread_id_ = 0;
  return ended ||
         (!is_self && WaitAnsweringSentMessages(thread.get(), static_cast<DWORD>(timeout.count())));
}

}  // namespace ovix::base
