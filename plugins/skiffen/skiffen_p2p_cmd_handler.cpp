/*
 * Sends and receives commands over one connection with a single operation, whose buffer serves
 * reading and writing in turn. state_ tells which step is under way, and operation_complete uses
 * it to resume a partial transfer, to go from a frame's header to its body, or to report to the
 * controller. A connection comes from attach, connect_p2p or connect_tcp. After that each read or
 * write must end before the next starts, as they share the buffer, the counters and state_. A
 * failed start shows in the return value, a later failure in a callback.
 */
#include "plugins/skiffen/skiffen_p2p_cmd_handler.h"

#include <algorithm>
#include <vector>

#include "common/com_utility/check.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_io_operation.h"

namespace ovix::skiffen {
namespace {

constexpr ULONG kCommandTag = 123;
constexpr uint32_t header_len = kFrameHeaderLength;

}  // namespace

skiffen_p2p_cmd_handler::skiffen_p2p_cmd_handler(transfer_events* controller)
    : _controller(controller) {
  COM_UTILITY_CHECK(0 != _controller);
}

skiffen_p2p_cmd_handler::~skiffen_p2p_cmd_handler() {
  // This reports where other checks throw, because an exception leaving a destructor would end the
  // process. Owners are expected to call close first.
  if (_connection || _operation)
    com_utility::ReportCheckFailure("(0 == _connection)", "skiffen_p2p_cmd_handler", __LINE__);
  // Whatever is left goes without a report: the base cancels the operation.
  if (_connection) _connection->close();
}

// Takes ownership of a connection that is already up: there is no connect step, and start_read or
// write may follow at once.
void skiffen_p2p_cmd_handler::attach(std::unique_ptr<p2p_connection> conn) {
  COM_UTILITY_CHECK(0 != _controller);
  COM_UTILITY_CHECK(0 == _connection);
  COM_UTILITY_CHECK(0 == _operation);
  COM_UTILITY_CHECK(0 != conn);
  _connection = std::move(conn);
  _operation = new asyn_io_operation(this, 0);
  _operation->set_tag(kCommandTag);
}

int skiffen_p2p_cmd_handler::connect_p2p(const peer_address& peer, const std::string& ip,
                                         uint16_t port, uint64_t file_size, ULONG flags) {
  COM_UTILITY_CHECK(0 == _connection);
  COM_UTILITY_CHECK(0 == _operation);
  try {
    auto connection = p2p_connection::over_transfer_layer(peer, static_cast<uint32_t>(file_size));
    if (!connection) return -1;
    return start_connect(std::move(connection), ip, port, flags);
  } catch (const dc_exception&) {
    return -1;
  }
}

int skiffen_p2p_cmd_handler::connect_tcp(const std::string& host, uint16_t port, ULONG flags) {
  COM_UTILITY_CHECK(0 == _connection);
  COM_UTILITY_CHECK(0 == _operation);
  try {
    return start_connect(std::make_unique<p2p_connection>(nullptr, C_TYPE_TCP), host, port, flags);
  } catch (const dc_exception&) {
    return -1;
  }
}

int skiffen_p2p_cmd_handler::start_connect(std::unique_ptr<p2p_connection> connection,
                                           const std::string& host, uint16_t port, ULONG flags) {
  _connection = std::move(connection);
  _operation = new asyn_io_operation(this, 0);
  _operation->set_tag(kCommandTag);
  // Set before the operation starts, because operation_complete has only state_ to tell what has
  // finished.
  state_ = state::connecting;
  try {
    _connection->connect(host, port, _operation, flags);
    return 0;
  } catch (const dc_exception&) {
    // The connection and the operation stay in place after a failed start, so close must run
    // before another connect or attach passes its checks.
    state_ = state::idle;
    return -1;
  }
}

void skiffen_p2p_cmd_handler::grow_buffer(uint32_t size) {
  if (capacity_ >= size) return;
  // The old bytes are carried over because the buffer grows between header and body, and on_frame
  // decodes both together.
  if (capacity_ != 0) {
    const auto current = _operation->buffer();
    const std::vector<uint8_t> kept(current.begin(), current.begin() + capacity_);
    uint8_t* grown = _operation->grow_buffer(size);
    std::copy(kept.begin(), kept.end(), grown);
  } else {
    _operation->grow_buffer(size);
  }
  capacity_ = size;
}

// Reads one command only. After its callback the controller has to call this again for the next.
int skiffen_p2p_cmd_handler::start_read() {
  COM_UTILITY_CHECK(0 != _connection);
  COM_UTILITY_CHECK(0 != _operation);
  try {
    grow_buffer(header_len);
    _last_opt_buff_len = remaining_ = header_len;
    state_ = state::reading_header;
    _connection->read(_operation, header_len, 0);
    return 0;
  } catch (const dc_exception&) {
    state_ = state::idle;
    return -1;
  }
}

int skiffen_p2p_cmd_handler::write(const p2p_cmd* cmd) {
  COM_UTILITY_CHECK(0 != _connection);
  COM_UTILITY_CHECK(0 != _operation);
  COM_UTILITY_CHECK(0 != cmd);
  try {
    const uint32_t n = cmd->frame_length();
    grow_buffer(n);
    // The command is encoded into the operation's buffer, so the caller may destroy it once write
    // returns.
    cmd->encode(_operation->buffer().first(n));
    _last_opt_buff_len = remaining_ = n;
    state_ = state::writing;
    _connection->write(_operation, n, 0);
    return 0;
  } catch (const dc_exception&) {
    state_ = state::idle;
    return -1;
  }
}

void skiffen_p2p_cmd_handler::close() {
  COM_UTILITY_CHECK(0 != _controller);
  if (_connection) {
    _connection->close();
    _connection.reset();
  }
  if (_operation) release_operation(std::exchange(_operation, nullptr));
  // The next operation starts without a buffer; a stale capacity would make grow_buffer skip the
  // allocation.
  capacity_ = 0;
}

void skiffen_p2p_cmd_handler::operation_complete(asyn_io_operation* operation_ptr) {
  COM_UTILITY_CHECK(operation_ptr == _operation);
  ULONG moved = 0;
  const bool ok = _operation->result(moved);
  const bool reading = state_ == state::reading_header || state_ == state::reading_body;

  if (!ok) {
    const state failed = state_;
    // Idle is set before the callback, since the controller may start a new step or destroy this
    // handler inside it.
    state_ = state::idle;
    if (failed == state::connecting) return _controller->connect_complete(kCmdConnectFailed, this);
    if (failed == state::writing) return _controller->write_cmd_complete(kCmdWriteFailed, this);
    COM_UTILITY_CHECK(failed == state::reading_header || failed == state::reading_body);
    return _controller->read_cmd_complete(kCmdReadFailed, nullptr, this);
  }
  // A read that succeeds with no bytes means the other side has closed. It is caught here because
  // remaining_ would not shrink and the read would be started again.
  if (reading && moved == 0) {
    state_ = state::idle;
    return _controller->read_cmd_complete(kCmdOk, nullptr, this);
  }

  // The minimum keeps the unsigned count from wrapping: 10 remaining and 12 moved give 0.
  remaining_ -= std::min<uint32_t>(remaining_, moved);
  if (remaining_ > 0) {
    // In a write of 100 bytes of which 60 have moved, 40 remain and the next piece starts at
    // offset 60.
    const ULONG offset = _last_opt_buff_len - remaining_;
    if (state_ == state::writing) {
      try {
        _connection->write(_operation, remaining_, offset);
      } catch (const dc_exception&) {
        state_ = state::idle;
        _controller->write_cmd_complete(kCmdWriteStartFailed, this);
      }
      return;
    }
    COM_UTILITY_CHECK(reading);
    try {
      _connection->read(_operation, remaining_, offset);
    } catch (const dc_exception&) {
      state_ = state::idle;
      _controller->read_cmd_complete(kCmdReadStartFailed, nullptr, this);
    }
    return;
  }

  switch (state_) {
    case state::connecting:
      return _controller->connect_complete(kCmdOk, this);
    case state::writing:
      return _controller->write_cmd_complete(kCmdOk, this);
    case state::reading_header:
      return on_header();
    case state::reading_body:
      return on_frame();
    default:
      COM_UTILITY_CHECK(false);
  }
}

void skiffen_p2p_cmd_handler::on_header() {
  COM_UTILITY_CHECK(header_len == _last_opt_buff_len);
  try {
    const frame_header header = decode_frame_header(_operation->buffer().first(header_len));
    // The length comes from the other side, so it is tested before it sizes the buffer.
    if (!body_length_acceptable(header.body_length)) throw dc_exception("bad body length");
    grow_buffer(header_len + header.body_length);
    // The total includes the header, so a body resumes behind it: with 20 of 50 body bytes read,
    // the offset is header_len + 20.
    _last_opt_buff_len = header_len + header.body_length;
    remaining_ = header.body_length;
    state_ = state::reading_body;
    _connection->read(_operation, header.body_length, header_len);
  } catch (const dc_exception&) {
    // An undecodable header, a refused length and a body read that does not start all end in this
    // one code.
    _controller->read_cmd_complete(kCmdBadHeader, nullptr, this);
  }
}

void skiffen_p2p_cmd_handler::on_frame() {
  std::unique_ptr<p2p_cmd> command;
  try {
    // Only the decoding is inside the try, so a dc_exception thrown by the controller is not taken
    // for a bad body.
    command = decode_frame(_operation->buffer().first(_last_opt_buff_len));
  } catch (const dc_exception&) {
    return _controller->read_cmd_complete(kCmdBadBody, nullptr, this);
  }
  // The controller may destroy this handler inside the call; the command is a local's.
  _controller->read_cmd_complete(kCmdOk, command.get(), this);
}

}  // namespace ovix::skiffen
