#pragma once

#include <windows.h>

#include <string>

namespace ovix::test {

// What a process holds of the system, as another process sees it. Registry keys are counted apart
// from the other handles. The system gives no count of another process's GDI objects here
// (GetGuiResources answers 0), so there is none.
struct Resources {
  int threads = 0;
  int keys = 0;
  int other_handles = 0;
  // Private memory: the committed memory of no file, in MiB.
  double private_mib = 0;
};

Resources ResourcesOf(DWORD process_id);

std::string Describe(const Resources& resources);

}  // namespace ovix::test
