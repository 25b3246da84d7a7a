/*
 * Exports a C function that returns the report on a media file as ANSI text in a movable global
 * block, which the caller must free, or null on failure.
 */
#include "common/interfaces/peltrix.h"

#include <cstring>
#include <type_traits>

#include "common/base/handle.h"
#include "common/base/text.h"
#include "platform/peltrix/media_report.h"

extern "C" HGLOBAL __cdecl Peltrix(const char* path) {
  if (!path) return nullptr;
  try {
    const std::optional<std::wstring> report =
        ovix::peltrix::DescribeMediaFile(ovix::base::ToWide(path, CP_ACP));
    if (!report) return nullptr;
    const std::string text = ovix::base::ToNarrow(*report, CP_ACP);
    ovix::base::UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, text.size() + 1));
    if (!memory) return nullptr;
    void* target = GlobalLock(memory.get());
    if (!target) return nullptr;
    std::memcpy(target, text.c_str(), text.size() + 1);
    GlobalUnlock(memory.get());
    return memory.release();
  } catch (...) {
    // No exception may cross the C boundary, so running out of memory also ends as null.
    return nullptr;
  }
}

static_assert(std::is_same_v<decltype(Peltrix), ovix::peltrix::ProbeFunction>);
