#include "common/base/fault_guard.h"

namespace ovix::base {
namespace {

// GCC's own C++ exceptions, raised as structured exceptions on x64; they belong to its handlers.
constexpr DWORD kGccCodes[] = {0x20474343, 0x21474343, 0x22474343};

bool IsCppException(DWORD code) {
  for (const DWORD gcc : kGccCodes)
    if (code == gcc) return true;
  return false;
}

constexpr DWORD kUnwinding = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;

// Guards that fault on two threads at once take turns to read the filter: otherwise the second
// could read the null that the first has just set, and put that back for good.
SRWLOCK filter_lock = SRWLOCK_INIT;

// The filter that SetUnhandledExceptionFilter installed, which the system would call last. Read
// by setting it back at once: the system offers no other way. UnhandledExceptionFilter itself
// would call it too, but goes on to the system's error report or a debugger whenever the filter
// answers EXCEPTION_CONTINUE_SEARCH, as a crash reporter does, and so ends the guard's promise.
LONG HandToUnhandledFilter(EXCEPTION_RECORD* record, CONTEXT* context) {
  AcquireSRWLockExclusive(&filter_lock);
  const LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
  SetUnhandledExceptionFilter(filter);
  ReleaseSRWLockExclusive(&filter_lock);
  EXCEPTION_POINTERS pointers{record, context};
  return filter ? filter(&pointers) : EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

#if defined(__i386__)

namespace {

struct GuardFrame {
  // First: the system finds the frame through it.
  EXCEPTION_REGISTRATION_RECORD record;
  void* jump[5];
};

EXCEPTION_DISPOSITION NTAPI OnGuardedException(EXCEPTION_RECORD* record, void* frame,
                                               CONTEXT* context, void*) {
  if ((record->ExceptionFlags & kUnwinding) || IsCppException(record->ExceptionCode))
    return ExceptionContinueSearch;
  if (HandToUnhandledFilter(record, context) == EXCEPTION_CONTINUE_EXECUTION)
    return ExceptionContinueExecution;
  auto* guard = static_cast<GuardFrame*>(frame);
  // The records of the skipped frames leave the chain, each told of the unwind first.
  RtlUnwind(&guard->record, nullptr, record, nullptr);
  // Values that the faulting code had on the floating-point stack would stay there for good, and
  // a few such faults would leave no room for any calculation after them. Freeing the registers
  // keeps the control word, and so the precision and rounding that the process chose.
  asm volatile(
      "ffree %%st(0)\n\tffree %%st(1)\n\tffree %%st(2)\n\tffree %%st(3)\n\t"
      "ffree %%st(4)\n\tffree %%st(5)\n\tffree %%st(6)\n\tffree %%st(7)" ::
          : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  __builtin_longjmp(guard->jump, 1);
}

// The head of the thread's handler chain, the first word of its thread block at fs:[0].
EXCEPTION_REGISTRATION_RECORD* ChainHead() {
  EXCEPTION_REGISTRATION_RECORD* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetChainHead(EXCEPTION_REGISTRATION_RECORD* head) {
  asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

// Unlinks the record however the body is left, a C++ exception included.
class Registration {
 public:
  explicit Registration(GuardFrame& frame) : frame_(frame) {
    frame_.record.Next = ChainHead();
    frame_.record.Handler = &OnGuardedException;
    SetChainHead(&frame_.record);
  }
  ~Registration() { SetChainHead(frame_.record.Next); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  GuardFrame& frame_;
};

}  // namespace

HRESULT CallGuarded(GuardedCall call, void* context) {
  GuardFrame frame{};
  if (__builtin_setjmp(frame.jump)) {
    // Back from a fault: the unwind left this record at the head of the chain.
    SetChainHead(frame.record.Next);
    return E_FAIL;
  }
  const Registration registration(frame);
  return call(context);
}

#elif defined(__x86_64__)

extern "C" {
HRESULT ovix_call_guarded(GuardedCall call, void* context);
extern char ovix_guard_resume[];
EXCEPTION_DISPOSITION ovix_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                         DISPATCHER_CONTEXT* dispatcher);
}

// The routine whose unwind data carries the handler. Its frame is 40 bytes below the return
// address, so that the call inside it finds the stack aligned to 16 and with its home space. The
// unwind puts back the floating-point state of the fault, so the registers of the floating-point
// stack are freed where it resumes; after a normal return they are free already.
asm(R"(
  .text
  .globl ovix_call_guarded
  .globl ovix_guard_resume
  .def ovix_call_guarded; .scl 2; .type 32; .endef
  .seh_proc ovix_call_guarded
ovix_call_guarded:
  subq $40, %rsp
  .seh_stackalloc 40
  .seh_endprologue
  .seh_handler ovix_guard_handler, @except
  movq %rcx, %rax
  movq %rdx, %rcx
  call *%rax
ovix_guard_resume:
  ffree %st(0)
  ffree %st(1)
  ffree %st(2)
  ffree %st(3)
  ffree %st(4)
  ffree %st(5)
  ffree %st(6)
  ffree %st(7)
  addq $40, %rsp
  ret
  .seh_endproc
)");

EXCEPTION_DISPOSITION ovix_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                         DISPATCHER_CONTEXT* dispatcher) {
  if ((record->ExceptionFlags & kUnwinding) || IsCppException(record->ExceptionCode))
    return ExceptionContinueSearch;
  if (HandToUnhandledFilter(record, context) == EXCEPTION_CONTINUE_EXECUTION)
    return ExceptionContinueExecution;
  // Resumes the guard's routine at its end with E_FAIL in rax; does not return.
  RtlUnwindEx(frame, ovix_guard_resume, record,
              reinterpret_cast<void*>(static_cast<ULONG_PTR>(static_cast<ULONG>(E_FAIL))), context,
              dispatcher->HistoryTable);
  return ExceptionContinueSearch;
}

HRESULT CallGuarded(GuardedCall call, void* context) {
  return ovix_call_guarded(call, context);
}

#else
#error "A guard for this processor is missing."
#endif

}  // namespace ovix::base
