// A host of Skiffen written from the plug-in contract alone: every interface, id and slot
// is declared here, and nothing of the suite's own headers or host is used. It loads Skiffen.dll,
// serves its frame, file devices, TCP connections and transfer layer over plain TCP on the
// loopback address, and offers or fetches one file.
//
//   SkiffenContractHost <plug-in folder> <data folder> offer <file> <user> <task id>
//                    [connect <relay host> <relay port> [twice]]
//   SkiffenContractHost <plug-in folder> <data folder> fetch <user> <sender port> <tcid> <size>
//   <save>
//                    [after-accept]
//
// An offer writes "<listen port> <tcid> <size>" to offer.txt once its file is registered. With
// connect it then waits for connect.txt in its data folder, which names the receiver's port, and
// calls Connect to that receiver, naming the relay server given; with twice its file reads are
// slow and it calls Connect a second time once ten of them have served the receiver. It ends when
// a file named stop appears in the data folder. A fetch writes its listen port to listen.txt, and
// with after-accept waits for a stream from the sender before it calls StartRecv; it ends with the
// task. Each notify message goes to events.txt as "<message> <task> <value>", each stream that the
// transfer layer makes to hints.txt as "<peer id>|<ability>|<super node>:<port>|<relay>:<port>|
// <expected>", and each broken contract (a call of a slot that the contract leaves unused, an id
// refused) to contract.txt. Exit code: 0 when the fetch completed or the offer ran, 1 when the
// fetch failed, 2 when the plug-in could not be driven.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <unknwn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// ---- The contract ---------------------------------------------------------------------------

// Not in an anonymous namespace: the implementations of most of these live in the plug-in, and
// the compiler must not take a call through one for a call that cannot happen.
namespace contract {

// A counted string that owns nothing. The length decides where it ends, so raw bytes such as a
// 20-byte digest with zeros in it pass through whole.
struct TagString {
  ULONG len;
  const char* str;
};

constexpr GUID kIidDownloadLibPlugin = {
    0xD2D3CA33, 0xE582, 0x49E9, {0x83, 0xD8, 0xA7, 0xCB, 0xAC, 0x3B, 0xB1, 0x87}};
constexpr GUID kIidAsynIoFrame = {
    0xECB1468E, 0xDF17, 0x4BAA, {0x91, 0x05, 0x84, 0xFC, 0x29, 0x2F, 0x4B, 0x61}};
constexpr GUID kIidP2pTransferLayer = {
    0x040E0FB3, 0xFC0C, 0x4D26, {0xB1, 0xE1, 0xD3, 0x13, 0x6E, 0x1E, 0xAD, 0x23}};
constexpr GUID kIidP2pTransferLayer2 = {
    0x082C47D4, 0x610D, 0x4726, {0x9C, 0xA7, 0x26, 0x50, 0xC3, 0xB7, 0xB1, 0xE4}};
constexpr GUID kIidIMDataTransfer = {
    0xAB1E49F9, 0x6986, 0x421D, {0xB0, 0x62, 0x5E, 0xD3, 0xA7, 0xEA, 0xE4, 0x70}};
constexpr GUID kClsidIMDataTransfer = {
    0xC0696F57, 0x512B, 0x47F5, {0x96, 0x73, 0x91, 0x1D, 0x96, 0x85, 0x19, 0xB0}};
constexpr GUID kIidStringSetter = {
    0x83A323B1, 0x3B99, 0x496F, {0x91, 0xBE, 0x57, 0x86, 0xFC, 0x21, 0x34, 0x43}};
// The contract fixes no id for the inbound-stream sink: this host asks for it by one of its own.
constexpr GUID kHostAcceptSinkId = {
    0x5F1C0A77, 0x3D2E, 0x4B19, {0x8C, 0x6A, 0x0E, 0x47, 0xD2, 0x91, 0xB3, 0x58}};

// The number is the slot in the virtual table, counted from 0 with IUnknown's three methods first,
// so an interface's own methods begin at 3. In IPluginHost, Advise is 3, Unadvise 4 and the first
// spare 5. Declarations must keep their order and number, or calls across the module boundary land
// in the wrong method.
#define SPARE(n) virtual HRESULT STDMETHODCALLTYPE Spare##n() = 0

struct IStringSetter : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetString(TagString text) = 0;
};

// The host expects S_FALSE as the answer to OnServiceAdded and records anything else as a broken
// contract.
struct IDownloadLibEvents : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnServiceAdded(REFIID service, IUnknown* object) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnServiceRemoved(REFIID service, IUnknown* object) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnHostEventA() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnHostEventB() = 0;
};

// QueryService and GetService differ in what they hand back: the first asks the object for the
// interface, the second returns the pointer exactly as it was registered.
struct IPluginHost : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Advise(IDownloadLibEvents* sink) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(IDownloadLibEvents* sink) = 0;
  SPARE(5);
  SPARE(6);
  SPARE(7);
  virtual HRESULT STDMETHODCALLTYPE RegisterService(REFIID service, IUnknown* object) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterService(REFIID service) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryService(REFIID service, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetService(REFIID service, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(REFCLSID clsid, REFIID iid, void** object) = 0;
};

struct IDownloadLibPlugin : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPluginInfo(void** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitPlugin(IPluginHost* host) = 0;
  virtual HRESULT STDMETHODCALLTYPE UninitPlugin() = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryPluginFlag() = 0;
};

struct IAsynTimerEvents : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Timer(ULONG id) = 0;
};

// FrameService calls both methods for each message it delivers, Message first, with the same
// arguments.
struct IAsynMessageEvents : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Message(ULONG id, ULONG_PTR param1, ULONG_PTR param2) = 0;
  virtual HRESULT STDMETHODCALLTYPE SecondMessage(ULONG id, ULONG_PTR param1, ULONG_PTR param2) = 0;
};

// Declared ahead because the operation and the sink of its completion refer to each other.
struct IAsynIoOperation;

struct IAsynIoOperationEvents : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Completion(IAsynIoOperation* operation) = 0;
};

// One reusable transfer. The caller sizes the buffer, sets the window within it and, for files,
// the position, and passes the operation to a device. The outcome is read with GetResult once
// Completion has been called.
struct IAsynIoOperation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetTag(ULONG tag) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTag(ULONG* tag) = 0;
  SPARE(5);
  virtual HRESULT STDMETHODCALLTYPE GetResult(ULONG* error, ULONG* bytes) = 0;
  SPARE(7);
  SPARE(8);
  virtual HRESULT STDMETHODCALLTYPE SetBufferSize(ULONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** buffer, ULONG* size) = 0;
  SPARE(11);
  virtual HRESULT STDMETHODCALLTYPE SetWindow(ULONG offset, ULONG length) = 0;
  SPARE(13);
  virtual HRESULT STDMETHODCALLTYPE SetPosition(ULONGLONG position) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPosition(ULONGLONG* position) = 0;
  SPARE(16);
  SPARE(17);
  virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
};

struct IAsynFileDevice : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Read(IAsynIoOperation* operation) = 0;
  SPARE(4);
  SPARE(5);
  virtual HRESULT STDMETHODCALLTYPE Write(IAsynIoOperation* operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE Open(TagString path, ULONG access, ULONG share,
                                         ULONG disposition, ULONG attributes) = 0;
};

// The TCP connection and the transfer layer's peer stream share their slots.
struct IAsynTcpConnection : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Read(IAsynIoOperation* operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(IAsynIoOperation* operation) = 0;
  SPARE(5);
  SPARE(6);
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE Connect(IAsynIoOperation* operation, TagString host,
                                            USHORT port, ULONG flags) = 0;
};
using IP2pConnection = IAsynTcpConnection;

