#include "haulder/tasks/property_store.h"

#include <algorithm>
#include <cstring>

namespace ovix::haulder {
namespace {

constexpr uint32_t kEndOfTable = 0xFFFFFFFF;
constexpr DWORD kSampleWindow = 6000;

bool Is64Bit(const VARIANT& value) {
  return value.vt == VT_I8 || value.vt == VT_UI8;
}

}  // namespace

bool CopyValue(VARIANT& destination, const VARIANT& source) {
  const bool wide = Is64Bit(source) || Is64Bit(destination);
  if (SUCCEEDED(VariantCopy(&destination, const_cast<VARIANT*>(&source)))) return true;
  if (!wide) return false;
  VariantClear(&destination);
  std::memcpy(&destination, &source, sizeof(VARIANT));
  return true;
}

void CPropertyStore::FitValues() {
  size_t count = 0;
  ForEachRow([&](const PropertyDescriptor&) { ++count; });
  if (count <= values_.size()) return;
  // A derived class's table comes in front of those that the base classes filled.
  std::vector<com::Variant> values(count);
  std::move(values_.begin(), values_.end(), values.end() - static_cast<ptrdiff_t>(values_.size()));
  values_ = std::move(values);
}

int CPropertyStore::IndexOf(uint32_t id, const PropertyDescriptor** found) {
  if (id == kEndOfTable) return -1;
  FitValues();
  int index = 0;
  for (const PropertyMap* map = GetPropertyMap(); map; map = map->next) {
    for (const PropertyDescriptor& row : map->table) {
      if (row.id == id) {
        *found = &row;
        return index;
      }
      ++index;
    }
  }
  return -1;
}

bool CPropertyStore::Set(uint32_t id, const VARIANT& value, bool store) {
  const PropertyDescriptor* row = nullptr;
  const int index = IndexOf(id, &row);
  if (index < 0 || !row->writable) return false;
  const bool result = row->setter ? row->setter(*this, id, value) : true;
  if (!result || !store) return result;
  // The setter may have made the store grow.
  FitValues();
  VARIANT copy{};
  if (!CopyValue(copy, value)) return false;
  values_[static_cast<size_t>(IndexOf(id, &row))] = com::Variant::Adopt(copy);
  return true;
}

bool CPropertyStore::Get(uint32_t id, VARIANT& out) {
  const PropertyDescriptor* row = nullptr;
  const int index = IndexOf(id, &row);
  if (index < 0 || !row->readable) return false;
  if (row->getter) return row->getter(*this, id, out);
  return CopyValue(out, values_[static_cast<size_t>(index)].get());
}

VARIANT* CPropertyStore::FindSlot(uint32_t id) {
  const PropertyDescriptor* row = nullptr;
  const int index = IndexOf(id, &row);
  return index < 0 ? nullptr : &values_[static_cast<size_t>(index)].value();
}

void CSpeedSampler::AddSample(uint64_t value) {
  const DWORD now = clock_();
  if (value != last_value_) {
    last_change_tick_ = now;
    last_value_ = value;
  }
  std::erase_if(samples_, [&](const Sample& sample) { return now - sample.tick > kSampleWindow; });
  samples_.push_back({value, now});
}

void CSpeedSampler::Restart() {
  samples_.clear();
  last_value_ = 0;
}

uint64_t CSpeedSampler::Speed() const {
  if (samples_.size() < 2) return 0;
  const auto elapsed = static_cast<int32_t>(samples_.back().tick - samples_.front().tick);
  if (elapsed < 1) return 0;
  // A counter that falls (a task that started again) has no speed.
  if (samples_.back().value < samples_.front().value) return 0;
  const double bytes = static_cast<double>(samples_.back().value - samples_.front().value);
  // Bytes per millisecond times a thousand, which stays exact where a factor of 0.001 would not.
  return static_cast<uint64_t>(bytes * 1000.0 / elapsed);
}

}  // namespace ovix::haulder
