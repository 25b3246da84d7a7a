#pragma once

#include <memory>

#include "hubrin/asyn_io.h"
#include "hubrin/socket_device.h"
#include "hubrin/stat_command.h"

namespace ovix::hubrin {

// Collects sub-packets into one pending report and sends it to the statistics hub over a new
// connection each time. It lives on the data-center thread, made on first use and deleted when the
// thread ends.
class CCmdSender : public CAsynIOHandler {
 public:
  enum State { kIdle = 0, kConnecting = 1, kSending = 2 };

  static CCmdSender& Instance();
  static void Delete();

  ~CCmdSender() override;

  void Package(const IntegerValues& integers, const StringValues& strings);
  // Starts a connection when idle and something is pending; the report is encoded once connected,
  // so sub-packets packaged until then go with it. A failure loses this send only.
  bool Send();

  void HandleIOComplete(CAsynIOOperation* operation) override;
  void Close() override;

  State state() const { return state_; }

 private:
  CCmdSender();

  void Reset();

  CAsynIOOperation* operation_ = nullptr;
  std::unique_ptr<CAsynSocketDevice> device_;
  State state_ = kIdle;
  size_t bytes_left_ = 0;
  size_t bytes_sent_ = 0;
  size_t offset_ = 0;
  std::unique_ptr<CCmdStatData> command_;
};

inline constexpr uint16_t kDefaultHubPort = 16000;

}  // namespace ovix::hubrin
