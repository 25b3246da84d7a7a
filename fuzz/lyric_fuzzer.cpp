// Time-tagged lyric text from the content server or a lyric file.
#include <cstdint>
#include <cstdlib>

#include "cantil/lyric_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ovix::cantil::LyricStore store;
  store.ParseUtf16({data, size});
  uint32_t previous = 0;
  for (uint32_t line = 1; line <= store.count(); ++line) {
    // Entries are in time order, and each one is found at its own time (the first time of all
    // always finds the first entry).
    const uint32_t time = store.TimeAt(line);
    if (time < previous) std::abort();
    if (time != store.TimeAt(1) && store.FindLineAtTime(time) < line) std::abort();
    previous = time;
    store.GetLineAt(line);
  }
  store.GetDisplayText();
  return 0;
}
