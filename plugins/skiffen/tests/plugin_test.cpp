/*
 * Drives the plugin object through its COM interfaces inside a plugin host and checks its
 * identity, its inbound sink, the receive requests it refuses, the offer and withdrawal of a file,
 * and its settings. PluginTest loads the host and runs InitPlugin and UninitPlugin on the frame
 * thread, while the tests mostly call the plugin straight from their own thread. No file is
 * transferred: outcomes are read from return codes, out parameters, a Collector, and the uploader
 * and setting singletons. Those singletons outlive a single test, so a test must set the state it
 * depends on.
 */
#include "plugins/skiffen/plugin.h"

#include <gtest/gtest.h>

#include "common/base/text.h"
#include "common/com/object.h"
#include "common/com_utility/tag_string.h"
#include "platform/plugin_host/plugin_host.h"
#include "plugins/skiffen/accept_controller.h"
#include "plugins/skiffen/comwrapper/com_instance_factory.h"
#include "plugins/skiffen/file_utility.h"
#include "plugins/skiffen/skiffen_setting.h"
#include "plugins/skiffen/skiffen_task_msg.h"
#include "plugins/skiffen/skiffen_uploader.h"
#include "tests/support/files.h"

namespace ovix::skiffen {
namespace {

using com_utility::ToTag;

// Keeps the last string it was given and counts the calls, so that a test can tell a setter that
// was never called from one that was handed an empty string.
class Collector : public com::Object<IStringSetter> {
 public:
  STDMETHODIMP SetString(tagSTRING s) override {
    ++calls;
    // Copied by length, not up to a terminator: a raw content id may contain zero bytes.
    text.assign(s.str, s.len);
    return S_OK;
  }
  int calls = 0;
  std::string text;
};

class PluginTest : public testing::Test {
 protected:
  PluginTest() {
    host_.Load();
    OnFrame([&] { EXPECT_EQ(plugin_->InitPlugin(host_.host()), S_OK); });
  }
  ~PluginTest() override {
    // The plugin is shut down before the message sender and the factory are destroyed, and on the
    // same thread that initialized it. The next test then creates its own.
    OnFrame([&] {
      EXPECT_EQ(plugin_->UninitPlugin(), S_OK);
      destroy_msg_sender_for_testing();
      ComInstanceFactory::destroy_for_testing();
    });
  }

  template <class Body>
  void OnFrame(Body body) {
    // A failed assertion here leaves OnFrame alone, not the calling test. Callers read what the
    // body wrote as soon as this returns, so they depend on Run having finished the body.
    ASSERT_TRUE(host_.frame().Run([&] { body(); }));
  }

  HRESULT InitRecv(tagSTRING tcid, const std::string& save, ULONG* task) {
    return plugin_->InitRecv(ToTag("127.0.0.1"), 1, {}, 0, {}, 0, {}, 0, tcid, 100, ToTag(save), 0,
                             task);
  }

