#pragma once

#include <map>
#include <memory>

#include "hubrin/asyn_io.h"
#include "hubrin/stat_command.h"

namespace ovix::hubrin {

// What the thread switch hands to the data-center thread.
enum SwitchType {
  SWITCH_PACKAGE = 0,
  SWITCH_SEND = 1,
  SWITCH_PACKAGE_AND_SEND = 2,
  SWITCH_STOP = 3,
};

struct SwitchInfo {
  SwitchType type = SWITCH_SEND;
  IntegerValues integers;
  StringValues strings;
};

// Carries work for the statistics sender to the data-center thread, as simulated completions.
class CThreadSwitch : public CAsynIOHandler {
 public:
  // Made on first use and never deleted.
  static CThreadSwitch& Instance();

  // From any thread. False when the hand-off could not be posted; it is then never carried out.
  bool Post(SwitchType type, IntegerValues integers = {}, StringValues strings = {});

  void HandleIOComplete(CAsynIOOperation* operation) override;
  // Drops every hand-off that is still waiting.
  void Close() override;

  // For a new run of the data-center thread.
  void ResetStopping() { stopping_ = false; }

 private:
  CThreadSwitch() = default;
  ~CThreadSwitch() override;

  CScopeMutex lock_;
  std::map<CAsynIOOperation*, std::unique_ptr<SwitchInfo>> info_map_;
  bool stopping_ = false;  // m_bStopping
};

}  // namespace ovix::hubrin
