// The plug-in unloaded by its host while a file is on its way: the transfer ends quietly, its
// connection closes, and the host lives on.

#include <gtest/gtest.h>

#include <atomic>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/com_utility/tag_string.h"
#include "common/interfaces/skiffen.h"
#include "platform/plugin_host/plugin_host.h"
#include "plugins/skiffen/tests/scripted_sender.h"
#include "tests/support/files.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace ovix::skiffen {
namespace {

using com_utility::ToTag;

TEST(SkiffenUnloadTest, UnloadingMidTransferEndsItQuietlyAndClosesTheConnection) {
  const test::TemporaryFolder folder;
  ScriptedSender sender{test::RandomBytes(2 * 1024 * 1024, 30)};
  sender.delay_ms = 10;
  std::atomic<int> served = 0;
  test::TcpServer peer([&](test::TcpConnection& connection) {
    sender.Serve(connection);
    ++served;
  });
  const HWND window =
      CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  const std::wstring save_path = folder / L"unloaded.bin";
  {
    plugin_host::PluginHost host({.folder = base::ProgramFolder(),
                                  .plugins = {{L"Skiffen.dll", CLSID_IMDataTransfer}},
                                  .settings_path = folder / L"Dunmere.ini",
                                  .store_path = folder / L"DunmereStat.dat",
                                  .transfer_address = "127.0.0.1"});
    ASSERT_EQ(host.Load(), 1u);
    com::Ptr<IIMDataTransfer> transfer;
    ASSERT_TRUE(host.frame().Run(
        [&] { host.host()->QueryService(IID_IIMDataTransfer, transfer.put_void()); }));
    ASSERT_TRUE(transfer);
    const std::string tcid(20, 't');
    const std::string save = base::ToNarrow(save_path);
    ULONG task = 0;
    ASSERT_EQ(transfer->InitRecv(ToTag("127.0.0.1"), peer.port(), {}, 0, {}, 0, {}, 0, ToTag(tcid),
                                 sender.content.size(), ToTag(save), HandleToULong(window), &task),
              S_OK);
    ASSERT_EQ(transfer->StartRecv(task), S_OK);
    ASSERT_TRUE(
        test::WaitUntil([&] { return base::FileSize(save_path + L".wxq").value_or(0) > 0; }));
    transfer.reset();
    host.Unload();
  }
  // The sender saw its connection end, and no file took the save path.
  EXPECT_TRUE(test::WaitUntil([&] { return served == 1; }));
  EXPECT_FALSE(base::FileExists(save_path));
  // Nor did the task report an end: the caller ended it.
  Sleep(200);
  MSG message;
  while (PeekMessageW(&message, window, 2025, 2025, PM_REMOVE)) {
    const uint32_t event = static_cast<uint32_t>(message.lParam) >> 28;
    EXPECT_NE(event, 0u);
    EXPECT_NE(event, 1u);
  }
  DestroyWindow(window);
}

}  // namespace
}  // namespace ovix::skiffen
