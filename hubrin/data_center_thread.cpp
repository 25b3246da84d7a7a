#include "hubrin/data_center_thread.h"

#include "common/base/file.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/com/variant.h"
#include "hubrin/cmd_sender.h"
#include "hubrin/io_exception.h"
#include "hubrin/log_wrapper.h"
#include "hubrin/static_data_line.h"
#include "hubrin/thread_switch.h"
#include "hubrin/utility.h"

namespace ovix::hubrin {
namespace {

std::unique_ptr<CDataCenterThread>& TheThread() {
  static std::unique_ptr<CDataCenterThread> thread;
  return thread;
}

int Id(DWORD id) {
  return static_cast<int>(id);
}

}  // namespace

CCommonThread::CCommonThread() : stop_(base::Event::Kind::kManualReset) {}

DWORD WINAPI CCommonThread::Entry(void* thread) {
  static_cast<CCommonThread*>(thread)->Run();
  return 0;
}

bool CCommonThread::Start() {
  if (thread_) {
    WaitForSingleObject(thread_.get(), 0);
    thread_.reset();
  }
  stop_.Reset();
  // Suspended until its handle is stored, since the thread itself may queue APCs to it.
  thread_.reset(CreateThread(nullptr, 0, Entry, this, CREATE_SUSPENDED, &thread_id_));
  if (!thread_) return false;
  ResumeThread(thread_.get());
  if (const std::wstring& folder = ModuleFolder(); !folder.empty()) {
    WritePrivateProfileStringW(L"crt", base::ToWide(ClassNameOf(typeid(*this))).c_str(),
                               std::to_wstring(thread_id_).c_str(),
                               (folder + L"error.dat").c_str());
  }
  return true;
}

void CCommonThread::StopThread() {
  if (!thread_) return;
  stop_.Set();
  Log(kLogInfo, "[INFO]CCommonThread::StopThread, WaitForSingleObject( _thread_handle, INFINITE )");
  WaitForSingleObject(thread_.get(), INFINITE);
  Log(kLogInfo,
      "[INFO]CCommonThread::StopThread, WaitForSingleObject( _thread_handle, INFINITE ) end");
}

CDataCenterThread& CDataCenterThread::CreateInstance() {
  std::unique_ptr<CDataCenterThread>& thread = TheThread();
  if (!thread) {
    thread.reset(new CDataCenterThread);
    Log(kLogInfo, " CreateInstance...  %d", static_cast<int>(Address(thread.get())));
  }
  return *thread;
}

CDataCenterThread* CDataCenterThread::Existing() {
  return TheThread().get();
}

void CDataCenterThread::DeleteInstance() {
  TheThread().reset();
}

CDataCenterThread::CDataCenterThread()
    : loaded_(base::Event::Kind::kManualReset),
      port_(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0)) {
  Log(kLogInfo, " CDataCenterThread cons... ");
  if (!port_) {
    Log(kLogFatal, "CreateIoCompletionPort call error, code: %d", static_cast<int>(GetLastError()));
  }
}

CDataCenterThread::~CDataCenterThread() {
  Log(kLogInfo, " CDataCenterThread decons... ");
  // The thread has ended. Whatever it left behind goes now, so that a later connection in this
  // process starts afresh.
  CCmdSender::Delete();
  CThreadSwitch::Instance().Close();
  DrainPort();
}

void CDataCenterThread::SetFileToLoad(const std::wstring& path) {
  file_to_load_ = !path.empty() && base::FileExists(path) ? path : std::wstring();
}

bool CDataCenterThread::Start() {
  CThreadSwitch::Instance().ResetStopping();
  loaded_.Reset();
  return CCommonThread::Start();
}

void CDataCenterThread::Run() {
  const base::ScopeExit mark_loaded([&] { loaded_.Set(); });
  try {
    if (!file_to_load_.empty()) LoadStatic();
    if (port_) {
      loop_thread_id_ = GetCurrentThreadId();
      Log(kLogInfo, " In DoCompIORun,n_dwThreadID = %d ", Id(loop_thread_id_));
      TryInformDataCenterHub(false);
      loaded_.Set();
      DoCompIORun();
    } else {
      loaded_.Set();
      WaitForApcs();
    }
    CCmdSender::Delete();
  } catch (const io_exception& error) {
    Log(kLogFatal, "DataCenterThread occur io_exception error: %s, error_code =  %d", error.what(),
        error.error_code());
  } catch (const std::exception& error) {
    Log(kLogFatal, "DataCenterThread occur std::exception error:  %s, error_code = %d",
        error.what(), static_cast<int>(GetLastError()));
  } catch (...) {
    Log(kLogFatal, "DataCenterThread occur unknown error, error_code =  %d",
        static_cast<int>(GetLastError()));
  }
}

