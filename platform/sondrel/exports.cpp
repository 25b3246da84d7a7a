// The library's exports: they check their arguments, find the session and report its answer
// through the thread's last error.

#include <map>

#include "common/base/text.h"
#include "common/interfaces/sondrel.h"
#include "platform/sondrel/gzip_file.h"
#include "platform/sondrel/session.h"

namespace ovix::sondrel {
namespace {

// Handles are numbers that are never reused, so a stale or forged one finds nothing, and a session
// lives on while a call on it is in progress, also when another thread closes it meanwhile.
class SessionTable {
 public:
  VrnHandle Add(std::shared_ptr<Session> session) {
    const std::lock_guard lock(mutex_);
    const VrnHandle handle = next_++;
    sessions_.emplace(handle, std::move(session));
    return handle;
  }

  std::shared_ptr<Session> Find(VrnHandle handle) const {
    const std::lock_guard lock(mutex_);
    const auto found = sessions_.find(handle);
    return found == sessions_.end() ? nullptr : found->second;
  }

  std::shared_ptr<Session> Remove(VrnHandle handle) {
    const std::lock_guard lock(mutex_);
    const auto found = sessions_.find(handle);
    if (found == sessions_.end()) return nullptr;
    std::shared_ptr<Session> session = std::move(found->second);
    sessions_.erase(found);
    return session;
  }

