#pragma once

#include <array>
#include <cstdint>

// The check that a client of the download service passes at `Connect`: four 32-bit words that the
// client makes for that one call. It keeps out callers that don't speak the service's protocol;
// it is no secret.
namespace ovix::haulder {

inline constexpr uint32_t kVerifyMark = 0x5A17C0DE;

inline uint32_t VerifyMix(uint32_t a, uint32_t b) {
  const uint32_t x = a ^ (b * 0x9E3779B1u) ^ kVerifyMark;
  return x << 13 | x >> 19;
}

// `nonce` and `tick` differ from call to call.
inline std::array<uint32_t, 4> MakeVerifyWords(uint32_t nonce, uint32_t tick) {
  const uint32_t third = VerifyMix(nonce, tick);
  return {nonce, tick, third, VerifyMix(third, nonce ^ tick)};
}

inline bool CheckVerifyWords(const std::array<uint32_t, 4>& words) {
  return words == MakeVerifyWords(words[0], words[1]);
}

}  // namespace ovix::haulder
