#include "platform/dunmere/proxy.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "common/base/encoding.h"
#include "common/base/registry.h"
#include "common/base/text.h"

namespace ovix::dunmere {
namespace {

constexpr size_t kTextField = 256;
constexpr size_t kLongestAnswer = 1024;
constexpr wchar_t kInternetSettings[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::string ReadCountedText(const uint8_t* record, size_t offset) {
  uint32_t length = 0;
  std::memcpy(&length, record + offset, 4);
  const auto* text = reinterpret_cast<const char*>(record + offset + 4);
  return std::string(base::FieldText(std::span(text, std::min<size_t>(length, kTextField))));
}

void WriteCountedText(uint8_t* record, size_t offset, std::string_view text) {
  text = base::CutText(text, kTextField - 1);
  const auto length = static_cast<uint32_t>(text.size());
  std::memcpy(record + offset, &length, 4);
  std::memset(record + offset + 4, 0, kTextField);
  std::memcpy(record + offset + 4, text.data(), text.size());
}

// A connected socket whose every wait also ends on the caller's cancel event and at a deadline.
class ProxyConnection {
 public:
  ProxyConnection(HANDLE cancel, std::chrono::steady_clock::time_point deadline)
      : cancel_(cancel), deadline_(deadline), event_(WSACreateEvent()) {}
  ProxyConnection(const ProxyConnection&) = delete;
  ProxyConnection& operator=(const ProxyConnection&) = delete;
  ~ProxyConnection() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    if (event_ != WSA_INVALID_EVENT) WSACloseEvent(event_);
  }

  ProxyVerdict Connect(const std::string& host, uint32_t port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
      return kProxyUnreachable;
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, std::min<size_t>(found->ai_addrlen, sizeof address));
    freeaddrinfo(found);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET || event_ == WSA_INVALID_EVENT) return kProxyUnreachable;
    if (WSAEventSelect(socket_, event_, FD_CONNECT | FD_READ | FD_CLOSE) != 0)
      return kProxyUnreachable;
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
      return kProxyWorks;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return kProxyUnreachable;
    for (;;) {
      if (const auto ended = Wait()) return *ended;
      WSANETWORKEVENTS events{};
      if (WSAEnumNetworkEvents(socket_, event_, &events) != 0) return kProxyUnreachable;
      if (events.lNetworkEvents & FD_CONNECT)
        return events.iErrorCode[FD_CONNECT_BIT] == 0 ? kProxyWorks : kProxyUnreachable;
    }
  }

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const int sent = send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }

  // Appends what arrives to `answer` until `complete` holds for it. The verdict when the check
  // ends otherwise: the proxy closed, the check was cancelled or took too long.
  template <class Complete>
  std::optional<ProxyVerdict> Receive(std::string& answer, Complete complete) {
    char buffer[512];
    while (!complete(answer)) {
      if (answer.size() > kLongestAnswer) return kProxyNotAProxy;
      const int received = recv(socket_, buffer, sizeof buffer, 0);
      if (received > 0) {
        answer.append(buffer, static_cast<size_t>(received));
        continue;
      }
      if (received == 0 || WSAGetLastError() != WSAEWOULDBLOCK) return kProxyNotAProxy;
      if (const auto ended = Wait()) return ended;
      WSANETWORKEVENTS events{};
      WSAEnumNetworkEvents(socket_, event_, &events);
    }
    return std::nullopt;
  }

 private:
  // A verdict when the wait ended by the cancel event or the deadline; nothing when the socket
  // has news.
  std::optional<ProxyVerdict> Wait() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return kProxyUnreachable;
    const HANDLE waited[] = {cancel_, event_};
    const DWORD count = cancel_ ? 2 : 1;
    const DWORD result = WaitForMultipleObjects(count, cancel_ ? waited : waited + 1, FALSE,
                                                static_cast<DWORD>(left.count()));
    if (cancel_ && result == WAIT_OBJECT_0) return kProxyCheckCancelled;
    if (result == WAIT_OBJECT_0 + count - 1) return std::nullopt;
    return kProxyUnreachable;
  }

  HANDLE cancel_;
  std::chrono::steady_clock::time_point deadline_;
  WSAEVENT event_;
  SOCKET socket_ = INVALID_SOCKET;
};

ProxyVerdict GreetHttpProxy(ProxyConnection& connection, const ProxySettings& settings) {
  std::string request =
      "OPTIONS * HTTP/1.1\r\nHost: " + settings.host + ":" + std::to_string(settings.port) + "\r\n";
  if (!settings.user.empty()) {
    request += "Proxy-Authorization: Basic " +
               base::Base64Encode(base::AsBytes(settings.user + ":" + settings.password)) + "\r\n";
  }
  request += "Connection: close\r\n\r\n";
  if (!connection.Send(request)) return kProxyUnreachable;
  std::string answer;
  const auto line_ends = [](const std::string& text) { return text.find("\r\n") != text.npos; };
  if (const auto ended = connection.Receive(answer, line_ends)) return *ended;
  // "HTTP/1.x NNN …"
  if (!answer.starts_with("HTTP/1.") || answer.size() < 12 || answer[8] != ' ')
    return kProxyNotAProxy;
  int status = 0;
  const auto [end, error] = std::from_chars(answer.data() + 9, answer.data() + 12, status);
  if (error != std::errc() || end != answer.data() + 12) return kProxyNotAProxy;
  constexpr int kProxyAuthenticationRequired = 407;
  return status == kProxyAuthenticationRequired ? kProxyRefusedLogin : kProxyWorks;
}

