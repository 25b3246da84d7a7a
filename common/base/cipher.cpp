/*
 * Runs whole blocks through the system's CNG provider. The provider is opened on first use and
 * kept, while each call makes its own key handle, frees it on return or throw and gives back a new
 * buffer. Provider failures become exceptions.
 */
#include "common/base/cipher.h"

#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>

#include "common/base/unique_resource.h"

namespace ovix::base {
namespace {

constexpr size_t kBlockSize = 16;

void Check(NTSTATUS status) {
  if (!BCRYPT_SUCCESS(status)) throw std::runtime_error("the system's cipher provider failed");
}

void CloseProvider(BCRYPT_ALG_HANDLE provider) {
  BCryptCloseAlgorithmProvider(provider, 0);
}

using UniqueProvider = UniqueResource<BCRYPT_ALG_HANDLE, &CloseProvider>;
using UniqueKey = UniqueResource<BCRYPT_KEY_HANDLE, &BCryptDestroyKey>;

// Opened once; a provider may be shared by any number of threads.
BCRYPT_ALG_HANDLE AesEcbProvider() {
  // If opening throws, the static stays uninitialized and the next call tries again.
  static const UniqueProvider provider = [] {
    UniqueProvider opened;
    Check(BCryptOpenAlgorithmProvider(opened.put(), BCRYPT_AES_ALGORITHM, nullptr, 0));
    const wchar_t mode[] = BCRYPT_CHAIN_MODE_ECB;
    // The mode is set before the provider is shared, and keys generated from it take it over.
    Check(BCryptSetProperty(opened.get(), BCRYPT_CHAINING_MODE,
                            reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(mode)), sizeof mode, 0));
    return opened;
  }();
  return provider.get();
}

}  // namespace

Bytes AesEcb(CipherDirection direction, ByteSpan key, ByteSpan data) {
  if (key.size() != 16 || data.size() % kBlockSize != 0) {
    throw std::runtime_error("AES-128 needs a 16-byte key and whole blocks");
  }
  UniqueKey handle;
  Check(BCryptGenerateSymmetricKey(AesEcbProvider(), handle.put(), nullptr, 0,
                                   const_cast<PUCHAR>(key.data()), static_cast<ULONG>(key.size()),
                                   0));
  Bytes out(data.size());
  // Empty data leaves here, after its key was checked, as there is nothing to pass on.
  if (data.empty()) return out;
  ULONG done = 0;
  const auto input = const_cast<PUCHAR>(data.data());
  const auto size = static_cast<ULONG>(data.size());
  // ECB takes no initialization vector, and without a padding flag 32 bytes in give 32 out.
  Check(direction == CipherDirection::kEncrypt
            ? BCryptEncrypt(handle.get(), input, size, nullptr, nullptr, 0, out.data(), size, &done,
                            0)
            : BCryptDecrypt(handle.get(), input, size, nullptr, nullptr, 0, out.data(), size, &done,
                            0));
  out.resize(done);
  return out;
}

}  // namespace ovix::base
