#include "common/base/hash.h"

#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>

#include "common/base/file.h"

namespace ovix::base {
namespace {

void Check(NTSTATUS status) {
  if (!BCRYPT_SUCCESS(status)) throw std::runtime_error("the system's hash provider failed");
}

void CloseProvider(BCRYPT_ALG_HANDLE provider) {
  BCryptCloseAlgorithmProvider(provider, 0);
}

struct Provider {
  Provider(const wchar_t* name, size_t size) : digest_size(size) {
    Check(BCryptOpenAlgorithmProvider(handle.put(), name, nullptr, 0));
  }

  size_t digest_size;
  UniqueResource<BCRYPT_ALG_HANDLE, &CloseProvider> handle;
};

// Opening a provider is slow, and one may be shared by any number of threads.
const Provider& ProviderOf(HashAlgorithm algorithm) {
  static const Provider providers[] = {
      {BCRYPT_MD5_ALGORITHM, 16}, {BCRYPT_SHA1_ALGORITHM, 20}, {BCRYPT_SHA256_ALGORITHM, 32}};
  return providers[static_cast<size_t>(algorithm)];
}

}  // namespace

void DestroyHashHandle(void* hash) {
  BCryptDestroyHash(hash);
}

Hasher::Hasher(HashAlgorithm algorithm) : digest_size_(ProviderOf(algorithm).digest_size) {
  Check(
      BCryptCreateHash(ProviderOf(algorithm).handle.get(), hash_.put(), nullptr, 0, nullptr, 0, 0));
}

void Hasher::Update(ByteSpan bytes) {
  if (bytes.empty()) return;
  Check(BCryptHashData(hash_.get(), const_cast<uint8_t*>(bytes.data()),
                       static_cast<ULONG>(bytes.size()), 0));
}

Bytes Hasher::Finish() {
  Bytes digest(digest_size_);
  Check(BCryptFinishHash(hash_.get(), digest.data(), static_cast<ULONG>(digest.size()), 0));
  return digest;
}

Bytes Hash(HashAlgorithm algorithm, ByteSpan bytes) {
  Hasher hasher(algorithm);
  hasher.Update(bytes);
  return hasher.Finish();
}

std::optional<Bytes> HashOpenFile(HashAlgorithm algorithm, File& file) {
  if (!file.Seek(0)) return std::nullopt;
  Hasher hasher(algorithm);
  Bytes buffer(256 * 1024);
  while (const std::optional<size_t> count = file.ReadSome(buffer)) {
    if (*count == 0) return hasher.Finish();
    hasher.Update(ByteSpan(buffer).first(*count));
  }
  return std::nullopt;
}

}  // namespace ovix::base
