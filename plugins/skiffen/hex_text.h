#pragma once

#include <cstdint>
#include <span>
#include <string>

// Texts of digests for descriptions and log lines.
namespace ovix::skiffen {

// 40 upper-case hexadecimal digits.
std::string cid_to_hex(std::span<const uint8_t, 20> cid);

}  // namespace ovix::skiffen
