#include "marlet/core/codec.h"

// This build has no download-service client, so no codec can be fetched: every export answers
// its failure value.
namespace ovix::marlet {

namespace {
constexpr int kFailed = -1;
}  // namespace

int CodecGetVersion(const wchar_t*) {
  return kFailed;
}

int CodecCreateTask(const wchar_t*) {
  return 0;
}

int CodecGetProgress(int* progress) {
  if (progress) *progress = kFailed;
  return kFailed;
}

int CodecGetFilename(std::span<wchar_t> buffer) {
  if (!buffer.empty()) buffer[0] = L'\0';
  return 1;
}

int CodecCancelTask() {
  return 0;
}

}  // namespace ovix::marlet
