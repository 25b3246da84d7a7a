/*
 * Turns a byte array of variable-sized records into TaskRecord values and works out a task's
 * progress figure. ReadTaskRecords walks the array, checks a record's stated size and only then
 * passes its bytes to ReadGeneric, whose fixed offsets rely on that check.
 */
#include "marlet/core/task_records.h"

#include <algorithm>

namespace ovix::marlet {
namespace {

// Size, type, id and state: the least that any record carries.
constexpr size_t kRecordHead = 16;
constexpr size_t kSpeedOffset = 24;
constexpr size_t kFileSizeOffset = 40;
constexpr size_t kFileNameOffset = 104;
constexpr int kRunningCeiling = 9900;

TaskRecord ReadGeneric(base::ByteSpan record) {
  base::ByteReader reader(record);
  reader.Skip(4);
  TaskRecord read;
  read.type = reader.Read<uint32_t>();
  read.task_id = reader.Read<uint32_t>();
  read.state = reader.Read<int32_t>();
  reader.Skip(kSpeedOffset - kRecordHead);
  read.download_speed = reader.Read<uint64_t>();
  reader.Skip(kFileSizeOffset - reader.position());
  read.file_size = reader.Read<uint64_t>();
  read.completed = reader.Read<uint64_t>();
  reader.Skip(kFileNameOffset - reader.position());
  const std::wstring name = reader.ReadUtf16(static_cast<uint32_t>(reader.remaining() / 2));
  read.file_name = name.substr(0, name.find(L'\0'));
  return read;
}

}  // namespace

TaskRecords ReadTaskRecords(base::ByteSpan bytes, long count) {
  TaskRecords records;
  size_t at = 0;
  for (long i = 0; i < count; ++i) {
    if (bytes.size() - at < kRecordHead) {
      records.stopped_early = true;
      break;
    }
    base::ByteReader head(bytes.subspan(at, kRecordHead));
    const uint32_t size = head.Read<uint32_t>();
    const uint32_t type = head.Read<uint32_t>();
    const size_t least = type == kGenericTaskType ? kGenericRecordSize : kRecordHead;
    // With least at 16 or more, a size of 0 is refused, so the walk moves forward; the upper bound
    // keeps at within the array, so the subtractions cannot wrap.
    if (size < least || size > bytes.size() - at) {
      records.stopped_early = true;
      records.generic_too_small = type == kGenericTaskType && size < least;
      break;
    }
    if (type == kGenericTaskType) records.generic.push_back(ReadGeneric(bytes.subspan(at, size)));
    at += size;
  }
  return records;
}

int RunningProgress(uint64_t completed, uint64_t file_size) {
  if (file_size == 0) return 0;
  const double share = static_cast<double>(completed) * 10000.0 / static_cast<double>(file_size);
  // Capped before the cast, as a double beyond int's range must not be converted: 1 of 3 gives
  // 3333, and 995 of 1000 gives 9950, held at 9900.
  return share >= kRunningCeiling ? kRunningCeiling : std::max(0, static_cast<int>(share));
}

}  // namespace ovix::marlet