struct IAsynIoFrame : IUnknown {
  SPARE(3);
  SPARE(4);
  virtual HRESULT STDMETHODCALLTYPE SetTimer(IAsynTimerEvents* sink, ULONG id, ULONG milliseconds,
                                             BYTE flag) = 0;
  virtual HRESULT STDMETHODCALLTYPE KillTimer(IAsynTimerEvents* sink, ULONG id) = 0;
  virtual HRESULT STDMETHODCALLTYPE KillAllTimers(IAsynTimerEvents* sink) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterSink(IAsynMessageEvents* sink) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterSink(IAsynMessageEvents* sink) = 0;
  virtual HRESULT STDMETHODCALLTYPE Post(IAsynMessageEvents* sink, ULONG id, ULONG_PTR param1,
                                         ULONG_PTR param2) = 0;
  virtual HRESULT STDMETHODCALLTYPE Send(IAsynMessageEvents* sink, ULONG id, ULONG_PTR param1,
                                         ULONG_PTR param2) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsFrameThread() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateOperation(IAsynIoOperationEvents* sink,
                                                    IAsynIoOperation** operation) = 0;
  SPARE(14);
  SPARE(15);
  SPARE(16);
  SPARE(17);
  SPARE(18);
  virtual HRESULT STDMETHODCALLTYPE CreateTcp(IAsynTcpConnection** connection) = 0;
  SPARE(20);
  SPARE(21);
  SPARE(22);
  virtual HRESULT STDMETHODCALLTYPE CreateFileDevice(IAsynFileDevice** device) = 0;
};

struct IP2pTransferLayer : IUnknown {
  SPARE(3);
  SPARE(4);
  SPARE(5);
  virtual HRESULT STDMETHODCALLTYPE LayerValue(ULONG* value) = 0;
  SPARE(7);
  virtual HRESULT STDMETHODCALLTYPE ListenPort(USHORT* port) = 0;
  SPARE(9);
  SPARE(10);
  virtual HRESULT STDMETHODCALLTYPE LocalPeerId(IStringSetter* peer_id) = 0;
  SPARE(12);
  SPARE(13);
  SPARE(14);
  SPARE(15);
  SPARE(16);
  SPARE(17);
  SPARE(18);
  SPARE(19);
  SPARE(20);
  virtual HRESULT STDMETHODCALLTYPE RegisterAcceptSink(IUnknown* sink) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterAcceptSink(IUnknown* sink) = 0;
};

// A second interface of the same object as IP2pTransferLayer, reached by asking that one for its
// id. MakeStream sits in slot 26, which is why the slots from 3 to 25 are declared.
struct IP2pTransferLayer2 : IUnknown {
  SPARE(3);
  SPARE(4);
  SPARE(5);
  SPARE(6);
  SPARE(7);
  SPARE(8);
  SPARE(9);
  SPARE(10);
  SPARE(11);
  SPARE(12);
  SPARE(13);
  SPARE(14);
  SPARE(15);
  SPARE(16);
  SPARE(17);
  SPARE(18);
  SPARE(19);
  SPARE(20);
  SPARE(21);
  SPARE(22);
  SPARE(23);
  SPARE(24);
  SPARE(25);
  virtual HRESULT STDMETHODCALLTYPE MakeStream(TagString peer_id, ULONG peer_ability,
                                               TagString super_node_host, USHORT super_node_port,
                                               TagString relay_host, USHORT relay_port,
                                               ULONG expected_data, IP2pConnection** stream) = 0;
};

// The inbound-stream sink as this host sees it, after asking for it by its own id.
struct IAcceptSink : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Priority(ULONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Test(const BYTE* first_bytes, ULONG unused) = 0;
  virtual HRESULT STDMETHODCALLTYPE Accept(IP2pConnection* stream) = 0;
};