ProxyVerdict GreetSocksProxy(ProxyConnection& connection, const ProxySettings& settings) {
  constexpr char kVersion = 5;
  constexpr char kNoLogin = 0;
  constexpr char kUserLogin = 2;
  constexpr char kNoAcceptableMethod = static_cast<char>(0xFF);
  const bool login = !settings.user.empty();
  std::string greeting = {kVersion, static_cast<char>(login ? 2 : 1), kNoLogin};
  if (login) greeting.push_back(kUserLogin);
  if (!connection.Send(greeting)) return kProxyUnreachable;
  std::string answer;
  const auto has = [](size_t count) {
    return [count](const std::string& text) { return text.size() >= count; };
  };
  if (const auto ended = connection.Receive(answer, has(2))) return *ended;
  if (answer[0] != kVersion) return kProxyNotAProxy;
  if (answer[1] == kNoLogin) return kProxyWorks;
  if (answer[1] == kNoAcceptableMethod) return kProxyRefusedLogin;
  if (answer[1] != kUserLogin || !login) return kProxyNotAProxy;
  // The user's login: version 1, then the name and the password, each with its length.
  const std::string user(base::CutText(settings.user, 255));
  const std::string password(base::CutText(settings.password, 255));
  std::string request = {1, static_cast<char>(user.size())};
  request += user;
  request.push_back(static_cast<char>(password.size()));
  request += password;
  if (!connection.Send(request)) return kProxyUnreachable;
  answer.clear();
  if (const auto ended = connection.Receive(answer, has(2))) return *ended;
  if (answer[0] != 1) return kProxyNotAProxy;
  return answer[1] == 0 ? kProxyWorks : kProxyRefusedLogin;
}

std::optional<ProxySettings> ParseHostPort(std::wstring_view text, ProxyKind kind) {
  const std::string narrow = base::ToNarrow(text);
  const size_t colon = narrow.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  uint32_t port = 0;
  const char* end = narrow.data() + narrow.size();
  const auto [stop, error] = std::from_chars(narrow.data() + colon + 1, end, port);
  if (error != std::errc() || stop != end || port == 0 || port > 65535) return std::nullopt;
  return ProxySettings{.kind = kind, .host = narrow.substr(0, colon), .port = port};
}

}  // namespace

ProxySettings ReadProxyRecord(const uint8_t* record) {
  ProxySettings settings;
  uint32_t kind = 0;
  std::memcpy(&kind, record, 4);
  settings.kind = static_cast<ProxyKind>(kind);
  settings.host = ReadCountedText(record, 4);
  std::memcpy(&settings.port, record + 264, 4);
  settings.user = ReadCountedText(record, 268);
  settings.password = ReadCountedText(record, 528);
  return settings;
}

void WriteProxyRecord(const ProxySettings& settings, uint8_t* record) {
  const auto kind = static_cast<uint32_t>(settings.kind);
  std::memcpy(record, &kind, 4);
  WriteCountedText(record, 4, settings.host);
  std::memcpy(record + 264, &settings.port, 4);
  WriteCountedText(record, 268, settings.user);
  WriteCountedText(record, 528, settings.password);
}

ProxyVerdict VerifyProxy(const ProxySettings& settings, HANDLE cancel,
                         std::chrono::milliseconds timeout) {
  if (settings.kind != ProxyKind::kHttp && settings.kind != ProxyKind::kSocks5)
    return kProxyBadSettings;
  if (settings.host.empty() || settings.port == 0 || settings.port > 65535)
    return kProxyBadSettings;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return kProxyUnreachable;
  ProxyVerdict verdict = kProxyUnreachable;
  {
    ProxyConnection connection(cancel, std::chrono::steady_clock::now() + timeout);
    verdict = connection.Connect(settings.host, settings.port);
    if (verdict == kProxyWorks) {
      verdict = settings.kind == ProxyKind::kHttp ? GreetHttpProxy(connection, settings)
                                                  : GreetSocksProxy(connection, settings);
    }
  }
  WSACleanup();
  return verdict;
}

SystemProxies ParseProxyServer(std::wstring_view text) {
  SystemProxies proxies;
  if (text.find(L'=') == std::wstring_view::npos) {
    if (const auto both = ParseHostPort(text, ProxyKind::kHttp))
      proxies.http = proxies.secure = *both;
    return proxies;
  }
  while (!text.empty()) {
    const size_t end = std::min(text.find(L';'), text.size());
    const std::wstring_view entry = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const size_t equals = entry.find(L'=');
    if (equals == std::wstring_view::npos) continue;
    const std::wstring_view scheme = entry.substr(0, equals);
    const std::wstring_view address = entry.substr(equals + 1);
    if (scheme == L"http") {
      proxies.http = ParseHostPort(address, ProxyKind::kHttp).value_or(ProxySettings{});
    } else if (scheme == L"https") {
      proxies.secure = ParseHostPort(address, ProxyKind::kHttp).value_or(ProxySettings{});
    } else if (scheme == L"socks") {
      proxies.socks = ParseHostPort(address, ProxyKind::kSocks5).value_or(ProxySettings{});
    }
  }
  return proxies;
}

SystemProxies ReadSystemProxies() {
  const auto settings = base::RegistryKey::Open(HKEY_CURRENT_USER, kInternetSettings);
  if (settings.ReadDword(L"ProxyEnable").value_or(0) == 0) return {};
  return ParseProxyServer(settings.ReadString(L"ProxyServer").value_or(L""));
}

}  // namespace ovix::dunmere
