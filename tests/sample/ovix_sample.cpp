// The player against every outside server, played on the loopback address with generated content,
// so that its online panels can be seen without any set-up. Run from a copy of the program folder:
// it writes Services.ini and Hubrin.ini there, and the servers end when the player does.

#include <windows.h>

#include <exception>

#include "common/base/data_folder.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "tests/support/online_services.h"
#include "tests/support/process.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  try {
    ovix::test::OnlineServices services;
    services.WriteSettings();
    services.InstallCatalogue(ovix::base::DataRootFolder() + L"vod\\");
    const ovix::test::Process player(ovix::base::ProgramFolder() + L"Ovix.exe");
    WaitForSingleObject(player.handle(), INFINITE);
    return 0;
  } catch (const std::exception& error) {
    MessageBoxW(nullptr, ovix::base::ToWide(error.what(), CP_UTF8).c_str(), L"ovix_sample",
                MB_ICONERROR);
    return 1;
  }
}
