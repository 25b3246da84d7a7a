/*
 * Builds arrays of task records byte by byte and checks how ReadTaskRecords walks them, then
 * checks the scale and cap of RunningProgress. Append turns a Fields into one record, so a test
 * names just the values that matter to it and can give a record a size that does not fit its
 * content.
 */
#include "marlet/core/task_records.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ovix::marlet {
namespace {

// The defaults make a readable generic record; a case overrides what it wants to break.
struct Fields {
  uint32_t size = kGenericRecordSize;
  uint32_t type = kGenericTaskType;
  uint32_t id = 1;
  int32_t state = kTaskRunning;
  uint64_t completed = 0;
  const wchar_t* name = L"a.exe";
};

void Append(base::ByteWriter& writer, const Fields& f) {
  base::ByteWriter record;
  // The four 32-bit fields take bytes 0 to 15 and the five 64-bit ones 16 to 55, with speed at 24,
  // file size at 40 and completed at 48. Zeros fill up to 104, where the name starts in 16-bit
  // units.
  record.Write<uint32_t>(f.size);
  record.Write<uint32_t>(f.type);
  record.Write<uint32_t>(f.id);
  record.Write<int32_t>(f.state);
  record.Write<uint64_t>(0);
  record.Write<uint64_t>(77);  // speed
  record.Write<uint64_t>(0);
  record.Write<uint64_t>(1000);  // file size
  record.Write<uint64_t>(f.completed);
  for (size_t i = 56; i < 104; ++i) record.Write<uint8_t>(0);
  for (const wchar_t* c = f.name; *c; ++c) record.Write<uint16_t>(*c);
  // A record is as long as its size says, whatever that cuts.
  base::Bytes bytes = record.bytes();
  // At least 4 bytes stay, so a record that claims size 0 still carries the size field to be read.
  bytes.resize(std::max<size_t>(f.size, 4));
  writer.WriteBytes(bytes);
}

TEST(TaskRecordsTest, StepsByEachRecordsSizeAndStopsAtOneThatCannotBeRead) {
  base::ByteWriter writer;
  Append(writer, {.id = 1, .completed = 10, .name = L"one.exe"});
  // Only 40 bytes long, so the third record is found only if the step uses this record's own size.
  Append(writer, {.size = 40, .type = 2, .id = 9});  // of another type: stepped over
  Append(writer, {.size = 2200, .id = 2, .state = 12, .name = L"two.exe"});
  const base::Bytes array = writer.bytes();

  TaskRecords read = ReadTaskRecords(array, 3);
  ASSERT_EQ(read.generic.size(), 2u);
  EXPECT_FALSE(read.stopped_early);
  EXPECT_EQ(read.generic[0].task_id, 1u);
  EXPECT_EQ(read.generic[0].download_speed, 77u);
  EXPECT_EQ(read.generic[0].file_size, 1000u);
  EXPECT_EQ(read.generic[0].completed, 10u);
  EXPECT_EQ(read.generic[0].file_name, L"one.exe");
  EXPECT_EQ(read.generic[1].state, 12);
  EXPECT_EQ(read.generic[1].file_name, L"two.exe");

  // A count larger than the array holds.
  read = ReadTaskRecords(array, 5);
  // The three records are read as before; the fourth finds no bytes left, which is an early stop
  // but not a small generic record.
  EXPECT_EQ(read.generic.size(), 2u);
  EXPECT_TRUE(read.stopped_early);
  EXPECT_FALSE(read.generic_too_small);

  const struct {
    const char* what;
    Fields bad;
    bool too_small;
    // The array ends inside the bad record.
    bool cut;
  } cases[] = {
      {"a generic record too small", {.size = 2000}, true, false},
      {"a record of no size", {.size = 0, .type = 3}, false, false},
      {"a size past the array", {.size = 4000}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    base::ByteWriter bad;
    // A good record on either side of the bad one: the first must be kept and the last must not be
    // reached.
    Append(bad, {.id = 1});
    Append(bad, c.bad);
    Append(bad, {.id = 3});
    base::Bytes bytes = bad.bytes();
    // Append made the bad record its full 4000 bytes long, so the array is cut here to make that
    // size run past the end.
    if (c.cut) bytes.resize(2 * kGenericRecordSize);
    read = ReadTaskRecords(bytes, 3);
    ASSERT_EQ(read.generic.size(), 1u);
    EXPECT_TRUE(read.stopped_early);
    EXPECT_EQ(read.generic_too_small, c.too_small);
  }
}

TEST(TaskRecordsTest, TheRunningProgressStaysBelowTheCompletedValue) {
  const struct {
    uint64_t completed, size;
    int progress;
  } cases[] = {
      {0, 1000, 0},      {500, 1000, 5000},  {989, 1000, 9890}, {990, 1000, 9900},
      {999, 1000, 9900}, {1000, 1000, 9900}, {5, 0, 0},         {1, 3, 3333},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunningProgress(c.completed, c.size), c.progress) << c.completed << "/" << c.size;
  }
}

}  // namespace
}  // namespace ovix::marlet
