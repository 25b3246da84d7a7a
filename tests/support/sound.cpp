#include "tests/support/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace ovix::test {

Sound RecordedSound() {
  // The sandbox records 8 kHz mono s16le.
  const std::string raw = ReadWholeFile(L"C:\\sound.raw");
  const size_t count = raw.size() / 2;
  Sound sound;
  if (count == 0) return sound;
  std::vector<int16_t> samples(count);
  memcpy(samples.data(), raw.data(), count * 2);
  // The recording runs before and after the item: only the loud stretch counts.
  const auto loud = [](int16_t sample) { return std::abs(sample) > 1000; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  if (first >= last) return sound;
  double sum = 0;
  int crossings = 0;
  for (auto sample = first; sample != last; ++sample) {
    sum += static_cast<double>(*sample) * *sample;
    if (sample != first && (*sample >= 0) != (sample[-1] >= 0)) ++crossings;
  }
  const double seconds = (last - first) / 8000.0;
  sound.rms = std::sqrt(sum / (last - first));
  sound.crossings_per_second = crossings / seconds;
  return sound;
}

}  // namespace ovix::test
