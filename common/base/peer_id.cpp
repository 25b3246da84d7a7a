#include "common/base/peer_id.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "common/base/encoding.h"
#include "common/base/handle.h"
#include "common/base/registry.h"
#include "common/base/text.h"

namespace ovix::base {
namespace {

constexpr wchar_t kPeerKey[] = L"SOFTWARE\\Quillon Network\\Peer";
constexpr wchar_t kPeerValue[] = L"ID";
// Two programs that start together must not each make an id of their own.
constexpr wchar_t kPeerMutex[] = L"Local\\OvixMachinePeerId";

std::optional<std::string> ReadPeerId() {
  const auto stored = RegistryKey::Open(HKEY_LOCAL_MACHINE, kPeerKey).ReadString(kPeerValue);
  if (!stored) return std::nullopt;
  std::string id = ToNarrow(*stored);
  return IsPeerId(id) ? std::optional(std::move(id)) : std::nullopt;
}

}  // namespace

bool IsPeerId(std::string_view text) {
  return text.size() == kPeerIdLength && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
         });
}

std::optional<std::string> MachinePeerId() {
  const UniqueHandle mutex(CreateMutexW(nullptr, FALSE, kPeerMutex));
  if (!mutex || !WaitFor(mutex.get(), std::chrono::seconds(10))) return std::nullopt;
  const ScopeExit release([&] { ReleaseMutex(mutex.get()); });

  if (auto id = ReadPeerId()) return id;
  Bytes random(kPeerIdLength / 2);
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, random.data(), static_cast<ULONG>(random.size()),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return std::nullopt;
  }
  const std::string id = ToHex(random);
  if (!RegistryKey::Create(HKEY_LOCAL_MACHINE, kPeerKey).WriteString(kPeerValue, ToWide(id))) {
    return std::nullopt;
  }
  return id;
}

}  // namespace ovix::base
