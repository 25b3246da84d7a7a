#pragma once

#include <cstdint>
#include <span>
#include <string>

// Texts of numbers and digests for descriptions and log lines.
namespace ovix::skiffen {

// Two upper-case hexadecimal digits.
std::string byte_to_hex(uint8_t byte);
// 40 upper-case hexadecimal digits.
std::string cid_to_hex(std::span<const uint8_t, 20> cid);
std::string u32_to_decimal(uint32_t value);

}  // namespace ovix::skiffen
