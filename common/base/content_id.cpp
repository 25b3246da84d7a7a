#include "common/base/content_id.h"

#include <algorithm>

#include "common/base/encoding.h"
#include "common/base/hash.h"

namespace ovix::base {
namespace {

constexpr size_t kSampleSize = 20480;
constexpr size_t kSampledSize = 3 * kSampleSize;

bool ReadSamples(File& file, uint64_t size, std::span<uint8_t> samples) {
  if (size < kSampledSize) return file.ReadAt(0, samples);
  for (const uint64_t offset : {uint64_t{0}, size / 3, size - kSampleSize}) {
    if (!file.ReadAt(offset, samples.first(kSampleSize))) return false;
    samples = samples.subspan(kSampleSize);
  }
  return true;
}

}  // namespace

std::optional<ContentDigest> ComputeContentDigest(File& file, uint64_t size) {
  Bytes samples(static_cast<size_t>(std::min<uint64_t>(size, kSampledSize)));
  if (!ReadSamples(file, size, samples)) return std::nullopt;
  ContentDigest digest;
  std::ranges::copy(Hash(HashAlgorithm::kSha1, samples), digest.begin());
  return digest;
}

std::optional<std::string> ComputeContentId(const std::wstring& path) {
  File file = File::OpenForReading(path);
  const std::optional<uint64_t> size = file.Size();
  if (!size) return std::nullopt;
  const auto digest = ComputeContentDigest(file, static_cast<uint32_t>(*size));
  if (!digest) return std::nullopt;
  return ToHex(*digest);
}

}  // namespace ovix::base
