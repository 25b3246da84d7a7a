#include "hubrin/cmd_sender.h"

#include <algorithm>

#include "common/base/text.h"
#include "hubrin/io_exception.h"
#include "hubrin/log_wrapper.h"
#include "hubrin/setting.h"
#include "hubrin/utility.h"

namespace ovix::hubrin {
namespace {

std::unique_ptr<CCmdSender>& TheSender() {
  static std::unique_ptr<CCmdSender> sender;
  return sender;
}

std::array<uint8_t, kPeerIdFieldSize> FetchPeerId() {
  std::array<uint8_t, kPeerIdFieldSize> field{};
  char text[kPeerIdFieldSize] = {};
  if (const std::optional<size_t> length = GetPeerID(text, sizeof text)) {
    std::copy_n(text, *length, field.begin());
  } else {
    Log(kLogError, "GetPeerID error...");
  }
  return field;
}

}  // namespace

CCmdSender& CCmdSender::Instance() {
  std::unique_ptr<CCmdSender>& sender = TheSender();
  if (!sender) sender.reset(new CCmdSender);
  return *sender;
}

void CCmdSender::Delete() {
  TheSender().reset();
}

CCmdSender::CCmdSender()
    : device_(std::make_unique<CAsynSocketDevice>()),
      command_(std::make_unique<CCmdStatData>(FetchPeerId())) {}

CCmdSender::~CCmdSender() {
  Close();
}

void CCmdSender::Package(const IntegerValues& integers, const StringValues& strings) {
  Log(kLogInfo, "Package..., fixKeysInfo.size() = %d, varKeysInfo.size() = %d",
      static_cast<int>(integers.size()), static_cast<int>(strings.size()));
  // A string's length field holds 16 bits; a longer one is cut at a whole character.
  StringValues cut;
  for (const auto& [key, text] : strings) {
    cut.emplace(key, std::string(base::CutText(text, kLongestStatString)));
  }
  if (!command_->Add(std::make_unique<CCmdSubStatData>(integers, std::move(cut)))) {
    Log(kLogWarning,
        "[WARN]CCmdSender::Package, the command holds %d sub packets, this one is lost",
        static_cast<int>(command_->sub_packet_count()));
  }
}

bool CCmdSender::Send() {
  if (state_ != kIdle) {
    Log(kLogInfo, "Send, but the Sender is busy, %d", static_cast<int>(state_));
    DebugOutput("Send,but the sender is busy");
    return false;
  }
  if (command_->empty()) {
    Log(kLogInfo, "Sendtime coming, but there is nothing to send... return TRUE.");
    DebugOutput("Sendtime coming, but there is nothing to send... return TRUE.");
    return true;
  }
  Log(kLogInfo, "operation_ptr: %x, asyn_socket_ptr: %x", Address(operation_),
      Address(device_.get()));
  operation_ = CreateOperation(0);
  bytes_left_ = bytes_sent_ = offset_ = 0;
  try {
    state_ = kConnecting;
    const std::string host =
        base::ToNarrow(CSetting::GetString(L"data_center_hub", L"hub_host", L""));
    const auto port =
        static_cast<uint16_t>(CSetting::GetInt(L"data_center_hub", L"hub_port", kDefaultHubPort));
    DebugOutput("dc::" + host + std::to_string(port));
    device_->Connect(host, port, operation_);
    DebugOutput("Connect ok");
    return true;
  } catch (const io_exception& error) {
    const int code = error.error_code() ? error.error_code() : static_cast<int>(GetLastError());
    Log(kLogError,
        "Connect or Send occur error, this time lose and the data lost... error_code: %d, error "
        "msg: %s",
        code, error.what());
    DebugOutput("Connect or Send occur error, this time lose and the data lost... error_code:" +
                std::to_string(code) + error.what());
  } catch (...) {
    DebugOutput("Connect or Send occur unknown error, this time lose and the data lost... ");
  }
  device_->Close();
  DeleteOperation(std::exchange(operation_, nullptr));
  state_ = kIdle;
  return true;
}

void CCmdSender::HandleIOComplete(CAsynIOOperation* operation) {
  DWORD bytes = 0;
  DWORD error = 0;
  const bool succeeded = ReadResult(operation, bytes, error);
  if (operation != operation_) {
    // Left from an earlier connection.
    DeleteOperation(operation);
    return;
  }
  if (!succeeded) {
    Reset();
    return;
  }
  if (state_ == kConnecting) {
    state_ = kSending;
    try {
      operation->buffer.assign(command_->Length(), 0);
      uint32_t length = static_cast<uint32_t>(operation->buffer.size());
      command_->Encode(operation->buffer.data(), length);
      operation->buffer.resize(length);
      const std::string dump = command_->ToString();
      Log(kLogInfo, "cmd_cont size is %d, COMMAND: \r\n%s", static_cast<int>(dump.size()), dump);
      DebugOutput(dump);
      bytes_left_ = operation->buffer.size();
      bytes_sent_ = offset_ = 0;
      device_->Send(operation, bytes_left_, offset_);
    } catch (const io_exception&) {
      Reset();
    }
  } else if (state_ == kSending) {
    bytes_left_ -= std::min<size_t>(bytes, bytes_left_);
    bytes_sent_ += bytes;
    offset_ += bytes;
    if (bytes_left_ > 0) {
      try {
        device_->Send(operation, bytes_left_, offset_);
      } catch (const io_exception&) {
        Reset();
      }
      return;
    }
    DeleteOperation(std::exchange(operation_, nullptr));
    device_->Close();
    state_ = kIdle;
  }
}

void CCmdSender::Reset() {
  state_ = kIdle;
  bytes_left_ = bytes_sent_ = offset_ = 0;
  DeleteOperation(std::exchange(operation_, nullptr));
  device_->Close();
}

void CCmdSender::Close() {
  DeleteOperation(std::exchange(operation_, nullptr));
  if (device_) device_->Close();
  state_ = kIdle;
  device_.reset();
}

}  // namespace ovix::hubrin
