// A client of the download service that starts one download and then waits to be killed, so that
// a test can show what its sudden end does to the other clients.
//
//   haulder_killed_client.exe URL FOLDER MARKER

#include <windows.h>

#include <cstdio>

#include "common/com/apartment.h"
#include "haulder/tests/service_client.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    fputs("usage: haulder_killed_client URL FOLDER MARKER\n", stderr);
    return 2;
  }
  const ovix::com::Apartment apartment;
  try {
    ovix::haulder::test::Client client;
    const auto task = client.CreateTask(argv[1], argv[2]);
    if (!task || FAILED(task->Start())) return 1;
    ovix::test::WriteWholeFile(argv[3], "");
    // Serves the sink's events until the test ends this process.
    ovix::test::PumpFor(std::chrono::minutes(2));
  } catch (const std::exception& error) {
    fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
