/*
 * Counts what a process holds: threads from a system snapshot, handles from the system-wide handle
 * table, and private memory from the process itself. Handles in the table carry a type number but
 * no type name, so the code opens a registry key of its own, finds it in the table and takes its
 * number as the one for keys. That key must be open before the table is read, and is subtracted
 * when the process measured is this one.
 */
#include "tests/support/resources.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdint>
#include <vector>

#include "common/base/format.h"
#include "common/base/handle.h"

namespace ovix::test {
namespace {

// The system's table of every open handle, as NtQuerySystemInformation hands it out.
constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
// The status for a buffer that is too small.
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

// The layout is the system's, so the order and sizes of the fields must stay as they are.
struct HandleEntry {
  ULONG process_id;
  BYTE type;
  BYTE flags;
  USHORT handle;
  PVOID object;
  ACCESS_MASK access;
};

// `entries` is declared with one element but runs on for `count` of them in the buffer.
struct HandleTable {
  ULONG count;
  HandleEntry entries[1];
};

// Starts with 1 MiB and doubles while the table does not fit: 1, 2, 4 MiB. Another failure gives
// an empty vector, and the handle counts then stay 0.
std::vector<BYTE> ReadHandleTable() {
  std::vector<BYTE> table(1 << 20);
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status = NtQuerySystemInformation(kSystemHandleInformation, table.data(),
                                                     static_cast<ULONG>(table.size()), &needed);
    if (status == kInfoLengthMismatch) {
      table.resize(table.size() * 2);
      continue;
    }
    if (status != 0) table.clear();
    return table;
  }
}

// The type number of registry keys: that of a key this process opens.
int KeyType(const HandleTable& table, HKEY key) {
  // Cut to 16 bits, the width of the table's handle field.
  const auto value = static_cast<USHORT>(reinterpret_cast<uintptr_t>(key));
  for (ULONG i = 0; i < table.count; ++i) {
    const HandleEntry& entry = table.entries[i];
    if (entry.process_id == GetCurrentProcessId() && entry.handle == value) return entry.type;
  }
  return -1;
}

}  // namespace

Resources ResourcesOf(DWORD process_id) {
  Resources resources;
  // A thread snapshot covers the whole system whatever id is passed, so the owner is compared in
  // the loop.
  const base::UniqueHandle snapshot =
      base::AdoptHandle(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 thread{.dwSize = sizeof thread};
  for (BOOL more = Thread32First(snapshot.get(), &thread); more;
       more = Thread32Next(snapshot.get(), &thread)) {
    if (thread.th32OwnerProcessID == process_id) ++resources.threads;
  }

  HKEY key = nullptr;
  RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &key);
  const std::vector<BYTE> bytes = ReadHandleTable();
  if (!bytes.empty()) {
    const auto& table = *reinterpret_cast<const HandleTable*>(bytes.data());
    // Types are bytes, so -1 matches none: without a key to go by, every handle counts among the
    // others.
    const int key_type = key ? KeyType(table, key) : -1;
    for (ULONG i = 0; i < table.count; ++i) {
      const HandleEntry& entry = table.entries[i];
      if (entry.process_id != process_id) continue;
      if (entry.type == key_type) {
        ++resources.keys;
      } else {
        ++resources.other_handles;
      }
    }
    if (process_id == GetCurrentProcessId() && key) --resources.keys;
  }
  // Closed after the table has been read, or its entry would be missing there.
  if (key) RegCloseKey(key);

  const base::UniqueHandle process(
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id));
  PROCESS_MEMORY_COUNTERS memory{.cb = sizeof memory};
  // Committed private memory; the system reports it in the page file's field.
  if (process && GetProcessMemoryInfo(process.get(), &memory, sizeof memory))
    resources.private_mib = static_cast<double>(memory.PagefileUsage) / (1024 * 1024);
  return resources;
}

std::string Describe(const Resources& resources) {
  return base::Format("%d threads, %d registry keys, %d other handles, %.2f MiB private",
                      resources.threads, resources.keys, resources.other_handles,
                      resources.private_mib);
}

}  // namespace ovix::test
