#pragma once

#include <map>
#include <memory>
#include <string>

#include "common/base/handle.h"
#include "hubrin/asyn_io.h"
#include "hubrin/stat_command.h"

namespace ovix::hubrin {

// A thread with a stop event, started by `Start` and joined by `StopThread`.
class CCommonThread {
 public:
  CCommonThread();
  CCommonThread(const CCommonThread&) = delete;
  CCommonThread& operator=(const CCommonThread&) = delete;
  virtual ~CCommonThread() = default;

  // False when no thread could be made.
  virtual bool Start();
  // Sets the stop event and waits for the thread's end.
  virtual void StopThread();

  HANDLE thread_handle() const { return thread_.get(); }
  HANDLE stop_event() const { return stop_.get(); }

 protected:
  virtual void Run() = 0;

  base::Event stop_;
  base::UniqueHandle thread_;
  DWORD thread_id_ = 0;

 private:
  static DWORD WINAPI Entry(void* thread);
};

// Hubrin's only worker. It loads the previous run's saved values, hands them to the statistics
// sender and then waits on its completion port, where everything that the sender does arrives. It
// looks for values to send at its start and after each `kIdlePeriod` without a completion.
class CDataCenterThread : public CCommonThread {
 public:
  // The singleton; made on the first call.
  static CDataCenterThread& CreateInstance();
  // Null while there is none.
  static CDataCenterThread* Existing();
  static void DeleteInstance();

  ~CDataCenterThread() override;

  // Kept only when it names a file that exists.
  void SetFileToLoad(const std::wstring& path);

  bool Start() override;
  // Hands over what is left, then waits for the thread to end.
  void StopThread() override;

  // On the data-center thread, for values of the loaded file. A key seen twice first sends the
  // values gathered so far on as a sub-packet of their own.
  HRESULT SetValue(uint16_t key, const VARIANT& value);

  HANDLE completion_port() const { return port_.get(); }

  static constexpr DWORD kIdlePeriod = 300000;

 private:
  CDataCenterThread();

  void Run() override;
  bool LoadStatic();
  bool TryInformDataCenterHub(bool force_send);
  void DoCompIORun();
  void WaitForApcs();
  // Frees what the port still holds once the loop is over.
  void DrainPort();

  // Set once the loaded values have been handed off, or the thread has given up, so that a stop
  // cannot overtake them.
  base::Event loaded_;
  CScopeMutex lock_;
  IntegerValues integers_;  // m_usKeysInfo
  StringValues strings_;    // m_strKeysInfo
  base::UniqueHandle port_;
  DWORD loop_thread_id_ = 0;
  std::wstring file_to_load_;
};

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
