#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/base/handle.h"

namespace ovix::seekra {

// Seekra's two HTTP requests over the network library Sondrel: a GET into a file and a form POST.
// Each runs on a worker thread, which finds its cancel state by its thread id; the thread that
// started it can cancel it, which also ends a call blocked inside the library.
class QueryTransport {
 public:
  // On the starting thread, before the request goes to its worker.
  void CreateRequestState(DWORD thread_id);
  void CancelRequest(DWORD thread_id);
  void DropRequestState(DWORD thread_id);

  // On the worker. True when the answer was complete; a status other than 200 leaves the file
  // empty and still counts as complete. A gzipped body is inflated in place.
  bool HttpGetToFile(const std::wstring& url, const std::wstring& path);
  // `target` is the host, perhaps with ":port", then the path. True when the body was sent.
  bool HttpPostForm(const std::wstring& target, const std::wstring& body);

  // A new empty file in the temporary folder, or empty.
  static std::wstring MakeTempAnswerPath();

 private:
  struct RequestState {
    base::Event cancel{base::Event::Kind::kManualReset};
    bool cancelled() const { return cancel.IsSet(); }
  };
  std::shared_ptr<RequestState> StateOfThisThread();

  std::mutex mutex_;
  std::map<DWORD, std::shared_ptr<RequestState>> states_;
};

}  // namespace ovix::seekra