 private:
  mutable std::mutex mutex_;
  VrnHandle next_ = 1;
  std::map<VrnHandle, std::shared_ptr<Session>> sessions_;
};

SessionTable& Sessions() {
  static SessionTable table;
  return table;
}

BOOL Answer(DWORD error) {
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

template <class Call>
BOOL OnSession(VrnHandle handle, Call call) {
  const std::shared_ptr<Session> session = Sessions().Find(handle);
  if (!session) return Answer(ERROR_INVALID_HANDLE);
  try {
    return Answer(call(*session));
  } catch (const std::exception&) {
    return Answer(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL NotImplemented() {
  return Answer(ERROR_CALL_NOT_IMPLEMENTED);
}

std::wstring TextOf(const wchar_t* text) {
  return std::wstring(base::ViewOf(text));
}

}  // namespace
}  // namespace ovix::sondrel

using namespace ovix;
using namespace ovix::sondrel;

extern "C" {

VrnHandle WINAPI VrnNetOpen(HANDLE abort_event, DWORD, DWORD, DWORD, DWORD) {
  HANDLE duplicate = nullptr;
  if (abort_event && !DuplicateHandle(GetCurrentProcess(), abort_event, GetCurrentProcess(),
                                      &duplicate, SYNCHRONIZE, FALSE, 0)) {
    return 0;
  }
  base::UniqueHandle own_event(duplicate);
  try {
    const VrnHandle handle = Sessions().Add(std::make_shared<Session>(std::move(own_event)));
    SetLastError(ERROR_SUCCESS);
    return handle;
  } catch (const std::exception&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

BOOL WINAPI VrnNetCloseHandle(VrnHandle session) {
  const std::shared_ptr<Session> removed = Sessions().Remove(session);
  if (!removed) return Answer(ERROR_INVALID_HANDLE);
  removed->Close();
  return Answer(ERROR_SUCCESS);
}

BOOL WINAPI VrnNetOpenUrl(VrnHandle session, const wchar_t* url, const wchar_t* headers, DWORD,
                          DWORD) {
  if (!url) return Answer(ERROR_INVALID_PARAMETER);
  return OnSession(session, [&](Session& s) { return s.OpenUrl(url, TextOf(headers)); });
}

BOOL WINAPI VrnNetConnect(VrnHandle session, const wchar_t* host, WORD port, const wchar_t*,
                          const wchar_t*, DWORD service, DWORD) {
  if (!host) return Answer(ERROR_INVALID_PARAMETER);
  return OnSession(session, [&](Session& s) { return s.Connect(host, port, service); });
}

BOOL WINAPI VrnHttpOpenRequest(VrnHandle session, const wchar_t* verb, const wchar_t* path,
                               const wchar_t*, const wchar_t*, const wchar_t**, DWORD) {
  return OnSession(session, [&](Session& s) { return s.OpenRequest(TextOf(verb), TextOf(path)); });
}

BOOL WINAPI VrnHttpAddRequestHeaders(VrnHandle session, const wchar_t* headers, DWORD, DWORD) {
  if (!headers) return Answer(ERROR_INVALID_PARAMETER);
  return OnSession(session, [&](Session& s) { return s.AddHeaders(headers); });
}

BOOL WINAPI VrnHttpSendRequest(VrnHandle session, const void* body, DWORD body_length) {
  if (!body && body_length > 0) return Answer(ERROR_INVALID_PARAMETER);
  return OnSession(session, [&](Session& s) {
    return s.SendRequest(std::string(static_cast<const char*>(body), body ? body_length : 0));
  });
}

BOOL WINAPI VrnHttpQueryInfo(VrnHandle session, DWORD query, char* buffer, DWORD* size) {
  if (!size || (!buffer && *size > 0)) return Answer(ERROR_INVALID_PARAMETER);
  return OnSession(session, [&](Session& s) { return s.QueryInfo(query, {buffer, *size}, *size); });
}

BOOL WINAPI VrnNetReadFile(VrnHandle session, void* buffer, DWORD size, DWORD* bytes_read) {
  if (!bytes_read || (!buffer && size > 0)) return Answer(ERROR_INVALID_PARAMETER);
  *bytes_read = 0;
  return OnSession(session, [&](Session& s) {
    return s.Read({static_cast<uint8_t*>(buffer), size}, *bytes_read);
  });
}

BOOL WINAPI VrnUnZip(const wchar_t* source, const wchar_t* target) {
  if (!source || !target) return Answer(ERROR_INVALID_PARAMETER);
  try {
    return Answer(InflateFile(source, target));
  } catch (const std::exception&) {
    return Answer(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL WINAPI VrnHttpEndRequest(VrnHandle) {
  return NotImplemented();
}

BOOL WINAPI VrnNetWriteFile(VrnHandle, const void*, DWORD, DWORD*) {
  return NotImplemented();
}

BOOL WINAPI VrnNetQueryOption(VrnHandle, DWORD, void*, DWORD*) {
  return NotImplemented();
}

BOOL WINAPI VrnNetSetOption(VrnHandle, DWORD, const void*, DWORD) {
  return NotImplemented();
}

BOOL WINAPI VrnZip(const wchar_t*, const wchar_t*) {
  return NotImplemented();
}

VrnSocket WINAPI VrnSktSocket(int, int, int) {
  NotImplemented();
  return kVrnInvalidSocket;
}

VrnSocket WINAPI VrnSktAttach(UINT_PTR) {
  NotImplemented();
  return kVrnInvalidSocket;
}

BOOL WINAPI VrnSktConnect(VrnSocket, const char*, WORD) {
  return NotImplemented();
}

BOOL WINAPI VrnSktConnectEx(VrnSocket, const char*, WORD, DWORD) {
  return NotImplemented();
}

int WINAPI VrnSktSend(VrnSocket, const void*, int) {
  NotImplemented();
  return -1;
}

int WINAPI VrnSktRecv(VrnSocket, void*, int) {
  NotImplemented();
  return -1;
}

BOOL WINAPI VrnSktClose(VrnSocket) {
  return NotImplemented();
}

BOOL WINAPI VrnSktSetProxy(VrnSocket, const char*, WORD) {
  return NotImplemented();
}

BOOL WINAPI VrnSktGetOpt(VrnSocket, int, void*, int*) {
  return NotImplemented();
}

BOOL WINAPI VrnSktSetOpt(VrnSocket, int, const void*, int) {
  return NotImplemented();
}

BOOL WINAPI VrnGetHostByName(const char*, DWORD*) {
  return NotImplemented();
}

BOOL WINAPI VrnGetHostByNameEx(const char*, DWORD*, DWORD*) {
  return NotImplemented();
}

}  // extern "C"
