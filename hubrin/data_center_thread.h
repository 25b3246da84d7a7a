#pragma once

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

}  // namespace ovix::hubrin