// The two directions differ in who names the task: InitRecv returns an id through its last
// argument, while RegisterTask takes the id that the caller chose.
struct IIMDataTransfer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetConfig(TagString session, TagString key,
                                              IStringSetter* val) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetConfig(TagString session, TagString key, TagString val) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitRecv(TagString sender_ip, USHORT sender_port,
                                             TagString sender_peerid, ULONG sender_peer_ability,
                                             TagString super_node_host, USHORT super_node_port,
                                             TagString relay_host, USHORT relay_port,
                                             TagString tcid, ULONGLONG file_size,
                                             TagString save_path, ULONG notify_hwnd,
                                             ULONG* task_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE StartDownloadRelay(ULONG task_id, TagString relay_host,
                                                       USHORT relay_port, TagString local_peer,
                                                       ULONG local_key, TagString remote_peer,
                                                       ULONG remote_key) = 0;
  virtual HRESULT STDMETHODCALLTYPE StartRecv(ULONG task_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE PauseRecv(ULONG task_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE TerminateRecv(ULONG task_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterTask(TagString file_path, IStringSetter* tcid,
                                                 ULONGLONG* file_size, ULONG notify_hwnd,
                                                 ULONG task_id, TagString user_name) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnRegisterTask(ULONG task_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE Connect(TagString receiver_ip, USHORT receiver_port,
                                            TagString receiver_peerid, ULONG receiver_peer_ability,
                                            TagString super_node_host, USHORT super_node_port,
                                            TagString relay_host, USHORT relay_port, ULONG task_id,
                                            TagString user_name) = 0;
  virtual HRESULT STDMETHODCALLTYPE StartUploadRelay(ULONG task_id, TagString relay_host,
                                                     USHORT relay_port, TagString local_peer,
                                                     ULONG local_key, TagString remote_peer,
                                                     ULONG remote_key) = 0;
};

#undef SPARE

}  // namespace contract

namespace {

using namespace contract;

// ---- Small helpers -----------------------------------------------------------------------------

std::wstring g_data;

// Opens and closes the file for each line, so that a watching test finds a line as soon as this
// returns. The lock keeps lines from different threads apart. The name is joined to g_data
// directly, which works because Run ends that with a backslash.
void Append(const wchar_t* name, const std::string& line) {
  static std::mutex lock;
  const std::lock_guard hold(lock);
  FILE* file = _wfopen((g_data + name).c_str(), L"ab");
  if (!file) return;
  fwrite(line.data(), 1, line.size(), file);
  fclose(file);
}

// Whole or not at all: a test reads the file as soon as it is there.
void Publish(const wchar_t* name, const std::string& text) {
  const std::wstring path = g_data + name;
  const std::wstring part = path + L".part";
  FILE* file = _wfopen(part.c_str(), L"wb");
  if (!file) return;
  fwrite(text.data(), 1, text.size(), file);
  // The file has to be closed before the move, since Windows does not rename a file that is open
  // this way. The part file lies in the same folder, so the move is a rename and not a copy, and a
  // file left there by an earlier run is replaced.
  fclose(file);
  MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Records the breach and lets the run go on. The exit code does not change by this, so a test has
// to look at contract.txt as well.
void Broken(const std::string& what) {
  Append(L"contract.txt", what + "\n");
}

// The result points into the argument. A temporary such as in Tag("receiver") lives to the end of
// the full expression, which covers the call it is passed to and nothing later.
TagString Tag(const std::string& text) {
  return {static_cast<ULONG>(text.size()), text.c_str()};
}

// Copies by length. A null pointer gives an empty string whatever length it claims, so {9,
// nullptr} becomes "".
std::string Text(const TagString& text) {
  return text.len && text.str ? std::string(text.str, text.len) : std::string();
}

// A COM object with a plain count; each class lists the ids it answers.
template <class... Interfaces>
class Object : public Interfaces... {
 public:
  // Release deletes through this base class, so the destructor must be virtual for the derived
  // class's own clean-up to run.
  virtual ~Object() = default;
  // One override serves AddRef of each interface in the list, so an object with two interfaces
  // still has a single count.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  // The remaining count is kept in a local because no member may be touched after the delete.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // The caller casts to the interface it wants first. With several bases their addresses differ,
  // and the void pointer must hold the address of the interface that was asked for.
  template <class Interface>
  HRESULT Answer(Interface* self, void** out) {
    *out = self;
    AddRef();
    return S_OK;
  }

 private:
  // Starts at 1: whoever creates the object already owns a reference and gives it back with one
  // Release.
  std::atomic<ULONG> count_ = 1;
};

// Gives an unused slot a body that writes its interface and number to contract.txt and fails the
// call, so a plug-in that calls the wrong slot leaves a trace.
#define ANSWER_SPARE(interface_name, n)           \
  HRESULT STDMETHODCALLTYPE Spare##n() override { \
    Broken(interface_name " slot " #n " called"); \
    return E_NOTIMPL;                             \
  }

// ---- The frame thread --------------------------------------------------------------------------

class Frame {
 public:
  // Waits until the loop has stored its thread id, since OnFrame would give a wrong answer before
  // that. The thread is the last member, so the lock, the queue and the timers exist when the loop
  // begins to use them.
  Frame() : thread_([this] { Loop(); }) {
    while (!thread_id_) Sleep(1);
  }
  // Work still queued is dropped, because the loop checks the flag before it takes the next item.
  // It must not run on the frame thread, which would then be joining itself.
  ~Frame() {
    {
      const std::lock_guard hold(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  bool OnFrame() const { return GetCurrentThreadId() == thread_id_; }

  // Can be called from any thread, the frame thread included. The work never runs inside this
  // call, and items run in the order they were posted; completions rely on this to arrive after
  // the call that started them has returned.
  void Post(std::function<void()> work) {
    {
      const std::lock_guard hold(lock_);
      work_.push_back(std::move(work));
    }
    wake_.notify_all();
  }

  // Runs `work` on the frame thread and returns once it has run.
  void Run(const std::function<void()>& work) {
    // On the frame thread the work runs at once, since waiting there for the loop would never end.
    // It therefore runs ahead of anything already queued.
    if (OnFrame()) return work();
    std::mutex done_lock;
    std::condition_variable done_wake;
    bool done = false;
    Post([&] {
      work();
      // The flag is set and the signal given under the lock, so the caller cannot wake, return and
      // take the condition variable off its stack while it is being notified.
      const std::lock_guard hold(done_lock);
      done = true;
      done_wake.notify_all();
    });
    std::unique_lock hold(done_lock);
    done_wake.wait(hold, [&] { return done; });
  }

  // Timers fire once; they are kept and fired on the frame thread only.
  void SetTimer(IAsynTimerEvents* sink, ULONG id, ULONG milliseconds) {
    // Setting a timer that is already running replaces it, so there is at most one for a pair of
    // sink and id. The list holds a reference to the sink until the timer fires or is killed.
    KillTimer(sink, id);
    sink->AddRef();
    timers_.push_back({Clock::now() + std::chrono::milliseconds(milliseconds), sink, id});
  }
  void KillTimer(IAsynTimerEvents* sink, ULONG id) {
    std::erase_if(timers_, [&](const Timer& timer) {
      if (timer.sink != sink || timer.id != id) return false;
      timer.sink->Release();
      return true;
    });
  }
  void KillAllTimers(IAsynTimerEvents* sink) {
    std::erase_if(timers_, [&](const Timer& timer) {
      if (timer.sink != sink) return false;
      timer.sink->Release();
      return true;
    });
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    Clock::time_point due;
    IAsynTimerEvents* sink;
    ULONG id;
  };

  // Each pass runs at most one posted item and then at most one due timer, so a long queue cannot
  // keep timers from firing.
  void Loop() {
    thread_id_ = GetCurrentThreadId();
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock hold(lock_);
        const auto next =
            std::min_element(timers_.begin(), timers_.end(),
                             [](const Timer& a, const Timer& b) { return a.due < b.due; });
        // Sleeps until the nearest timer, but never more than 50 ms. With one timer due in 10 ms
        // it waits 10; with one due in 200 ms it looks again after 50. Posted work ends the wait
        // early.
        const auto until = next == timers_.end()
                               ? Clock::now() + std::chrono::milliseconds(50)
                               : std::min(next->due, Clock::now() + std::chrono::milliseconds(50));
        wake_.wait_until(hold, until, [&] { return stopping_ || !work_.empty(); });
        if (stopping_) return;
        if (!work_.empty()) {
          work = std::move(work_.front());
          work_.pop_front();
        }
      }
      // Runs with the lock released, because work commonly posts more work and Post takes the same
      // lock.
      if (work) work();
      FireDueTimer();
    }
  }

  void FireDueTimer() {
    // Takes the first due timer in the order they were set, which need not be the one that was due
    // earliest. Others that are due follow in later passes.
    const auto due = std::find_if(timers_.begin(), timers_.end(),
                                  [](const Timer& timer) { return timer.due <= Clock::now(); });
    if (due == timers_.end()) return;
    // Copied and removed before the callback, which may set or kill timers and so change the list.
    // A sink that sets the same id again from its callback starts a fresh timer. The list's
    // reference is released only after the callback, so the sink lives through it.
    const Timer fired = *due;
    timers_.erase(due);
    fired.sink->Timer(fired.id);
    fired.sink->Release();
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool stopping_ = false;
  // On the frame thread only.
  std::vector<Timer> timers_;
  std::atomic<DWORD> thread_id_ = 0;
  std::thread thread_;
};

// Points at the Frame in Run and is set before the plug-in receives the host, since operations and
// services post through it without a check.
Frame* g_frame = nullptr;
// File reads so far, and the pause before each, which makes a transfer last.
std::atomic<int> g_file_reads = 0;
DWORD g_read_pause = 0;

// ---- I/O operations, devices and connections ---------------------------------------------------

class Operation final : public Object<IAsynIoOperation> {
 public:
  // The operation holds its sink for as long as it lives, so a late completion still has something
  // to call.
  explicit Operation(IAsynIoOperationEvents* sink) : sink_(sink) { sink_->AddRef(); }
  ~Operation() override { sink_->Release(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return iid == IID_IUnknown ? Answer(static_cast<IAsynIoOperation*>(this), out) : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE SetTag(ULONG tag) override {
    tag_ = tag;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTag(ULONG* tag) override {
    *tag = tag_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResult(ULONG* error, ULONG* bytes) override {
    *error = error_;
    *bytes = bytes_;
    return S_OK;
  }
  // Resizing may move the bytes, so a pointer from an earlier GetBuffer must be fetched again. The
  // window stays as it was: on a new operation its length is 0, and a transfer moves nothing until
  // SetWindow is called.
  HRESULT STDMETHODCALLTYPE SetBufferSize(ULONG size) override {
    buffer_.resize(size);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** buffer, ULONG* size) override {
    *buffer = buffer_.data();
    *size = static_cast<ULONG>(buffer_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetWindow(ULONG offset, ULONG length) override {
    // Added in 64 bits, because a 32-bit sum could wrap: offset 0xFFFFFFFF with length 2 would
    // come to 1 and pass as inside the buffer.
    if (uint64_t{offset} + length > buffer_.size()) return E_INVALIDARG;
    offset_ = offset;
    length_ = length;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPosition(ULONGLONG position) override {
    position_ = position;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPosition(ULONGLONG* position) override {
    *position = position_;
    return S_OK;
  }
  // Stops nothing that is already under way in a worker or device. It only makes the running
  // transfer's generation stale, so its result is discarded on the frame thread and the sink hears
  // nothing.
  HRESULT STDMETHODCALLTYPE Cancel() override {
    ++generation_;
    return S_OK;
  }
  ANSWER_SPARE("IAsynIoOperation", 5)
  ANSWER_SPARE("IAsynIoOperation", 7)
  ANSWER_SPARE("IAsynIoOperation", 8)
  ANSWER_SPARE("IAsynIoOperation", 11)
  ANSWER_SPARE("IAsynIoOperation", 13)
  ANSWER_SPARE("IAsynIoOperation", 16)
  ANSWER_SPARE("IAsynIoOperation", 17)

  // What a transfer moves: the window's bytes when it starts.
  std::string Outgoing() const {
    return std::string(reinterpret_cast<const char*>(buffer_.data()) + offset_, length_);
  }
  ULONG length() const { return length_; }
  ULONGLONG position() const { return position_; }

  // The generation that a transfer starting now completes; a cancel makes it stale.
  uint64_t Start() { return ++generation_; }

  // Reports the end of a transfer later on the frame thread, unless it was cancelled.
  void Finish(uint64_t generation, ULONG error, std::string incoming) {
    // Keeps the operation alive until the posted item has run, even if its owner releases it in
    // the meantime.
    AddRef();
    g_frame->Post([this, generation, error, incoming = std::move(incoming)] {
      // Compared when the result is delivered, not when the transfer ends. A transfer that started
      // as generation 5 is dropped if a cancel or a new start has made it 6, and then neither the
      // buffer nor the result changes.
      if (generation == generation_) {
        error_ = error;
        // A failed transfer reports no bytes. Error 0 with 0 bytes is how a read tells the end of
        // a file or a stream.
        bytes_ = error == 0 ? static_cast<ULONG>(incoming.size()) : 0;
        // Checked again because the buffer may have been made smaller since the start. The offset
        // is also the one in force now, so the window should stay put while a read is under way.
        if (!incoming.empty() && offset_ + incoming.size() <= buffer_.size())
          std::copy(incoming.begin(), incoming.end(), buffer_.begin() + offset_);
        sink_->Completion(this);
      }
      Release();
    });
  }
  // Unlike Finish, this keeps the byte count when there is an error, so a write that broke off
  // reports how much went out before.
  void FinishWrite(uint64_t generation, ULONG error, ULONG written) {
    AddRef();
    g_frame->Post([this, generation, error, written] {
      if (generation == generation_) {
        error_ = error;
        bytes_ = written;
        sink_->Completion(this);
      }
      Release();
    });
  }

 private:
  IAsynIoOperationEvents* const sink_;
  ULONG tag_ = 0;
  std::vector<BYTE> buffer_;
  ULONG offset_ = 0;
  ULONG length_ = 0;
  ULONGLONG position_ = 0;
  ULONG error_ = 0;
  ULONG bytes_ = 0;
  std::atomic<uint64_t> generation_ = 0;
};

// Unchecked: it holds because CreateOperation is where the plug-in gets its operations, and that
// makes objects of this class. An IAsynIoOperation of any other class must not be passed to these
// devices.
Operation* AsOperation(IAsynIoOperation* operation) {
  return static_cast<Operation*>(operation);
}

// Reads and writes on the frame thread; the completion still comes later.
class FileDevice final : public Object<IAsynFileDevice> {
 public:
  ~FileDevice() override { Close(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return iid == IID_IUnknown ? Answer(static_cast<IAsynFileDevice*>(this), out) : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Open(TagString path, ULONG access, ULONG share, ULONG disposition,
                                 ULONG attributes) override {
    // A device that is opened again lets go of its former file first, also when the new open then
    // fails.
    Close();
    // The path is taken in the system's ANSI code page, the same one that Narrow converts the
    // command line to.
    file_ =
        CreateFileA(Text(path).c_str(), access, share, nullptr, disposition, attributes, nullptr);
    return file_ == INVALID_HANDLE_VALUE ? HRESULT_FROM_WIN32(GetLastError()) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Read(IAsynIoOperation* operation) override {
    if (file_ == INVALID_HANDLE_VALUE) return E_HANDLE;
    // Counted as the read begins, before the pause. Offer watches this number to tell how far a
    // transfer has come.
    ++g_file_reads;
    if (g_read_pause) Sleep(g_read_pause);
    Operation* const op = AsOperation(operation);
    const uint64_t generation = op->Start();
    std::string data(op->length(), '\0');
    DWORD got = 0;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(op->position());
    // At the end of the file ReadFile succeeds with fewer bytes, or none, and the completion then
    // carries that count. With a window of 100 and 30 bytes left, 30 are reported. A failure also
    // comes through the completion; only a device without an open file refuses the call itself.
    const bool ok = SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) &&
                    ReadFile(file_, data.data(), op->length(), &got, nullptr);
    data.resize(ok ? got : 0);
    op->Finish(generation, ok ? 0 : GetLastError(), std::move(data));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(IAsynIoOperation* operation) override {
    if (file_ == INVALID_HANDLE_VALUE) return E_HANDLE;
    Operation* const op = AsOperation(operation);
    const uint64_t generation = op->Start();
    // The window's bytes are copied and written inside this call; just the report is put off to a
    // later turn of the frame thread.
    const std::string data = op->Outgoing();
    DWORD put = 0;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(op->position());
    const bool ok = SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) &&
                    WriteFile(file_, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
    op->FinishWrite(generation, ok ? 0 : GetLastError(), put);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    // The member is cleared as the handle is taken out, so a second Close, or the destructor after
    // one, finds nothing to close.
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(file_, INVALID_HANDLE_VALUE));
    return S_OK;
  }
  ANSWER_SPARE("IAsynFileDevice", 4)
  ANSWER_SPARE("IAsynFileDevice", 5)

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// One thread that runs its jobs in order.
class Worker {
 public:
  Worker() : thread_([this] { Loop(); }) {}
  // Waits for the jobs already queued, unlike Frame, which drops its queue. Stream's jobs each
  // hold a reference to an operation that they release at their end, so skipping them would leave
  // operations alive.
  ~Worker() {
    {
      const std::lock_guard hold(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Add(std::function<void()> job) {
    {
      const std::lock_guard hold(lock_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock hold(lock_);
        wake_.wait(hold, [&] { return stopping_ || !jobs_.empty(); });
        // After the wait, an empty queue can only mean that stopping was asked for; with jobs left
        // the loop keeps going until they are done.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Runs outside the lock, so that Add does not block while a job sits in a socket call.
      job();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

// A TCP stream: reads on one worker, connects and writes on another, completions on the frame.
class Stream final : public Object<IAsynTcpConnection> {
 public:
  // A stream from the listener brings its connected socket along; one made for an outgoing
  // connection starts without and receives it in Connect's job.
  explicit Stream(SOCKET socket = INVALID_SOCKET) : socket_(socket) {}
  // The order matters. Close shuts the socket down so that a blocked recv or send returns, then
  // resetting the workers joins their threads, and only then is the socket closed. The jobs use
  // this object without holding a reference, so it must not go while one is running; closing the
  // socket first could leave a job working on a handle that is no longer its own.
  ~Stream() override {
    Close();
    reader_.reset();
    writer_.reset();
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return iid == IID_IUnknown ? Answer(static_cast<IAsynTcpConnection*>(this), out)
                               : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Connect(IAsynIoOperation* operation, TagString host, USHORT port,
                                    ULONG) override {
    if (closed_ || socket_ != INVALID_SOCKET) return E_UNEXPECTED;
    Operation* const op = AsOperation(operation);
    // The job runs after this call has returned, and the caller may have released the operation by
    // then, so the job carries its own reference and drops it at its end.
    op->AddRef();
    const uint64_t generation = op->Start();
    // The host name is copied out here because the TagString is only good during the call.
    writer_->Add([this, op, generation, name = Text(host), port] {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* found = nullptr;
      // Stands as the result if the lookup fails, since nothing below then sets another.
      ULONG error = WSAHOST_NOT_FOUND;
      if (getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) == 0) {
        const SOCKET made = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        error = connect(made, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0
                    ? 0
                    : WSAGetLastError();
        freeaddrinfo(found);
        // The stream may have been closed while connect was waiting. The new socket is then closed
        // and the success turned into WSAECONNABORTED, so the sink is not told of a connection
        // that it cannot use.
        if (error == 0 && !closed_) {
          const BOOL on = TRUE;
          // Turns off the delay that TCP adds to gather small writes, so short commands leave at
          // once.
          setsockopt(made, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
          socket_ = made;
        } else {
          closesocket(made);
          if (error == 0) error = WSAECONNABORTED;
        }
      }
      op->Finish(generation, error, {});
      op->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Read(IAsynIoOperation* operation) override {
    if (closed_ || socket_ == INVALID_SOCKET) return E_HANDLE;
    Operation* const op = AsOperation(operation);
    op->AddRef();
    const uint64_t generation = op->Start();
    // The length is fixed now, so a window changed later does not affect how much is asked for.
    reader_->Add([this, op, generation, length = op->length()] {
      std::string data(length, '\0');
      // A single recv, which returns with whatever is there: a window of 100 may complete with 13
      // bytes, and the reader has to ask again for the rest. A return of 0, the peer's close,
      // becomes error 0 with 0 bytes.
      const int got = recv(socket_, data.data(), static_cast<int>(length), 0);
      const ULONG error = got < 0 ? WSAGetLastError() : 0;
      data.resize(got > 0 ? got : 0);
      op->Finish(generation, error, std::move(data));
      op->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(IAsynIoOperation* operation) override {
    if (closed_ || socket_ == INVALID_SOCKET) return E_HANDLE;
    Operation* const op = AsOperation(operation);
    op->AddRef();
    const uint64_t generation = op->Start();
    // The bytes are copied before this returns, so the caller may reuse the buffer straight away.
    writer_->Add([this, op, generation, data = op->Outgoing()] {
      size_t sent = 0;
      ULONG error = 0;
      // send may take only part of the data, so this repeats until the rest is gone. A write
      // therefore completes whole or with an error and the count sent so far.
      while (sent < data.size()) {
        const int put = send(socket_, data.data() + sent, static_cast<int>(data.size() - sent), 0);
        if (put <= 0) {
          error = WSAGetLastError();
          break;
        }
        sent += put;
      }
      op->FinishWrite(generation, error, static_cast<ULONG>(sent));
      op->Release();
    });
    return S_OK;
  }
  // The exchange makes the shutdown happen once. Later calls of Connect, Read and Write are
  // refused, while a read already waiting ends and still reports, unless its operation was
  // cancelled.
  HRESULT STDMETHODCALLTYPE Close() override {
    // Ends the waits of both workers; the socket itself goes with the stream.
    if (!closed_.exchange(true) && socket_ != INVALID_SOCKET) shutdown(socket_, SD_BOTH);
    return S_OK;
  }
  ANSWER_SPARE("IAsynTcpConnection", 5)
  ANSWER_SPARE("IAsynTcpConnection", 6)

 private:
  // Atomic because the connect job stores it on the writer's thread while callers and the reader
  // look at it on theirs.
  std::atomic<SOCKET> socket_;
  std::atomic<bool> closed_ = false;
  // Reading has a thread of its own because recv can wait without limit for the peer, and a write
  // must not stand behind it.
  std::unique_ptr<Worker> reader_ = std::make_unique<Worker>();
  std::unique_ptr<Worker> writer_ = std::make_unique<Worker>();
};

// ---- The frame service, the transfer layer and the host ----------------------------------------

class FrameService final : public Object<IAsynIoFrame> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return iid == IID_IUnknown || iid == kIidAsynIoFrame
               ? Answer(static_cast<IAsynIoFrame*>(this), out)
               : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE SetTimer(IAsynTimerEvents* sink, ULONG id, ULONG milliseconds,
                                     BYTE flag) override {
    if (!sink) return E_POINTER;
    // The contract has this flag at 0. Another value is recorded, and the timer is set all the
    // same.
    if (flag != 0) Broken("a timer with flag " + std::to_string(flag));
    // Timers belong to the frame thread, so a call from elsewhere waits here until that thread has
    // made the change.
    g_frame->Run([&] { g_frame->SetTimer(sink, id, milliseconds); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE KillTimer(IAsynTimerEvents* sink, ULONG id) override {
    g_frame->Run([&] { g_frame->KillTimer(sink, id); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE KillAllTimers(IAsynTimerEvents* sink) override {
    g_frame->Run([&] { g_frame->KillAllTimers(sink); });
    return S_OK;
  }
  // The same sink registered twice is listed twice, each time with its own reference, and needs as
  // many calls of UnregisterSink.
  HRESULT STDMETHODCALLTYPE RegisterSink(IAsynMessageEvents* sink) override {
    if (!sink) return E_POINTER;
    g_frame->Run([&] {
      sink->AddRef();
      sinks_.push_back(sink);
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnregisterSink(IAsynMessageEvents* sink) override {
    g_frame->Run([&] {
      const auto found = std::find(sinks_.begin(), sinks_.end(), sink);
      // An unknown sink is passed over without complaint, and the caller still gets S_OK.
      if (found == sinks_.end()) return;
      sinks_.erase(found);
      sink->Release();
    });
    return S_OK;
  }
  // Every message reaches the sink's first callback and then its second.
  HRESULT STDMETHODCALLTYPE Post(IAsynMessageEvents* sink, ULONG id, ULONG_PTR param1,
                                 ULONG_PTR param2) override {
    if (!sink) return E_POINTER;
    // Takes no reference to the sink. That is acceptable because Deliver compares the pointer with
    // the registered sinks before it calls through it.
    g_frame->Post([this, sink, id, param1, param2] { Deliver(sink, id, param1, param2); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Send(IAsynMessageEvents* sink, ULONG id, ULONG_PTR param1,
                                 ULONG_PTR param2) override {
    if (!sink) return E_POINTER;
    // Returns after both callbacks have run. Called on the frame thread, it delivers at once,
    // inside whatever is running there and ahead of messages posted before.
    g_frame->Run([&] { Deliver(sink, id, param1, param2); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsFrameThread() override { return g_frame->OnFrame() ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE CreateOperation(IAsynIoOperationEvents* sink,
                                            IAsynIoOperation** operation) override {
    // The new object's first reference goes to the caller, as it does in CreateTcp and
    // CreateFileDevice.
    if (!sink || !operation) return E_POINTER;
    *operation = new Operation(sink);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateTcp(IAsynTcpConnection** connection) override {
    if (!connection) return E_POINTER;
    *connection = new Stream();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateFileDevice(IAsynFileDevice** device) override {
    if (!device) return E_POINTER;
    *device = new FileDevice();
    return S_OK;
  }
  ANSWER_SPARE("IAsynIoFrame", 3)
  ANSWER_SPARE("IAsynIoFrame", 4)
  ANSWER_SPARE("IAsynIoFrame", 14)
  ANSWER_SPARE("IAsynIoFrame", 15)
  ANSWER_SPARE("IAsynIoFrame", 16)
  ANSWER_SPARE("IAsynIoFrame", 17)
  ANSWER_SPARE("IAsynIoFrame", 18)
  ANSWER_SPARE("IAsynIoFrame", 20)
  ANSWER_SPARE("IAsynIoFrame", 21)
  ANSWER_SPARE("IAsynIoFrame", 22)

  // Lets go of the sinks that were never unregistered, on the frame thread. A message posted
  // before and delivered after goes nowhere.
  void DropSinks() {
    for (IAsynMessageEvents* sink : sinks_) sink->Release();
    sinks_.clear();
    closed_ = true;
  }

 private:
  void Deliver(IAsynMessageEvents* sink, ULONG id, ULONG_PTR param1, ULONG_PTR param2) {
    if (closed_) return;
    // A sink may have been unregistered between the post and this moment, and its pointer may no
    // longer lead to an object. It is therefore only compared until it is found in the list.
    if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) {
      Broken("a message to a sink that is not registered");
      return;
    }
    // The first callback may unregister the sink and drop the list's reference; this one keeps it
    // alive for the second.
    sink->AddRef();
    sink->Message(id, param1, param2);
    sink->SecondMessage(id, param1, param2);
    sink->Release();
  }

  // On the frame thread only.
  std::vector<IAsynMessageEvents*> sinks_;
  bool closed_ = false;
};

class TransferLayer final : public Object<IP2pTransferLayer, IP2pTransferLayer2> {
 public:
  // The address leaves the port at 0, so the system picks a free one and several hosts can run
  // side by side. getsockname reads the choice back, and it is stored before the listening thread
  // starts.
  TransferLayer() {
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof at;
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        listen(listener_, SOMAXCONN) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
      // Recorded without ending the run.
      Broken("the transfer layer could not listen on the loopback address");
    }
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { Listen(); });
  }
  ~TransferLayer() override { Stop(); }

  // Ends the listener: on the frame thread, before the plug-in's code goes.
  void Stop() {
    stopping_ = true;
    // Joining on the frame thread cannot deadlock, because the listening thread only posts to that
    // thread and never waits for it. It sees the flag within about 50 ms when no connection is
    // being examined.
    if (thread_.joinable()) thread_.join();
    if (listener_ != INVALID_SOCKET) closesocket(std::exchange(listener_, INVALID_SOCKET));
    for (IAcceptSink* sink : sinks_) sink->Release();
    sinks_.clear();
  }
  int accepted() const { return accepted_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the same base each time, since COM compares objects by that
    // pointer and this class has two bases that could supply one.
    if (iid == IID_IUnknown || iid == kIidP2pTransferLayer)
      return Answer(static_cast<IP2pTransferLayer*>(this), out);
    if (iid == kIidP2pTransferLayer2) return Answer(static_cast<IP2pTransferLayer2*>(this), out);
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE LayerValue(ULONG* value) override {
    *value = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ListenPort(USHORT* port) override {
    *port = port_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LocalPeerId(IStringSetter* peer_id) override {
    // The process id makes the name differ between two hosts that run at once on the same machine.
    const std::string id = "table-host-" + std::to_string(GetCurrentProcessId());
    return peer_id->SetString(Tag(id));
  }
  HRESULT STDMETHODCALLTYPE RegisterAcceptSink(IUnknown* sink) override {
    if (!sink) return E_POINTER;
    IAcceptSink* accept_sink = nullptr;
    // A successful query also brings a reference, which the list keeps until the sink is
    // unregistered or the layer stops.
    if (FAILED(sink->QueryInterface(kHostAcceptSinkId, reinterpret_cast<void**>(&accept_sink))) ||
        !accept_sink) {
      Broken("the accept sink refused the host's id");
      return E_NOINTERFACE;
    }
    ULONG priority = 0;
    // The contract puts this priority at 40. A sink that gives another value is recorded but still
    // registered.
    if (accept_sink->Priority(&priority) != S_OK || priority != 40)
      Broken("the accept sink's priority is " + std::to_string(priority));
    g_frame->Run([&] { sinks_.push_back(accept_sink); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnregisterAcceptSink(IUnknown* sink) override {
    g_frame->Run([&] {
      for (auto known = sinks_.begin(); known != sinks_.end(); ++known) {
        // Matched by address, so the caller has to pass the pointer that equals the interface the
        // sink answered with. The loop ends right after the erase, which invalidates the iterator.
        if (static_cast<IUnknown*>(*known) != sink) continue;
        (*known)->Release();
        sinks_.erase(known);
        return;
      }
    });
    return S_OK;
  }
  // The peer is always reached over plain TCP at the address that Connect is given; the hints are
  // recorded, so that a test sees what the plug-in passed.
  HRESULT STDMETHODCALLTYPE MakeStream(TagString peer_id, ULONG peer_ability,
                                       TagString super_node_host, USHORT super_node_port,
                                       TagString relay_host, USHORT relay_port, ULONG expected_data,
                                       IP2pConnection** stream) override {
    if (!stream) return E_POINTER;
    // Written when the stream is made, whether or not it is connected afterwards.
    Append(L"hints.txt", Text(peer_id) + "|" + std::to_string(peer_ability) + "|" +
                             Text(super_node_host) + ":" + std::to_string(super_node_port) + "|" +
                             Text(relay_host) + ":" + std::to_string(relay_port) + "|" +
                             std::to_string(expected_data) + "\n");
    *stream = new Stream();
    return S_OK;
  }
  // Both interfaces declare methods of these names, and one body overrides them in each. Spare3
  // thus answers slot 3 of either, which is why the recorded name does not say which interface was
  // called.
  ANSWER_SPARE("the transfer layer", 3)
  ANSWER_SPARE("the transfer layer", 4)
  ANSWER_SPARE("the transfer layer", 5)
  ANSWER_SPARE("the transfer layer", 6)
  ANSWER_SPARE("the transfer layer", 7)
  ANSWER_SPARE("the transfer layer", 8)
  ANSWER_SPARE("the transfer layer", 9)
  ANSWER_SPARE("the transfer layer", 10)
  ANSWER_SPARE("the transfer layer", 11)
  ANSWER_SPARE("the transfer layer", 12)
  ANSWER_SPARE("the transfer layer", 13)
  ANSWER_SPARE("the transfer layer", 14)
  ANSWER_SPARE("the transfer layer", 15)
  ANSWER_SPARE("the transfer layer", 16)
  ANSWER_SPARE("the transfer layer", 17)
  ANSWER_SPARE("the transfer layer", 18)
  ANSWER_SPARE("the transfer layer", 19)
  ANSWER_SPARE("the transfer layer", 20)
  ANSWER_SPARE("the transfer layer", 21)
  ANSWER_SPARE("the transfer layer", 22)
  ANSWER_SPARE("the transfer layer", 23)
  ANSWER_SPARE("the transfer layer", 24)
  ANSWER_SPARE("the transfer layer", 25)

 private:
  void Listen() {
    while (!stopping_) {
      fd_set readable;
      FD_ZERO(&readable);
      // select overwrites the set, and may do so with the time, so both are filled anew on each
      // pass.
      FD_SET(listener_, &readable);
      timeval slice = {0, 50 * 1000};
      // Comes back after 50 ms without a connection, so that the loop can look at the stop flag.
      if (select(0, &readable, nullptr, nullptr, &slice) <= 0) continue;
      const SOCKET socket = accept(listener_, nullptr, nullptr);
      if (socket == INVALID_SOCKET) continue;
      // The sinks judge a stream by its first four bytes, which stay unread.
      char first[4];
      int got = 0;
      // With one to three bytes there, looks again every 10 ms and gives up after 3000 rounds,
      // about 30 seconds. The peek leaves the bytes in the socket, so whoever accepts the stream
      // reads it from its first byte.
      for (int wait = 0; wait < 3000 && !stopping_; ++wait) {
        got = recv(socket, first, sizeof first, MSG_PEEK);
        if (got <= 0 || got == sizeof first) break;
        Sleep(10);
      }
      // The peer closed, failed or never sent four bytes, so there is nothing for a sink to judge.
      if (got != sizeof first) {
        closesocket(socket);
        continue;
      }
      const BOOL on = TRUE;
      setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
      const std::string bytes(first, sizeof first);
      // The sinks belong to the frame thread, so the decision is made there. The four bytes travel
      // along as a copy.
      g_frame->Post([this, socket, bytes] { Offer(socket, bytes); });
    }
  }

  void Offer(SOCKET socket, const std::string& first_bytes) {
    // The stream owns the socket from here on and closes it when it goes.
    Stream* const stream = new Stream(socket);
    for (IAcceptSink* sink : sinks_) {
      // The sinks are asked in the order they registered, and the first to answer S_OK gets the
      // stream; the others are not asked.
      if (sink->Test(reinterpret_cast<const BYTE*>(first_bytes.data()), 0) != S_OK) continue;
      sink->Accept(stream);
      // Raised after Accept has returned, so a fetch that waits for this count knows that the
      // plug-in already has the stream.
      ++accepted_;
      break;
    }
    // Gives up the host's own reference. A sink that wants the stream must have taken one; if none
    // did, the stream ends here and the socket closes.
    stream->Release();
  }

  SOCKET listener_ = INVALID_SOCKET;
  USHORT port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> accepted_ = 0;
  // On the frame thread only.
  std::vector<IAcceptSink*> sinks_;
  std::thread thread_;
};

class PluginHost final : public Object<IPluginHost> {
 public:
  // Holds both pointers without taking references. Run creates the two services first and does not
  // release them, so they last as long as the host.
  PluginHost(FrameService* frame, TransferLayer* layer) : frame_(frame), layer_(layer) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return iid == IID_IUnknown ? Answer(static_cast<IPluginHost*>(this), out) : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Advise(IDownloadLibEvents* sink) override {
    if (!sink) return E_POINTER;
    sink->AddRef();
    events_.push_back(sink);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(IDownloadLibEvents* sink) override {
    const auto found = std::find(events_.begin(), events_.end(), sink);
    if (found == events_.end()) return S_FALSE;
    events_.erase(found);
    sink->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterService(REFIID service, IUnknown* object) override {
    if (!object) return E_POINTER;
    object->AddRef();
    services_.push_back({service, object});
    // Sinks are told after the service is in the list, so one that asks for it from the event will
    // find it.
    for (IDownloadLibEvents* sink : events_)
      if (sink->OnServiceAdded(service, object) != S_FALSE)
        Broken("a service event was not answered S_FALSE");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnregisterService(REFIID service) override {
    for (auto known = services_.begin(); known != services_.end(); ++known) {
      if (known->first != service) continue;
      known->second->Release();
      services_.erase(known);
      return S_OK;
    }
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE QueryService(REFIID service, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The two built-in services come before the registered ones, so registering an object under
    // either id does not replace them here.
    if (service == kIidAsynIoFrame) return frame_->QueryInterface(service, object);
    if (service == kIidP2pTransferLayer) return layer_->QueryInterface(service, object);
    for (const auto& [id, registered] : services_)
      if (id == service) return registered->QueryInterface(service, object);
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetService(REFIID service, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (service == kIidAsynIoFrame) return frame_->QueryInterface(service, object);
    if (service == kIidP2pTransferLayer) return layer_->QueryInterface(service, object);
    for (const auto& [id, registered] : services_) {
      if (id != service) continue;
      // The pointer goes out as it was registered, without asking the object for anything, and Run
      // uses this to see which interface the plug-in registered.
      registered->AddRef();
      *object = registered;
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(REFCLSID, REFIID, void** object) override {
    // The host makes no classes, but the output is cleared so that a caller does not go on with an
    // old value.
    if (object) *object = nullptr;
    return REGDB_E_CLASSNOTREG;
  }
  ANSWER_SPARE("IPluginHost", 5)
  ANSWER_SPARE("IPluginHost", 6)
  ANSWER_SPARE("IPluginHost", 7)

  void Drop() {
    for (IDownloadLibEvents* sink : events_) sink->Release();
    events_.clear();
    for (auto& [id, object] : services_) object->Release();
    services_.clear();
  }

 private:
  FrameService* const frame_;
  TransferLayer* const layer_;
  std::vector<IDownloadLibEvents*> events_;
  std::vector<std::pair<GUID, IUnknown*>> services_;
};

// ---- The program -------------------------------------------------------------------------------

std::atomic<bool> g_ended = false;
// Set along with g_ended. It tells a completed task from one that ended otherwise.
std::atomic<bool> g_completed = false;

LRESULT CALLBACK NotifyProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == 2025 || message == 2026) {
    Append(L"events.txt", std::to_string(message) + " " + std::to_string(wparam) + " " +
                              std::to_string(static_cast<uint32_t>(lparam)) + "\n");
    // The top four bits of the 32-bit value give the event: 0x10000005 shifted right by 28 is 1,
    // which ends the task as failed, while 0 ends it as completed. Other values are logged and the
    // wait goes on. Narrowing to 32 bits first keeps a sign-extended LPARAM from spoiling the
    // shift.
    const uint32_t event = static_cast<uint32_t>(lparam) >> 28;
    if (message == 2025 && (event == 0 || event == 1)) {
      g_ended = true;
      g_completed = event == 0;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Waits up to the given time, less if something arrives, and then dispatches what is queued. The
// notify window belongs to the main thread, so its posted messages are handled only while that
// thread is in here; a wait that slept instead would never see the task end.
void Pump(DWORD milliseconds) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Receives the digest that RegisterTask reports. It is made with new because its last Release
// deletes it.
class Digest final : public Object<IStringSetter> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return iid == IID_IUnknown || iid == kIidStringSetter
               ? Answer(static_cast<IStringSetter*>(this), out)
               : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE SetString(TagString text) override {
    bytes = Text(text);
    return S_OK;
  }
  std::string bytes;
};

std::string Hex(const std::string& bytes) {
  std::string text;
  char digits[3];
  for (const char byte : bytes) {
    // The cast matters where char is signed: 0xC5 would otherwise widen to FFFFFFC5 and be cut to
    // "FF" in this buffer.
    snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
    text += digits;
  }
  return text;
}

// Takes two digits at a time, so "C548" gives two bytes. A single digit left at the end is
// ignored, and text that is not hexadecimal makes stoi throw.
std::string FromHex(const std::string& text) {
  std::string bytes;
  for (size_t at = 0; at + 1 < text.size(); at += 2)
    bytes += static_cast<char>(std::stoi(text.substr(at, 2), nullptr, 16));
  return bytes;
}

std::string Narrow(const std::wstring& text) {
  // A length of -1 makes the count include the terminator, so "user" gives 5 and the string gets 4
  // characters. The second call then writes its zero where the string's own terminator stands.
  const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(size > 0 ? size - 1 : 0, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Eight digits with leading zeros, so that E_INVALIDARG reads 80070057 in the probe lines.
std::string HResult(HRESULT result) {
  char text[16];
  snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(result));
  return text;
}

// Counting the program as argument 0, the file, user and task are arguments 4 to 6, and the
// optional connect part starts at 7. Returns 2 when a step fails and 0 once the stop file has been
// seen.
int Offer(IIMDataTransfer* transfer, const std::vector<std::wstring>& args, ULONG notify,
          USHORT listen_port) {
  if (args.size() < 7) return 2;
  const std::string file = Narrow(args[4]);
  const std::string user = Narrow(args[5]);
  const ULONG task = static_cast<ULONG>(_wtoi(args[6].c_str()));
  Digest* const digest = new Digest();
  ULONGLONG size = 0;
  const HRESULT registered =
      transfer->RegisterTask(Tag(file), digest, &size, notify, task, Tag(user));
  const std::string tcid = digest->bytes;
  digest->Release();
  // The digest must have come as 20 raw bytes; it is turned into 40 digits only for the file.
  if (registered != S_OK || tcid.size() != 20) return 2;
  // Published after registration, so a fetch started from this file finds the task in place.
  Publish(L"offer.txt",
          std::to_string(listen_port) + " " + Hex(tcid) + " " + std::to_string(size) + "\n");
  if (args.size() >= 10 && args[7] == L"connect") {
    const std::string relay_host = Narrow(args[8]);
    const USHORT relay_port = static_cast<USHORT>(_wtoi(args[9].c_str()));
    const bool twice = args.size() >= 11 && args[10] == L"twice";
    // Set before the first Connect, so that the reads for the receiver are slowed from the
    // beginning: ten of them take at least 200 ms, which leaves time for the second call.
    if (twice) g_read_pause = 20;
    // Two minutes in total, shared by the wait for the port and, with twice, the wait for the
    // reads.
    const ULONGLONG deadline = GetTickCount64() + 120000;
    unsigned port = 0;
    while (port == 0 && GetTickCount64() < deadline) {
      Pump(20);
      if (FILE* named = _wfopen((g_data + L"connect.txt").c_str(), L"rb")) {
        // A file that is there but has no number in it yet counts as absent, and the loop tries
        // again.
        if (fscanf(named, "%u", &port) != 1) port = 0;
        fclose(named);
      }
    }
    if (port == 0) return 2;
    const USHORT receiver_port = static_cast<USHORT>(port);
    // The peer id, ability and super node are fixed values that a test can look for in hints.txt.
    // The user name is empty here, unlike in RegisterTask.
    const auto connect = [&] {
      return transfer->Connect(Tag("127.0.0.1"), receiver_port, Tag("receiver"), 7,
                               Tag("super.invalid"), 8000, Tag(relay_host), relay_port, task,
                               Tag(""));
    };
    // A string that claims bytes it does not have is refused, whichever argument it is.
    Append(L"probes.txt", "null-ip " +
                              HResult(transfer->Connect({9, nullptr}, receiver_port, Tag(""), 0,
                                                        Tag(""), 0, Tag(""), 0, task, Tag(""))) +
                              "\n");
    // A good address this time, so that only the user name is malformed.
    Append(L"probes.txt",
           "null-user " +
               HResult(transfer->Connect(Tag("127.0.0.1"), receiver_port, Tag(""), 0, Tag(""), 0,
                                         Tag(""), 0, task, {3, nullptr})) +
               "\n");
    if (connect() != S_OK) return 2;
    if (twice) {
      while (g_file_reads < 10 && GetTickCount64() < deadline) Pump(5);
      // Checked again because the wait above also ends at the deadline.
      if (g_file_reads < 10 || connect() != S_OK) return 2;
      Append(L"probes.txt", "connected-again\n");
    }
  }
  while (!Exists(g_data + L"stop")) Pump(50);
  transfer->UnRegisterTask(task);
  return 0;
}

// Needs nine arguments: user, sender port, digest, size and save path are 4 to 8, and after-accept
// may follow.
int Fetch(IIMDataTransfer* transfer, const std::vector<std::wstring>& args, ULONG notify,
          USHORT listen_port, const TransferLayer& layer) {
  if (args.size() < 9) return 2;
  const std::string user = Narrow(args[4]);
  const USHORT sender_port = static_cast<USHORT>(_wtoi(args[5].c_str()));
  const std::string tcid = FromHex(Narrow(args[6]));
  const ULONGLONG size = _wcstoui64(args[7].c_str(), nullptr, 10);
  const std::string save = Narrow(args[8]);
  const bool after_accept = args.size() >= 10 && args[9] == L"after-accept";
  // InitRecv has no argument for the user name, so it is handed over as a setting before the task
  // is made.
  transfer->SetConfig(Tag("Common"), Tag("username"), Tag(user));
  ULONG task = 0;
  if (transfer->InitRecv(Tag("127.0.0.1"), sender_port, Tag(""), 0, Tag(""), 0, Tag(""), 0,
                         Tag(tcid), size, Tag(save), notify, &task) != S_OK)
    return 2;
  // Published once the receiving task exists, so that a sender which reads the port does not come
  // before it.
  Publish(L"listen.txt", std::to_string(listen_port) + "\n");
  const ULONGLONG deadline = GetTickCount64() + 120000;
  if (after_accept)
    while (layer.accepted() == 0 && GetTickCount64() < deadline) Pump(20);
  if (transfer->StartRecv(task) != S_OK) return 2;
  while (!g_ended && GetTickCount64() < deadline) Pump(50);
  // Running out of time counts as a failed fetch, since g_completed is then still false.
  return g_completed ? 0 : 1;
}

// Loads the plug-in, builds the host around it, checks the identity of its interfaces, runs one of
// the two modes and takes things down again. A step that fails on the way returns 2.
int Run(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv, argv + argc);
  if (args.size() < 4) return 2;
  // File names are appended to this without a separator, so the backslash has to be here.
  g_data = args[2] + L"\\";
  WSADATA winsock;
  WSAStartup(MAKEWORD(2, 2), &winsock);

  const HMODULE library = LoadLibraryW((args[1] + L"\\Skiffen.dll").c_str());
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  const auto get_class_object = library ? reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(
                                              GetProcAddress(library, "DllGetClassObject")))
                                        : nullptr;
  IClassFactory* factory = nullptr;
  if (!get_class_object || get_class_object(kClsidIMDataTransfer, IID_IClassFactory,
                                            reinterpret_cast<void**>(&factory)) != S_OK)
    return 2;
  // The object's identity is its transfer interface.
  IUnknown* object = nullptr;
  if (factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)) != S_OK) {
    Broken("the class factory refused IID_IUnknown");
    return 2;
  }
  factory->Release();
  IDownloadLibPlugin* plugin = nullptr;
  if (object->QueryInterface(kIidDownloadLibPlugin, reinterpret_cast<void**>(&plugin)) != S_OK)
    return 2;

  // Lives on this function's stack, so it outlasts the plug-in's shutdown below, and its thread is
  // joined on return.
  Frame frame;
  g_frame = &frame;
  FrameService* const frame_service = new FrameService();
  TransferLayer* const layer = new TransferLayer();
  PluginHost* const host = new PluginHost(frame_service, layer);
  HRESULT initialised = E_FAIL;
  // The plug-in is started on the frame thread, and this waits for it, so the result is set when
  // the next line reads it.
  frame.Run([&] { initialised = plugin->InitPlugin(host); });
  IIMDataTransfer* transfer = nullptr;
  // The transfer interface is fetched as a service, which shows that InitPlugin has registered it
  // under its id.
  frame.Run([&] { host->QueryService(kIidIMDataTransfer, reinterpret_cast<void**>(&transfer)); });
  if (initialised != S_OK || !transfer) return 2;
  // COM requires one fixed IUnknown pointer for an object, and the contract makes it the transfer
  // interface. This check and the next one look at that from both sides.
  if (static_cast<IUnknown*>(transfer) != object)
    Broken("IID_IUnknown is not the transfer interface");
  IUnknown* identity = nullptr;
  if (transfer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)) != S_OK ||
      identity != object)
    Broken("the transfer interface answers IID_IUnknown with another pointer");
  if (identity) identity->Release();
  // The service is the transfer interface as it was registered, not merely an object that answers
  // for it.
  IUnknown* registered = nullptr;
  frame.Run([&] { host->GetService(kIidIMDataTransfer, reinterpret_cast<void**>(&registered)); });
  if (registered != static_cast<IUnknown*>(transfer))
    Broken("the registered service is not the transfer interface");
  if (registered) registered->Release();
  USHORT listen_port = 0;
  layer->ListenPort(&listen_port);

  const WNDCLASSW window_class = {.lpfnWndProc = NotifyProc,
                                  .hInstance = GetModuleHandleW(nullptr),
                                  .lpszClassName = L"SkiffenContractHost"};
  RegisterClassW(&window_class);
  // A message-only window: it is never shown and exists to receive the notify messages.
  const HWND window = CreateWindowW(L"SkiffenContractHost", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, nullptr, nullptr);
  // Window handles carry 32 significant bits in 64-bit Windows as well, so the ULONG that the
  // contract offers loses nothing.
  const ULONG notify = HandleToULong(window);

  // Stays 2 when the mode is neither offer nor fetch.
  int result = 2;
  if (args[3] == L"offer") result = Offer(transfer, args, notify, listen_port);
  if (args[3] == L"fetch") result = Fetch(transfer, args, notify, listen_port, *layer);

  transfer->Release();
  // One uninterrupted piece of work on the frame thread, so no queued message or completion runs
  // between the steps. The plug-in shuts down first, while the services it may call still work.
  // Then the listener stops, and the references that the host still holds to the plug-in's sinks
  // and services are released.
  frame.Run([&] {
    plugin->UninitPlugin();
    layer->Stop();
    frame_service->DropSinks();
    host->Drop();
  });
  plugin->Release();
  object->Release();
  // Has to run on the thread that made the window, which is this one.
  DestroyWindow(window);
  // Skiffen keeps the host until it unloads, and the module stays loaded to the process's end.
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  return Run(argc, argv);
}
