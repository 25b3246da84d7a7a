/*
 * Pairs connections whose requests name each other, then copies bytes between them. Serve runs for
 * both sides at once: the first to come puts its Side in `waiting_` and sleeps, and the second
 * finds it, links the two and wakes it. `lock_` guards that list and the joined count. Each side
 * then forwards what it receives, and neither leaves before both have stopped.
 */
#include "tests/support/relay.h"

#include <algorithm>

namespace ovix::test {
namespace {

// Little-endian; 0 when fewer than four bytes are left, so a short body gives empty fields and not
// a read past its end.
uint32_t U32(std::string_view bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
         uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// A string at `at`: its u32 count and bytes. Moves `at` past it.
std::string Text(std::string_view bytes, size_t& at) {
  const uint32_t count = U32(bytes, at);
  at += 4;
  if (at + count > bytes.size()) return {};
  std::string text(bytes.substr(at, count));
  at += count;
  return text;
}

std::string Answer(uint8_t result) {
  // Magic, header length 10, body length 3, type 51 and the result.
  return std::string("\xC5\x48\xB6\x32\x0A\x00\x03\x00\x00\x00\x33\x00", 12) +
         static_cast<char>(result);
}

}  // namespace

Relay::Relay(std::chrono::milliseconds wait)
    : wait_(wait), server_([this](TcpConnection& connection) { Serve(connection); }) {}

int Relay::joined() const {
  const std::lock_guard hold(lock_);
  return joined_;
}

void Relay::Serve(TcpConnection& connection) {
  const std::string header = connection.ReceiveExactly(10);
  if (header.size() < 10) return;
  // The body's length is the u32 at offset 6, the last four bytes of the header.
  const std::string body = connection.ReceiveExactly(U32(header, 6));
  if (body.size() < 2 || uint8_t(body[0]) != 50 || body[1] != 0) {
    connection.Send(Answer(1));
    return;
  }
  size_t at = 2;
  Side side;
  side.remote_peer = Text(body, at);
  side.remote_key = U32(body, at);
  at += 4;
  side.local_peer = Text(body, at);
  side.local_key = U32(body, at);
  side.connection = &connection;

  {
    std::unique_lock hold(lock_);
    // Both names and both keys must match crosswise: what one side calls local, the other calls
    // remote.
    const auto partner = std::find_if(waiting_.begin(), waiting_.end(), [&](const Side* other) {
      return other->local_peer == side.remote_peer && other->remote_peer == side.local_peer &&
             other->local_key == side.remote_key && other->remote_key == side.local_key;
    });
    if (partner != waiting_.end()) {
      side.partner = (*partner)->connection;
      side.pair = std::make_shared<Pair>();
      (*partner)->partner = &connection;
      (*partner)->pair = side.pair;
      // Taken off the list under the same lock, so a third request cannot join a side that already
      // has a partner.
      waiting_.erase(partner);
      ++joined_;
      paired_.notify_all();
    } else {
      // The list points at this call's own Side, so the entry must be gone before the call
      // returns: the partner removes it on joining, the code below on a timeout.
      waiting_.push_back(&side);
      // The condition is checked again on waking, since notify_all also wakes the sides that wait
      // for others.
      paired_.wait_for(hold, wait_, [&] { return side.partner != nullptr; });
      if (!side.partner) {
        std::erase(waiting_, &side);
        hold.unlock();
        connection.Send(Answer(1));
        return;
      }
    }
  }
  connection.Send(Answer(0));
  // This side's bytes go to the partner until either end closes.
  for (;;) {
    const std::string bytes = connection.Receive();
    if (bytes.empty() || !side.partner->Send(bytes)) break;
  }
  // Ends the partner's blocked Receive, so its loop stops too.
  side.partner->Interrupt();
  std::unique_lock hold(side.pair->lock);
  --side.pair->running;
  side.pair->done.notify_all();
  // The partner may still be sending on this connection, which therefore has to outlive its loop.
  side.pair->done.wait(hold, [&] { return side.pair->running == 0; });
}

}  // namespace ovix::test
