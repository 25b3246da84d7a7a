#pragma once

#include <windows.h>

#include <oaidl.h>

#include <cstdint>
#include <span>
#include <vector>

#include "common/com/variant.h"

namespace ovix::haulder {

class CPropertyStore;

// One row of a property table: a task property or a configuration key.
struct PropertyDescriptor {
  using Setter = bool (*)(CPropertyStore& store, uint32_t id, const VARIANT& value);
  using Getter = bool (*)(CPropertyStore& store, uint32_t id, VARIANT& out);

  uint32_t id;
  bool readable;
  bool writable;
  // The apply class of a configuration key; no effect in the task tables.
  uint8_t apply_class;
  Setter setter;
  Getter getter;
};

// A class's table and the map of its base class, which it chains to.
struct PropertyMap {
  const PropertyMap* next;
  std::span<const PropertyDescriptor> table;
};

// A VARIANT for each row of a chain of tables, with the rows' setters and getters. Every task
// property and every configuration key lives in one.
class CPropertyStore {
 public:
  CPropertyStore() = default;
  CPropertyStore(const CPropertyStore&) = delete;
  CPropertyStore& operator=(const CPropertyStore&) = delete;
  virtual ~CPropertyStore() = default;

  // A setter's answer decides; a writable row without one takes the value. With `store` the value
  // is kept when the answer is yes.
  bool Set(uint32_t id, const VARIANT& value, bool store);
  // A getter alone answers; a row without one gives a copy of its value.
  bool Get(uint32_t id, VARIANT& out);
  // The row's kept value, or null.
  VARIANT* FindSlot(uint32_t id);

  // Walks every row of the chain in order.
  template <class Visit>
  void ForEachRow(Visit visit) {
    for (const PropertyMap* map = GetPropertyMap(); map; map = map->next)
      for (const PropertyDescriptor& row : map->table) visit(row);
  }

 protected:
  virtual const PropertyMap* GetPropertyMap() const = 0;

 private:
  // The slot of a row, counted along the chain; -1 when the id has none.
  int IndexOf(uint32_t id, const PropertyDescriptor** row);
  void FitValues();

  std::vector<com::Variant> values_;
};

// Copies a VARIANT; 64-bit integers are copied as they stand where the platform's copy refuses
// them.
bool CopyValue(VARIANT& destination, const VARIANT& source);

// Bytes per second over the last six seconds of a growing counter.
class CSpeedSampler {
 public:
  using Clock = DWORD(WINAPI*)();

  explicit CSpeedSampler(Clock clock = &GetTickCount) : clock_(clock) {}

  void AddSample(uint64_t value);
  uint64_t Speed() const;

  DWORD last_change_tick() const { return last_change_tick_; }
  void Touch() { last_change_tick_ = clock_(); }
  // Forgets the samples of a counter that is gone: the engine counts a new task's bytes from 0, so
  // samples of the last run would show no speed, or too little, for a whole window.
  void Restart();

 private:
  struct Sample {
    uint64_t value;
    DWORD tick;
  };

  Clock clock_;
  DWORD last_change_tick_ = clock_();
  uint64_t last_value_ = 0;
  std::vector<Sample> samples_;
};

}  // namespace ovix::haulder
