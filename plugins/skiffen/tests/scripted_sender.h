#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/base/bytes.h"
#include "common/base/hash.h"
#include "plugins/skiffen/block_size.h"
#include "tests/support/tcp.h"

namespace ovix::skiffen {

// A sender written from the protocol's bytes alone: it shares nothing with Skiffen's codec.
struct ScriptedSender {
  enum class Fault { kNone, kWrongHash, kWrongPosition, kRefusedData, kWrongAnswer, kBadHeader };

  std::string content;
  uint8_t handshake_result = 0;
  Fault fault = Fault::kNone;
  // A pause before each data answer, for a transfer that takes a while.
  DWORD delay_ms = 0;
  // Each answer goes out one byte at a time.
  bool dribble = false;
  // Sees each frame that arrives, whole.
  std::function<void(const std::string&)> on_frame;
  // Asked before each data answer with the count served so far; true resets the connection.
  std::function<bool(int)> reset_before;

  static uint32_t U32(std::string_view bytes, size_t at) {
    return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
           uint32_t(uint8_t(bytes[at + 3])) << 24;
  }
  static uint64_t U64(std::string_view bytes, size_t at) {
    return U32(bytes, at) | uint64_t{U32(bytes, at + 4)} << 32;
  }
  static std::string Le(uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> 8 * i);
    return bytes;
  }
  static std::string Frame(const std::string& body) {
    return Le(0x32B648C5, 4) + Le(10, 2) + Le(body.size(), 4) + body;
  }

  // A handshake of this file as a sender that connects to the receiver.
  static std::string SenderHandshake(const std::string& tcid, uint64_t size) {
    return Frame(Le(100, 2) + Le(1, 1) + Le(20, 4) + tcid + Le(size, 8) + Le(0, 4) + Le(4, 4) +
                 Le(0, 4) + Le(0, 2) + Le(0, 4));
  }

  void Serve(test::TcpConnection& peer) const {
    for (int served = 0;;) {
      const std::string header = peer.ReceiveExactly(10);
      if (header.size() < 10) return;
      const std::string body = peer.ReceiveExactly(U32(header, 6));
      if (on_frame) on_frame(header + body);
      const uint16_t type = static_cast<uint16_t>(uint8_t(body[0]) | uint8_t(body[1]) << 8);
      std::string answer;
      if (type == 100) {
        answer = fault == Fault::kWrongAnswer ? Le(107, 2) + Le(1, 1)
                                              : Le(101, 2) + Le(handshake_result, 1);
      } else if (type == 102) {
        if (fault == Fault::kBadHeader) {
          peer.Send(Le(0x32B648C5, 4) + Le(10, 2) + Le(0, 4));
          return;
        }
        if (delay_ms) Sleep(delay_ms);
        if (reset_before && reset_before(served)) {
          peer.ResetOnClose();
          return;
        }
        ++served;
        const uint64_t position = U64(body, 3);
        const uint32_t length = U32(body, 11);
        answer = Le(103, 2) + Le(fault == Fault::kRefusedData ? 1 : 0, 1) +
                 Le(position + (fault == Fault::kWrongPosition ? 1 : 0), 8) + Le(length, 4) +
                 content.substr(position, length);
      } else if (type == 104) {
        const uint32_t index = U32(body, 2);
        const uint64_t block = calc_block_size(content.size());
        const auto hash =
            base::Hash(base::HashAlgorithm::kSha1,
                       base::AsBytes(std::string_view(content).substr(index * block, block)));
        const std::string sent = fault == Fault::kWrongHash ? std::string(20, '\0')
                                                            : std::string(hash.begin(), hash.end());
        answer = Le(105, 2) + Le(0, 1) + Le(index, 4) + Le(20, 4) + sent + Le(0, 4);
      } else if (type == 106) {
        answer = Le(107, 2) + Le(1, 1);
      } else {
        return;
      }
      const std::string frame = Frame(answer);
      if (!dribble) {
        if (!peer.Send(frame)) return;
        continue;
      }
      for (const char byte : frame)
        if (!peer.Send(std::string(1, byte))) return;
    }
  }
};

}  // namespace ovix::skiffen
