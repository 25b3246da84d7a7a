#pragma once

#include <functional>
#include <optional>

#include "common/base/bytes.h"

namespace ovix::base {

// Inflates one gzip or zlib stream piece by piece. False when the stream is damaged or cut short,
// or when `consume` answers false.
bool InflateTo(ByteSpan compressed, const std::function<bool(ByteSpan)>& consume);

// Reads `data` as zlib's gzip file reader reads a file: without the gzip mark at its start the
// bytes pass unchanged; otherwise every gzip member in turn, until the data ends or what follows a
// member does not start another, which is ignored. False when a member is damaged or cut short,
// or when `consume` answers false.
bool GunzipTo(ByteSpan data, const std::function<bool(ByteSpan)>& consume);

// The same into memory; a stream that grows beyond `limit` bytes fails.
std::optional<Bytes> Inflate(ByteSpan compressed, size_t limit);

}  // namespace ovix::base
