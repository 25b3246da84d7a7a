#pragma once

// Sondrel.Dll, the network library: sessions that speak HTTP, plus gzip files. Clients load it by
// name and bind the functions below with GetProcAddress; `decltype(&VrnNetOpen)` is the type of a
// bound pointer.
//
// One handle carries a whole request: `VrnNetOpen` makes it, either `VrnNetOpenUrl` (a GET) or
// `VrnNetConnect`, `VrnHttpOpenRequest`, `VrnHttpAddRequestHeaders` and `VrnHttpSendRequest` (any
// verb) send a request on it, and `VrnHttpQueryInfo` and `VrnNetReadFile` read its answer. A handle
// serves one request after another. Redirects are never followed and nothing is cached.
//
// Every function but the socket ones answers FALSE (or 0) on failure and sets the thread's last
// error. A handle may be used by one thread at a time, and closed from any thread: a call in
// progress on it then gives up.

#include <windows.h>

extern "C" {

// A session; 0 is none.
typedef UINT_PTR VrnHandle;
typedef UINT_PTR VrnSocket;

inline constexpr VrnSocket kVrnInvalidSocket = ~VrnSocket{0};

// Query codes of `VrnHttpQueryInfo`.
inline constexpr DWORD kVrnQueryContentLength = 5;
inline constexpr DWORD kVrnQueryStatusCode = 19;
inline constexpr DWORD kVrnQueryContentEncoding = 29;
inline constexpr DWORD kVrnQueryTransferEncoding = 63;

// Flags. The library fetches afresh and follows no redirect whatever a caller passes.
inline constexpr DWORD kVrnOpenUrlFlags = 0x84200100;
inline constexpr DWORD kVrnRequestNoCacheWrite = 0x04000000;
inline constexpr DWORD kVrnAddHeaders = 0x20000000;
inline constexpr DWORD kVrnServiceHttp = 3;

// `abort_event`, a manual-reset event, makes a blocked call on the session give up within 100 ms
// while it is signalled; the library keeps its own reference to it. Null is allowed. The other
// arguments are reserved and must be 0.
VrnHandle WINAPI VrnNetOpen(HANDLE abort_event, DWORD reserved1, DWORD reserved2, DWORD reserved3,
                            DWORD reserved4);
BOOL WINAPI VrnNetCloseHandle(VrnHandle session);

// Sends a GET and waits for the answer's head. `headers` are lines ending in "\r\n", read up to
// their terminator: `headers_length` is not relied on, since callers count it in bytes or in
// characters. An answer of any status is a success.
BOOL WINAPI VrnNetOpenUrl(VrnHandle session, const wchar_t* url, const wchar_t* headers,
                          DWORD headers_length, DWORD flags);

// Names the server of the next `VrnHttpOpenRequest`. `host` may carry its own port ("host:port"),
// which takes the place of `port`. Only `kVrnServiceHttp` is served; the names are ignored.
BOOL WINAPI VrnNetConnect(VrnHandle session, const wchar_t* host, WORD port,
                          const wchar_t* user_name, const wchar_t* password, DWORD service,
                          DWORD flags);
// Prepares a request on the server of `VrnNetConnect`. Null `verb` is "GET"; `path` starts at "/".
BOOL WINAPI VrnHttpOpenRequest(VrnHandle session, const wchar_t* verb, const wchar_t* path,
                               const wchar_t* version, const wchar_t* referrer,
                               const wchar_t** accept_types, DWORD flags);
// Adds header lines to the prepared request, read like those of `VrnNetOpenUrl`.
BOOL WINAPI VrnHttpAddRequestHeaders(VrnHandle session, const wchar_t* headers,
                                     DWORD headers_length, DWORD modifiers);
// Sends the prepared request with its body and waits for the answer's head.
BOOL WINAPI VrnHttpSendRequest(VrnHandle session, const void* body, DWORD body_length);
BOOL WINAPI VrnHttpEndRequest(VrnHandle session);

// A header of the current answer as narrow text with its terminator; `*size` is the buffer's size
// in bytes, and on return the text's length without the terminator, or the size needed when the
// buffer is too small. An absent header fails.
BOOL WINAPI VrnHttpQueryInfo(VrnHandle session, DWORD query, char* buffer, DWORD* size);

// The next bytes of the current answer's body, de-chunked but never inflated. Success with
// `*bytes_read` 0 means the body is complete; a body cut short fails.
BOOL WINAPI VrnNetReadFile(VrnHandle session, void* buffer, DWORD size, DWORD* bytes_read);
BOOL WINAPI VrnNetWriteFile(VrnHandle session, const void* buffer, DWORD size,
                            DWORD* bytes_written);

BOOL WINAPI VrnNetQueryOption(VrnHandle session, DWORD option, void* buffer, DWORD* size);
BOOL WINAPI VrnNetSetOption(VrnHandle session, DWORD option, const void* buffer, DWORD size);

// Gzip files. `VrnUnZip` writes the inflated contents of `source` to `target`, or leaves no target.
BOOL WINAPI VrnZip(const wchar_t* source, const wchar_t* target);
BOOL WINAPI VrnUnZip(const wchar_t* source, const wchar_t* target);

// Plain sockets and name look-ups. This build of the library has none: they all fail with
// ERROR_CALL_NOT_IMPLEMENTED.
VrnSocket WINAPI VrnSktSocket(int family, int type, int protocol);
VrnSocket WINAPI VrnSktAttach(UINT_PTR system_socket);
BOOL WINAPI VrnSktConnect(VrnSocket socket, const char* host, WORD port);
BOOL WINAPI VrnSktConnectEx(VrnSocket socket, const char* host, WORD port, DWORD timeout);
int WINAPI VrnSktSend(VrnSocket socket, const void* buffer, int size);
int WINAPI VrnSktRecv(VrnSocket socket, void* buffer, int size);
BOOL WINAPI VrnSktClose(VrnSocket socket);
BOOL WINAPI VrnSktSetProxy(VrnSocket socket, const char* host, WORD port);
BOOL WINAPI VrnSktGetOpt(VrnSocket socket, int option, void* value, int* size);
BOOL WINAPI VrnSktSetOpt(VrnSocket socket, int option, const void* value, int size);
BOOL WINAPI VrnGetHostByName(const char* name, DWORD* address);
BOOL WINAPI VrnGetHostByNameEx(const char* name, DWORD* addresses, DWORD* count);

}  // extern "C"