bool CDataCenterThread::LoadStatic() {
  const std::optional<base::Bytes> content = base::LoadFile(file_to_load_);
  if (!content) {
    Log(kLogError, "[ERROR]CDataCenterThread::LoadStatic, cant open file %s",
        base::ToNarrow(file_to_load_));
    return false;
  }
  for (const auto& [text, line] : ParseStaticDataFile(base::AsText(*content))) {
    Log(kLogInfo, "[INFO]CDataCenterThread::LoadStatic, strLine is %s", std::string(text));
    if (const auto* string = std::get_if<std::string>(&line.value)) {
      Log(kLogInfo, "[INFO]CDataCenterThread::LoadStatic, BSTR KEY name is %d, val is %s",
          static_cast<int>(line.key), *string);
      const com::Variant value = com::Variant::Text(base::ToWide(*string));
      SetValue(line.key, value.get());
    } else {
      const uint32_t integer = std::get<uint32_t>(line.value);
      Log(kLogInfo, "[INFO]CDataCenterThread::LoadStatic, UINT KEY name is %d, val is %d",
          static_cast<int>(line.key), static_cast<int>(integer));
      SetValue(line.key, com::Variant::Integer(VT_UI4, integer).get());
    }
  }
  return true;
}

HRESULT CDataCenterThread::SetValue(uint16_t key, const VARIANT& value) {
  const CScopeLock lock(lock_);
  Log(kLogInfo, " In SetValue, the cur_thread_id = %d, data_center_thread_id = %d",
      Id(GetCurrentThreadId()), Id(loop_thread_id_));
  // Each sub-packet holds a key once.
  if (integers_.contains(key) || strings_.contains(key)) {
    CThreadSwitch::Instance().Post(SWITCH_PACKAGE, integers_, strings_);
    integers_.clear();
    strings_.clear();
  }
  try {
    switch (value.vt) {
      case VT_I2:
      case VT_I4:
      case VT_BOOL:
      case VT_UI2:
      case VT_UI4:
        // Unsigned values of 2^31 and more stay as they are.
        integers_[key] = static_cast<uint32_t>(*com::IntegerOf(value));
        break;
      case VT_BSTR:
        strings_[key] = base::ToNarrow(com::BstrView(value.bstrVal));
        break;
      default:
        throw io_exception("The type of the value is illegal!", value.vt);
    }
  } catch (const io_exception&) {
    Log(kLogError,
        "In SetValue, but the type of the value is illegal, and the type of the value is: %d!",
        static_cast<int>(value.vt));
  }
  return S_OK;
}

bool CDataCenterThread::TryInformDataCenterHub(bool force_send) {
  const CScopeLock lock(lock_);
  Log(kLogInfo,
      " In TryInformDataCenterHub, the cur_thread_id = %d, data_center_thread_id = %d, force_send "
      "= %d ",
      Id(GetCurrentThreadId()), Id(loop_thread_id_), force_send ? 1 : 0);
  if (force_send) {
    CThreadSwitch::Instance().Post(SWITCH_SEND);
  } else if (!integers_.empty() || !strings_.empty()) {
    Log(kLogInfo,
        "[INFO]CDataCenterThread::TryInformDataCenterHub, m_usKeysInfo size is %d m_strKeysInfo "
        "size is %d",
        static_cast<int>(integers_.size()), static_cast<int>(strings_.size()));
    DebugOutput(
        "[INFO]CDataCenterThread::TryInformDataCenterHub, m_usKeysInfo size or m_strKeysInfo size "
        "is not zero, so carry out PreparePackageAndSend");
    CThreadSwitch::Instance().Post(SWITCH_PACKAGE_AND_SEND, integers_, strings_);
    integers_.clear();
    strings_.clear();
  }
  Log(kLogInfo,
      " Exit TryInformDataCenterHub, m_usKeysInfo.size() = %d, m_strKeysInfo.size() = %d ",
      static_cast<int>(integers_.size()), static_cast<int>(strings_.size()));
  return true;
}

