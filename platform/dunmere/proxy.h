#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// Proxies as the engine knows them: the record that the service hands over, the system's settings
// and the check whether a proxy answers.
namespace ovix::dunmere {

enum class ProxyKind : uint32_t { kNone = 0, kHttp = 1, kSocks5 = 2 };

struct ProxySettings {
  ProxyKind kind = ProxyKind::kNone;
  std::string host;
  uint32_t port = 0;
  std::string user;
  std::string password;

  bool operator==(const ProxySettings&) const = default;
};

// The 788-byte record: u32 kind, then the host (u32 byte count and 256 bytes), u32 port, the user
// and the password, each text in the ANSI code page.
ProxySettings ReadProxyRecord(const uint8_t* record);
void WriteProxyRecord(const ProxySettings& settings, uint8_t* record);

// What `verify_proxy` answers. The service hands it to its client unchanged.
enum ProxyVerdict : int32_t {
  kProxyWorks = 0,
  kProxyUnreachable = 1,
  kProxyNotAProxy = 2,
  kProxyRefusedLogin = 3,
  kProxyCheckCancelled = 4,
  kProxyBadSettings = 5,
};

// Connects to the proxy and goes through its greeting: for HTTP a request that any proxy answers
// with a status line (407 means the login was refused), for SOCKS 5 the method choice and the
// user's login. Ends early when `cancel` is signalled; the whole check is bounded by `timeout`.
ProxyVerdict VerifyProxy(const ProxySettings& settings, HANDLE cancel,
                         std::chrono::milliseconds timeout);

// The system's proxies for plain, secure and SOCKS connections, from the user's Internet
// settings: a `ProxyServer` of "host:port" serves the first two; one of "http=…;https=…;socks=…"
// names each. Nothing while `ProxyEnable` is 0.
struct SystemProxies {
  ProxySettings http;
  ProxySettings secure;
  ProxySettings socks;
};
SystemProxies ParseProxyServer(std::wstring_view text);
SystemProxies ReadSystemProxies();

}  // namespace ovix::dunmere
