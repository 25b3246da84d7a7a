#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/bytes.h"

// The task records that the download service sends with each TasksChanges, as this client reads
// them. No Windows header: the reader takes outside bytes.
namespace ovix::marlet {

inline constexpr uint32_t kGenericTaskType = 1;
inline constexpr size_t kGenericRecordSize = 2168;

enum TaskRecordState : int32_t { kTaskInitial = -1, kTaskRunning = 0, kTaskCompleted = 11 };

struct TaskRecord {
  uint32_t type = 0;
  uint32_t task_id = 0;
  int32_t state = 0;
  uint64_t download_speed = 0;
  uint64_t file_size = 0;
  uint64_t completed = 0;
  std::wstring file_name;
};

struct TaskRecords {
  // Generic records only; others are stepped over.
  std::vector<TaskRecord> generic;
  // The walk stopped early at a record whose size was too small for its kind or ran past the
  // array: what followed it cannot be found.
  bool stopped_early = false;
  // That record was a generic one shorter than a generic record.
  bool generic_too_small = false;
};

// Up to `count` records from the array, each stepped over by its own size.
TaskRecords ReadTaskRecords(base::ByteSpan bytes, long count);

// A running codec task's progress in hundredths of a percent, held below 9900 so that only the
// completed state reaches 10000.
int RunningProgress(uint64_t completed, uint64_t file_size);

}  // namespace ovix::marlet
