// The tray icon as its clients and its user meet it: the service in its own process, real input.

#include <windows.h>

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include "common/base/file.h"
#include "common/base/handle.h"
#include "common/base/registry.h"
#include "common/base/services.h"
#include "common/base/strings.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "haulder/tests/service_client.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/input.h"
#include "tests/support/pixels.h"
#include "tests/support/wait.h"

namespace ovix::haulder::test {
namespace {

constexpr UINT kTrayMessage = WM_USER + 100;
constexpr wchar_t kAboutTitle[] = L"Morvane Lumo视频加速器";
constexpr wchar_t kVersionKey[] = L"Software\\Quillon Network\\Lumo";
constexpr wchar_t kPageScheme[] = L"ovixpage";

// Takes a new snapshot at each call, so a restarted service is found under its new id. The name is
// compared without regard to case, the first match wins, and 0 means that no such process runs.
DWORD ServiceProcess() {
  const base::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  // Process32FirstW fails unless dwSize is set beforehand.
  PROCESSENTRY32W entry{.dwSize = sizeof(PROCESSENTRY32W)};
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (base::EqualsNoCase(entry.szExeFile, L"Haulder.exe")) return entry.th32ProcessID;
  }
  return 0;
}

// Carries the question into the EnumWindows callback and the answers back out, through its one
// pointer-sized parameter. A null title matches any caption.
struct WindowSearch {
  DWORD process;
  const wchar_t* window_class;
  const wchar_t* title;
  std::vector<HWND> found;
};

// Hidden windows are collected too, which the tray window and the unseen about box depend on.
// Returning TRUE keeps the enumeration going, so the callers can count the matches as well as find
// one.
BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<WindowSearch*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  wchar_t caption[128] = {};
  GetWindowTextW(window, caption, 128);
  if (process == search.process && std::wstring_view(name) == search.window_class &&
      (!search.title || std::wstring_view(caption) == search.title)) {
    search.found.push_back(window);
  }
  return TRUE;
}