  // Declaration order matters: host_ is built from this folder's path, and members are destroyed
  // in reverse, so the plugin reference goes first, then the host, then the folder.
  const test::TemporaryFolder folder_;
  plugin_host::PluginHost host_{
      {.folder = folder_.path(), .plugins = {}, .transfer_address = "127.0.0.1"}};
  const com::Ptr<CIMDataTransfer> plugin_ = com::Ptr<CIMDataTransfer>::Adopt(new CIMDataTransfer);
};

TEST_F(PluginTest, TheHostFindsTheTransferInterfaceByItsId) {
  OnFrame([&] {
    com::Ptr<IIMDataTransfer> found;
    EXPECT_EQ(host_.host()->QueryService(IID_IIMDataTransfer, found.put_void()), S_OK);
    EXPECT_EQ(found.get(), static_cast<IIMDataTransfer*>(plugin_.get()));
  });
  com::Ptr<IDownloadLibPlugin> entry;
  EXPECT_EQ(plugin_->QueryInterface(IID_IDownloadLibPlugin, entry.put_void()), S_OK);
}

TEST_F(PluginTest, TheObjectAndTheInboundSinkAnswerTheIdsAHostAsksBy) {
  // The transfer interface is the object's identity, also as the class factory makes it.
  com::Ptr<IUnknown> identity;
  EXPECT_EQ(plugin_->QueryInterface(IID_IUnknown, identity.put_void()), S_OK);
  EXPECT_EQ(identity.get(), static_cast<IIMDataTransfer*>(plugin_.get()));
  com::Ptr<IUnknown> made;
  // ASSERT rather than EXPECT, because the next line goes through the pointer that was made.
  ASSERT_EQ(com_utility::Construct<CIMDataTransfer>(IID_IUnknown, made.put_void()), S_OK);
  EXPECT_EQ(made.get(), made.As<IIMDataTransfer>().get());

  // The inbound sink is itself under any id, and judges a stream by its first four bytes alone.
  constexpr GUID kAnyId = {0x1234, 0x5678, 0x9ABC, {1, 2, 3, 4, 5, 6, 7, 8}};
  com::Ptr<IP2pAcceptSink> sink;
  ASSERT_EQ(skiffen_accept_sink()->QueryInterface(kAnyId, sink.put_void()), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(sink.get()), skiffen_accept_sink());
  ULONG priority = 0;
  EXPECT_EQ(sink->GetPriority(&priority), S_OK);
  EXPECT_EQ(priority, 40u);
  const struct {
    BYTE first[4];
    HRESULT claimed;
  } kStreams[] = {{{0xC5, 0x48, 0xB6, 0x32}, S_OK}, {{0x32, 0xB6, 0x48, 0xC5}, S_FALSE}};
  // The length passed is 0, yet the first row is claimed. The second row has the same four bytes
  // reversed, so their order counts too.
  for (const auto& stream : kStreams) EXPECT_EQ(sink->Test(stream.first, 0), stream.claimed);
}

TEST_F(PluginTest, ReceiveRequestsThatCannotBeTakenAreRefused) {
  const std::string tcid(20, 'c');
  const std::string save = base::ToNarrow(folder_ / L"a.bin");
  ULONG task = 0;
  // A content id is exactly 20 bytes, so 19 and 21 test both sides of the limit. The temporary
  // string in the second call lives until that call has returned.
  EXPECT_EQ(InitRecv({19, tcid.data()}, save, &task), E_INVALIDARG);
  EXPECT_EQ(InitRecv({21, (tcid + "x").data()}, save, &task), E_INVALIDARG);
  EXPECT_EQ(InitRecv(ToTag(tcid), save, nullptr), E_INVALIDARG);
  EXPECT_EQ(plugin_->InitRecv({9, nullptr}, 1, {}, 0, {}, 0, {}, 0, ToTag(tcid), 100, ToTag(save),
                              0, &task),
            E_INVALIDARG);
  EXPECT_EQ(task, 0u) << "no task was made";

  ASSERT_EQ(InitRecv(ToTag(tcid), save, &task), S_OK);
  EXPECT_NE(task, 0u);
  ULONG second = 0;
  EXPECT_EQ(InitRecv(ToTag(tcid), save, &second), E_INVALIDARG) << "the save path is in use";

  EXPECT_EQ(plugin_->StartRecv(task + 1000), E_INVALIDARG);
  EXPECT_EQ(plugin_->PauseRecv(task + 1000), E_INVALIDARG);
  EXPECT_EQ(plugin_->StartDownloadRelay(task + 1000, {}, 0, {}, 0, {}, 0), E_INVALIDARG);
  // Ending a task is idempotent: an id that was never made and one already ended both give S_OK,
  // while starting or pausing an unknown id is an error.
  EXPECT_EQ(plugin_->TerminateRecv(task + 1000), S_OK);
  EXPECT_EQ(plugin_->TerminateRecv(task), S_OK);
  EXPECT_EQ(plugin_->TerminateRecv(task), S_OK) << "a second end finds nothing";
  EXPECT_EQ(plugin_->StartRecv(task), E_INVALIDARG);
}

TEST_F(PluginTest, RegisterTaskGivesTheSizeAndTheRawContentId) {
  const std::string content = test::RandomBytes(1234, 2);
  test::WriteWholeFile(folder_ / L"offer.bin", content);
  const std::string path = base::ToNarrow(folder_ / L"offer.bin");
  const std::string missing = base::ToNarrow(folder_ / L"missing.bin");
  const auto tcid = com::Make<Collector>();
  // A marker value: it must still be 77 after the three refusals, which shows that a refused call
  // leaves the out parameter alone.
  ULONGLONG size = 77;
  // The path has length 0 here and in the accepted call below, which still finds the file, so the
  // path is taken from its pointer. The user name's length does count: 0 is refused.
  EXPECT_EQ(plugin_->RegisterTask({0, path.c_str()}, tcid.get(), &size, 0, 1, {0, "u"}),
            E_INVALIDARG);
  EXPECT_EQ(plugin_->RegisterTask({0, missing.c_str()}, tcid.get(), &size, 0, 1, {1, "u"}),
            E_INVALIDARG);
  EXPECT_EQ(plugin_->RegisterTask({0, path.c_str()}, nullptr, &size, 0, 1, {1, "u"}), E_INVALIDARG);
  EXPECT_EQ(tcid->calls, 0);
  EXPECT_EQ(size, 77u);

  ASSERT_EQ(plugin_->RegisterTask({0, path.c_str()}, tcid.get(), &size, 0, 1, {1, "u"}), S_OK);
  EXPECT_EQ(size, content.size());
  EXPECT_EQ(tcid->calls, 1);
  const cid_bytes expected = calc_file_tcid(path);
  EXPECT_EQ(tcid->text, std::string(expected.begin(), expected.end()));
  // Registered again and then withdrawn from the caller's thread: the table changes on the frame
  // thread, which serves the task's connections, and the file is on offer no more.
  ASSERT_EQ(plugin_->RegisterTask({0, path.c_str()}, tcid.get(), &size, 0, 1, {1, "u"}), S_OK);
  const file_key key{expected, content.size()};
  EXPECT_TRUE(skiffen_uploader::instance().controller_for_file(key));
  // One withdrawal is enough although the task was registered twice, and its effect must be
  // visible as soon as the call returns.
  EXPECT_EQ(plugin_->UnRegisterTask(1), S_OK);
  EXPECT_FALSE(skiffen_uploader::instance().task(1));
  EXPECT_FALSE(skiffen_uploader::instance().controller_for_file(key));
  // A relay for a task that Connect has not named yet is taken.
  EXPECT_EQ(plugin_->StartUploadRelay(5, ToTag("127.0.0.1"), 1, {}, 0, {}, 0), S_OK);
}

TEST_F(PluginTest, OnlyTheExactSettingNameChangesTheUserName) {
  // The fixture does not reset the setting, so a name left by another test would spoil the check
  // below.
  skiffen_setting::instance().set_user_name("");
  // S_OK does not mean that the setting was stored: a wrong case in either the section or the key
  // is accepted and ignored.
  EXPECT_EQ(plugin_->SetConfig(ToTag("common"), ToTag("username"), ToTag("x")), S_OK);
  EXPECT_EQ(plugin_->SetConfig(ToTag("Common"), ToTag("UserName"), ToTag("x")), S_OK);
  EXPECT_EQ(skiffen_setting::instance().user_name(), "");
  EXPECT_EQ(plugin_->SetConfig(ToTag("Common"), ToTag("username"), ToTag("carol")), S_OK);
  EXPECT_EQ(skiffen_setting::instance().user_name(), "carol");

  const auto value = com::Make<Collector>();
  EXPECT_EQ(plugin_->GetConfig(ToTag("Common"), ToTag("username"), value.get()), S_OK);
  // GetConfig succeeds without handing over a value, even for the name that was just set.
  EXPECT_EQ(value->calls, 0);
}

}  // namespace
}  // namespace ovix::skiffen
