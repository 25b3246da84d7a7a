// seekra_cache_writer FOLDER PREFIX COUNT: caches COUNT music entries named PREFIX0, PREFIX1, ...
// in the content cache of FOLDER, one change at a time, as a second process of the suite would.

#include <cwchar>

#include "common/com/apartment.h"
#include "seekra/content_cache.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  const ovix::com::Apartment apartment;
  ovix::seekra::ContentCache cache(argv[1]);
  const int count = _wtoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    const std::wstring cid = argv[2] + std::to_wstring(i);
    cache.AddRecord(ovix::seekra::MusicRecord{.cid = cid, .song = L"song " + cid});
  }
  return 0;
}