// The service's top-level windows of a class, and with a title when one is given.
std::vector<HWND> ServiceWindows(const wchar_t* window_class, const wchar_t* title = nullptr) {
  WindowSearch search{ServiceProcess(), window_class, title, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// #32768 is the system's window class for menus. The search covers the whole desktop, not just the
// service, so no other program may have a menu open during the test.
HWND VisiblePopupMenu() {
  const HWND menu = FindWindowW(L"#32768", nullptr);
  return menu && IsWindowVisible(menu) ? menu : nullptr;
}

// Gives -1 for a failed call and for a value that is no integer, which keeps both apart from a
// true count of 0.
long TrayRequests(IVrnDownloadManager* manager) {
  com::Variant value;
  if (FAILED(manager->GetDownloadConfig(vrnDownloadCfg_IconTray, value.put()))) return -1;
  return static_cast<long>(com::IntegerOf(value.get()).value_or(-1));
}

// A value of 1 adds a request and 0 withdraws one, so two managers that each send 1 bring the
// count to 2.
bool RequestIcon(IVrnDownloadManager* manager, long value) {
  return SUCCEEDED(manager->SetDownloadConfig(vrnDownloadCfg_IconTray,
                                              com::Variant::Integer(VT_I4, value).get()));
}

class TrayTest : public testing::Test {
 protected:
  // Clicks the icon as the shell reports it, then picks the menu item by its keys.
  void ChooseFromMenu(std::initializer_list<WORD> keys, const wchar_t* screenshot = nullptr) {
    // The tray's window is a hidden dialog without a caption. The about box shares its class and
    // may be hidden too, but its title rules it out.
    const auto windows = ServiceWindows(L"#32770");
    HWND tray = nullptr;
    for (const HWND window : windows)
      if (!IsWindowVisible(window) && GetWindowTextLengthW(window) == 0) tray = window;
    ASSERT_TRUE(tray);
    // Posted rather than sent, so the test does not wait for the handler and is free to press keys
    // while the menu is open. The mouse message travels in the last parameter, as in the shell's
    // own callback.
    PostMessageW(tray, kTrayMessage, 0, WM_RBUTTONUP);
    ASSERT_TRUE(ovix::test::WaitUntil([] { return VisiblePopupMenu() != nullptr; }));
    if (screenshot) ovix::test::SaveScreenshot(screenshot);
    for (const WORD key : keys) ovix::test::PressKeys({key});
    // Without this wait the next call could take the closing menu for its own. A failed assertion
    // here leaves just this helper; the test itself runs on.
    ASSERT_TRUE(ovix::test::WaitUntil([] { return VisiblePopupMenu() == nullptr; }));
  }

  // Declared first and so destroyed last: COM outlives the other members.
  com::Apartment apartment_;
  ovix::test::TemporaryFolder folder_;
  ovix::test::HttpServer server_;
};

TEST_F(TrayTest, KeepsTheServiceWithItsMenuAndAboutBox) {
  // A version left by an earlier run would show the about box in the step that expects it hidden.
  base::RegistryKey::Open(HKEY_LOCAL_MACHINE, kVersionKey, KEY_ALL_ACCESS).DeleteValue(L"version");
  // At 100,000 bytes a second the 4,000,000 bytes take about 40 seconds, so the download is still
  // moving when the menu closes.
  server_.Route("/slow.bin",
                {.body = ovix::test::RandomBytes(4'000'000), .bytes_per_second = 100'000});
  {
    Client first;
    Client second;
    ASSERT_TRUE(RequestIcon(first.manager.get(), 1));
    ASSERT_TRUE(RequestIcon(second.manager.get(), 1));
    EXPECT_EQ(TrayRequests(first.manager.get()), 2);
    // One window, whoever asks.
    EXPECT_EQ(ServiceWindows(L"#32770").size(), 1u);

    // While the menu is open no heartbeat reaches a client.
    const auto task = first.CreateTask(server_.Url(L"/slow.bin"), folder_.path());
    ASSERT_EQ(task->Start(), S_OK);
    auto& records = first.sink->records;
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return records.size() >= 2; }));
    const HWND tray = ServiceWindows(L"#32770").front();
    PostMessageW(tray, kTrayMessage, 0, WM_RBUTTONUP);
    ASSERT_TRUE(ovix::test::WaitUntil([] { return VisiblePopupMenu() != nullptr; }));
    ovix::test::SaveScreenshot(L"haulder_tray_menu");
    // Counted with the menu already open. No growth during three seconds, then growth after
    // Escape, ties the pause to the menu and not to a finished task.
    const size_t before = records.size();
    ovix::test::PumpFor(std::chrono::milliseconds(3000));
    EXPECT_EQ(records.size(), before);
    ovix::test::PressKeys({VK_ESCAPE});
    ASSERT_TRUE(ovix::test::WaitUntil([] { return VisiblePopupMenu() == nullptr; }));
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return records.size() > before; }));
    ASSERT_EQ(task->Stop(), S_OK);

    // Without the product's version the about box stays hidden.
    ChooseFromMenu({'A'});
    // There is no event to wait for when nothing should appear, hence a fixed pause. The box must
    // exist by then, yet be invisible.
    ovix::test::PumpFor(std::chrono::milliseconds(500));
    auto about = ServiceWindows(L"#32770", kAboutTitle);
    ASSERT_EQ(about.size(), 1u);
    EXPECT_FALSE(IsWindowVisible(about[0]));

    ASSERT_TRUE(base::RegistryKey::Create(HKEY_LOCAL_MACHINE, kVersionKey)
                    .WriteString(L"version", L"6.1.0.2"));
    ChooseFromMenu({'A'});
    ChooseFromMenu({'A'});
    // The window is looked up again at each poll, and two choices from the menu must still leave
    // exactly one box.
    ASSERT_TRUE(ovix::test::WaitUntil([&] {
      about = ServiceWindows(L"#32770", kAboutTitle);
      return about.size() == 1 && IsWindowVisible(about[0]);
    }));
    wchar_t text[256] = {};
    GetWindowTextW(GetDlgItem(about[0], 201), text, 256);
    EXPECT_TRUE(std::wstring_view(text).starts_with(L"Morvane Lumo视频加速器 2008 版本：6.1.0.2"))
        << base::ToUtf8(text);
    ovix::test::PumpFor(std::chrono::milliseconds(300));
    ovix::test::SaveScreenshot(L"haulder_about_box");
    RECT ok{};
    GetWindowRect(GetDlgItem(about[0], IDOK), &ok);
    ovix::test::Click({(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
    // The search lists hidden windows as well, so an empty result means that the box is gone, not
    // just out of sight.
    ASSERT_TRUE(
        ovix::test::WaitUntil([&] { return ServiceWindows(L"#32770", kAboutTitle).empty(); }));

    // The two web pages open through the shell at the addresses that the settings give: here a
    // scheme whose handler notes what it was asked to open.
    const std::wstring opened = folder_ / L"opened.txt";
    ASSERT_TRUE(base::RegistryKey::Create(HKEY_CLASSES_ROOT, kPageScheme)
                    .WriteString(L"URL Protocol", L""));
    // The handler appends, so the file keeps both addresses; was_opened therefore searches for its
    // page anywhere in the text.
    ASSERT_TRUE(base::RegistryKey::Create(HKEY_CLASSES_ROOT,
                                          std::wstring(kPageScheme) + L"\\shell\\open\\command")
                    .WriteString(nullptr, L"cmd.exe /c echo %1>>\"" + opened + L"\""));
    ovix::test::SetService(base::Service::kDownloadPage, std::wstring(kPageScheme) + L"://pages");
    ovix::test::SetService(base::Service::kHomePage, std::wstring(kPageScheme) + L"://home/");
    const auto was_opened = [&](std::string_view page) {
      return ovix::test::WaitUntil([&] {
        return base::FileExists(opened) &&
               ovix::test::ReadWholeFile(opened).find(page) != std::string::npos;
      });
    };
    // One Down selects the first item and two select the second, as the menu opens with nothing
    // selected.
    ChooseFromMenu({VK_DOWN, VK_RETURN});
    EXPECT_TRUE(was_opened("ovixpage://pages/index.htm?tag=1"));
    ChooseFromMenu({VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_TRUE(was_opened("ovixpage://home/?id=66"));
    ovix::test::SetService(base::Service::kDownloadPage, L"");
    ovix::test::SetService(base::Service::kHomePage, L"");

    // One request withdrawn leaves the icon.
    ASSERT_TRUE(RequestIcon(second.manager.get(), 0));
    EXPECT_EQ(TrayRequests(first.manager.get()), 1);
  }
  // With the icon shown, the service outlives its clients, and even a fast quit.
  ovix::test::PumpFor(std::chrono::milliseconds(7000));
  ASSERT_TRUE(ServiceRunning());
  // Opening, unlike creating, succeeds just when the event already exists.
  const base::UniqueHandle fast_quit(
      OpenEventW(EVENT_MODIFY_STATE, FALSE, L"_PELLCOURT_FASTQUIT_EVENT_"));
  ASSERT_TRUE(fast_quit);
  SetEvent(fast_quit.get());
  ovix::test::PumpFor(std::chrono::milliseconds(2000));
  ASSERT_TRUE(ServiceRunning());

  Client last;
  // The first client is gone, but the request it made still counts.
  EXPECT_EQ(TrayRequests(last.manager.get()), 1);
  // The menu's last item takes the icon away for everyone.
  ChooseFromMenu({'X'});
  EXPECT_EQ(TrayRequests(last.manager.get()), 0);
  // Withdrawing at zero succeeds and leaves 0; the count does not drop below it.
  ASSERT_TRUE(RequestIcon(last.manager.get(), 0));
  EXPECT_EQ(TrayRequests(last.manager.get()), 0);
}

}  // namespace
}  // namespace ovix::haulder::test
