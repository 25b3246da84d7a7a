/*
 * Judges played sound from the sandbox's raw recording. The samples are read from the file, the
 * whole of it or its end, and Measure cuts off the quiet before and after to get loudness and
 * pitch from the rest.
 */
#include "tests/support/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace ovix::test {

namespace {

// The sandbox records 8 kHz mono s16le.
constexpr size_t kSamplesPerSecond = 8000;

// The last `limit` samples recorded.
std::vector<int16_t> RecordedSamples(size_t limit) {
  const std::string raw = ReadWholeFile(L"C:\\sound.raw");
  // Two bytes a sample; an odd byte at the end is left out. With 101 bytes and a limit of 10, the
  // copy starts at byte 80 and ends at byte 100.
  const size_t count = std::min(raw.size() / 2, limit);
  std::vector<int16_t> samples(count);
  memcpy(samples.data(), raw.data() + raw.size() / 2 * 2 - count * 2, count * 2);
  return samples;
}

Sound Measure(const std::vector<int16_t>& samples) {
  Sound sound;
  // The recording runs before and after the item: only the loud stretch counts.
  const auto loud = [](int16_t sample) { return std::abs(sample) > 1000; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  // base() of the reverse search is one past the last loud sample. With no loud sample, `first` is
  // the end and `last` the beginning, and the result stays zero.
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  if (first >= last) return sound;
  double sum = 0;
  int crossings = 0;
  for (auto sample = first; sample != last; ++sample) {
    sum += static_cast<double>(*sample) * *sample;
    // A tone changes sign twice a cycle, so 1000 Hz gives about 2000 crossings a second. The first
    // sample has none before it in the stretch to compare with.
    if (sample != first && (*sample >= 0) != (sample[-1] >= 0)) ++crossings;
  }
  const double seconds = double(last - first) / kSamplesPerSecond;
  sound.rms = std::sqrt(sum / (last - first));
  sound.crossings_per_second = crossings / seconds;
  return sound;
}

}  // namespace

Sound RecordedSound() {
  return Measure(RecordedSamples(SIZE_MAX));
}

Sound RecentSound(std::chrono::milliseconds span) {
  // 500 ms are 4000 samples.
  return Measure(RecordedSamples(size_t(span.count()) * kSamplesPerSecond / 1000));
}

}  // namespace ovix::test
