/*
 * Inflates data in pieces of at most 64 KiB and hands them to a callback, which stops the run by
 * returning false. One loop does the work; its callers differ in the headers they accept, in
 * whether joined gzip members are followed and in where the output goes.
 */
#include "common/base/compression.h"

#define ZLIB_CONST
#include <zlib.h>

#include "common/base/unique_resource.h"

namespace ovix::base {
namespace {

// Added to MAX_WBITS, which is 15: 47 makes zlib detect a zlib or gzip header, 31 takes gzip only.
constexpr int kDetectHeader = 32;
constexpr int kGzipOnly = 16;
constexpr uint8_t kGzipMark[] = {0x1F, 0x8B};

bool StartsGzipMember(ByteSpan data) {
  return data.size() >= 2 && data[0] == kGzipMark[0] && data[1] == kGzipMark[1];
}

// Inflates from the start of `compressed`; with `members`, a gzip member that follows the end of
// one is inflated as well.
bool RunInflate(ByteSpan compressed, int window_bits, bool members,
                const std::function<bool(ByteSpan)>& consume) {
  z_stream stream{};
  if (inflateInit2(&stream, window_bits) != Z_OK) return false;
  const ScopeExit end([&] { inflateEnd(&stream); });

  stream.next_in = compressed.data();
  stream.avail_in = static_cast<uInt>(compressed.size());
  Bytes buffer(64 * 1024);
  for (;;) {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    // Input that ends too early fails here as well, since inflate gives Z_BUF_ERROR when it can
    // make no progress.
    if (status != Z_OK && status != Z_STREAM_END) return false;
    if (!consume(ByteSpan(buffer).first(buffer.size() - stream.avail_out))) return false;
    if (status != Z_STREAM_END) continue;
    // Bytes after the end that start no further member are ignored, and the result is still true.
    if (!members || !StartsGzipMember(compressed.last(stream.avail_in))) return true;
    if (inflateReset(&stream) != Z_OK) return false;
  }
}

}  // namespace

bool InflateTo(ByteSpan compressed, const std::function<bool(ByteSpan)>& consume) {
  return RunInflate(compressed, MAX_WBITS + kDetectHeader, false, consume);
}

bool GunzipTo(ByteSpan data, const std::function<bool(ByteSpan)>& consume) {
  if (!StartsGzipMember(data)) return consume(data);
  return RunInflate(data, MAX_WBITS + kGzipOnly, true, consume);
}

std::optional<Bytes> Inflate(ByteSpan compressed, size_t limit) {
  ByteWriter inflated;
  const bool whole = InflateTo(compressed, [&](ByteSpan piece) {
    inflated.WriteBytes(piece);
    // Checked after the append, so exactly `limit` bytes pass and the buffer can exceed it by one
    // piece.
    return inflated.size() <= limit;
  });
  return whole ? std::optional(inflated.Take()) : std::nullopt;
}

}  // namespace ovix::base
