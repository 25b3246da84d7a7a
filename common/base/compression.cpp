#include "common/base/compression.h"

#define ZLIB_CONST
#include <zlib.h>

#include "common/base/unique_resource.h"

namespace ovix::base {

bool InflateTo(ByteSpan compressed, const std::function<bool(ByteSpan)>& consume) {
  constexpr int kDetectHeader = 32;
  z_stream stream{};
  if (inflateInit2(&stream, MAX_WBITS + kDetectHeader) != Z_OK) return false;
  const ScopeExit end([&] { inflateEnd(&stream); });

  stream.next_in = compressed.data();
  stream.avail_in = static_cast<uInt>(compressed.size());
  Bytes buffer(64 * 1024);
  for (;;) {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return false;
    if (!consume(ByteSpan(buffer).first(buffer.size() - stream.avail_out))) return false;
    if (status == Z_STREAM_END) return true;
  }
}

std::optional<Bytes> Inflate(ByteSpan compressed, size_t limit) {
  ByteWriter inflated;
  const bool whole = InflateTo(compressed, [&](ByteSpan piece) {
    inflated.WriteBytes(piece);
    return inflated.size() <= limit;
  });
  return whole ? std::optional(inflated.Take()) : std::nullopt;
}

}  // namespace ovix::base