void CDataCenterThread::DoCompIORun() {
  for (;;) {
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* overlapped = nullptr;
    const BOOL succeeded =
        GetQueuedCompletionStatus(port_.get(), &bytes, &key, &overlapped, kIdlePeriod);
    const DWORD error = succeeded ? 0 : GetLastError();
    if (!overlapped) {
      if (error == WAIT_TIMEOUT) {
        Log(kLogInfo, " Timeout occured, will TryInformDataCenterHub() ");
        TryInformDataCenterHub(false);
        continue;
      }
      // A port that fails to wait fails again at once: end rather than spin.
      throw io_exception("GetQueuedCompletionStatus error", static_cast<int>(error));
    }
    CAsynIOOperation* const operation = CAsynIOOperation::FromOverlapped(overlapped);
    if (succeeded) {
      Log(kLogInfo,
          " GetQueuedCompletionStatus succeed, overlapp_ptr = %d, bytes_transferred = %d ",
          static_cast<int>(Address(overlapped)), static_cast<int>(bytes));
      DebugOutput("dc::GetQueuedCompletionStatus succeed, bytes_transferred " +
                  std::to_string(bytes));
    } else {
      // A failed operation goes to its handler all the same, which reads the failure from it.
      Log(kLogWarning, "[WARN]A failed asyn_io_op, operation_ptr = %x, error_code = %d",
          Address(operation), static_cast<int>(error));
    }
    operation->bytes = bytes;
    CheckPending(operation);
    if (operation->type == OP_NOTIFY_EXIT) {
      Log(kLogInfo,
          "Notify exit ASYN_FRAME, operation_ptr = %x, operation_type = %d, handler_ptr = %x",
          Address(operation), operation->type, Address(operation->handler));
      DispatchOperation(operation);
      return;
    }
    Log(kLogTrace,
        "A success asyn_io_op, operation_ptr = %x, operation_type = %d, handler_ptr = %x",
        Address(operation), operation->type, Address(operation->handler));
    DispatchOperation(operation);
  }
}

void CDataCenterThread::WaitForApcs() {
  for (;;) {
    Log(kLogTrace, " WaitForSingleObjectEx executing.....");
    const DWORD result = WaitForSingleObjectEx(stop_.get(), INFINITE, TRUE);
    if (result == WAIT_IO_COMPLETION) {
      Log(kLogTrace, " execute some apc,WaitForSingleObjectEx returned");
    } else if (result == WAIT_OBJECT_0) {
      Log(kLogInfo, "notify exited");
      return;
    } else {
      const int error = static_cast<int>(GetLastError());
      Log(kLogError, "WaitForSingleObjectEx call error, ret: %d, error_code: %d",
          static_cast<int>(result), error);
      throw io_exception("WaitForSingleObjectEx error", error);
    }
  }
}

void CDataCenterThread::StopThread() {
  if (!port_) {
    CCommonThread::StopThread();
    return;
  }
  Log(kLogInfo, " StopThread..., m_hCompPort = %x", Address(port_.get()));
  if (!thread_) return;
  // A connect under way gives up after its grace period from now on.
  stop_.Set();
  const HANDLE loaded_or_ended[] = {loaded_.get(), thread_.get()};
  WaitForMultipleObjects(2, loaded_or_ended, FALSE, INFINITE);
  {
    const CScopeLock lock(lock_);
    if (!integers_.empty() || !strings_.empty()) {
      CThreadSwitch::Instance().Post(SWITCH_PACKAGE_AND_SEND, integers_, strings_);
      integers_.clear();
      strings_.clear();
    }
  }
  CThreadSwitch::Instance().Post(SWITCH_STOP);
  Log(kLogInfo,
      "[INFO]CDataCenterThread::StopThread, WaitForSingleObject( _thread_handle, INFINITE )");
  WaitForSingleObject(thread_.get(), INFINITE);
  Log(kLogInfo,
      "[INFO]CDataCenterThread::StopThread, WaitForSingleObject( _thread_handle, INFINITE ) end");
}

void CDataCenterThread::DrainPort() {
  if (!port_) return;
  DWORD bytes = 0;
  ULONG_PTR key = 0;
  OVERLAPPED* overlapped = nullptr;
  while (GetQueuedCompletionStatus(port_.get(), &bytes, &key, &overlapped, 0) || overlapped) {
    DiscardOperation(CAsynIOOperation::FromOverlapped(overlapped));
    overlapped = nullptr;
  }
}

}  // namespace ovix::hubrin
