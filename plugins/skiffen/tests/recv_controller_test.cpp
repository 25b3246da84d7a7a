/*
 * Runs receive tasks, and later the upload side too, over loopback connections and checks the
 * files, the notify messages and the exact frames. A task is created from a record, then started
 * by task messages run on the host's frame thread; its progress comes back as window messages that
 * the test thread collects while it waits. RecvControllerTest plays the sender with a
 * ScriptedSender, SlowDiskTest adds a slow disk, and BothSidesTest lets uploader and receiver meet
 * in one process. The managers, the user name and the notify window are shared between tests, so
 * the fixture stops tasks and withdraws offers when it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "common/base/bytes.h"
#include "common/base/file.h"
#include "common/base/hash.h"
#include "common/base/text.h"
#include "platform/plugin_host/plugin_host.h"
#include "plugins/skiffen/accept_controller.h"
#include "plugins/skiffen/block_size.h"
#include "plugins/skiffen/comwrapper/com_instance_factory.h"
#include "plugins/skiffen/file_utility.h"
#include "plugins/skiffen/p2p_transfer_layer.h"
#include "plugins/skiffen/skiffen_recv_controller.h"
#include "plugins/skiffen/skiffen_setting.h"
#include "plugins/skiffen/skiffen_task_mgr.h"
#include "plugins/skiffen/skiffen_task_msg.h"
#include "plugins/skiffen/skiffen_upload_controller.h"
#include "plugins/skiffen/skiffen_uploader.h"
#include "plugins/skiffen/tests/scripted_sender.h"
#include "tests/support/files.h"
#include "tests/support/relay.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace ovix::skiffen {
namespace {

// The notify window's messages, as the caller of the transfer sees them.
std::vector<std::pair<WPARAM, LPARAM>> g_notified;
// Not cleared by the fixture: a test that checks this count sets it to zero first.
int g_upload_notified = 0;

LRESULT CALLBACK NotifyProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kReceiveNotifyMessage) g_notified.emplace_back(wparam, lparam);
  if (message == kUploadNotifyMessage) ++g_upload_notified;
  return DefWindowProcW(window, message, wparam, lparam);
}

// The window belongs to the thread that first calls this, which is the test's thread. Its messages
// are handled while that thread pumps, so g_notified and g_upload_notified need no lock, and a
// test that waited without pumping would never see an end.
HWND NotifyWindow() {
  // Made once and kept for the whole process, since a window class can be registered only once
  // under a name.
  static const HWND window = [] {
    const WNDCLASSW window_class = {.lpfnWndProc = NotifyProc,
                                    .hInstance = GetModuleHandleW(nullptr),
                                    .lpszClassName = L"SkiffenReceiveTest"};
    RegisterClassW(&window_class);
    return CreateWindowW(L"SkiffenReceiveTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                         nullptr);
  }();
  return window;
}

// Events of the notify messages, in order.
std::vector<uint32_t> Events() {
  std::vector<uint32_t> events;
  // The event is in the top four bits of the low 32. The cast must come before the shift because
  // LPARAM is signed: a value of 0x90000000 may arrive sign-extended, and only after the cast does
  // the shift give 9.
  for (const auto& [task, value] : g_notified) events.push_back(static_cast<uint32_t>(value) >> 28);
  return events;
}

// True for success and failure alike, so that a failing transfer ends the wait at once. The tests
// then check which of the two it was.
bool Ended() {
  for (const uint32_t event : Events())
    if (event == kRecvComplete || event == kRecvFailed) return true;
  return false;
}

class RecvControllerTest : public testing::Test {
 protected:
  // `write_rate` makes the host's disk that slow.
  explicit RecvControllerTest(uint64_t write_rate = 0)
      : host_({.folder = folder_.path(),
               .plugins = {},
               .transfer_address = "127.0.0.1",
               .file_write_rate = write_rate}) {
    // The window outlives the tests, so an end reported to an earlier one would otherwise satisfy
    // Ended here.
    g_notified.clear();
    host_.Load();
    // These tests use the task manager and uploader without the plugin object, so the fixture
    // itself sets up the factory, the message sender and the sink that takes inbound connections.
    OnFrame([&] {
      ComInstanceFactory::create(host_.host());
      create_msg_sender();
      p2p_transfer_layer::register_sink(skiffen_accept_sink());
    });
  }
  ~RecvControllerTest() override {
    // The sink goes first so that no new inbound connection is handed over while tasks and uploads
    // are being stopped; the message sender and the factory go last. Task ids 1 and 2 are the ones
    // under which these tests offer files, and tests that offer nothing withdraw them all the
    // same.
    OnFrame([&] {
      p2p_transfer_layer::unregister_sink(skiffen_accept_sink());
      skiffen_task_mgr::instance().stop_all_tasks();
      skiffen_uploader::instance().stop_all_uploads();
      for (const uint32_t task : {1u, 2u}) skiffen_uploader::instance().unregister_task(task);
      destroy_msg_sender_for_testing();
      ComInstanceFactory::destroy_for_testing();
    });
  }

  template <class Body>
  void OnFrame(Body body) {
    ASSERT_TRUE(host_.frame().Run([&] { body(); }));
  }

  // The content id of these bytes, as a receiver is told it.
  std::string ContentTcid(const std::string& content) const {
    // The id is calculated from a file, so the bytes are written to a scratch file that is deleted
    // again before the transfer starts.
    const std::wstring path = folder_ / L"tcid-source.bin";
    test::WriteWholeFile(path, content);
    const cid_bytes tcid = calc_file_tcid(base::ToNarrow(path));
    DeleteFileW(path.c_str());
    return std::string(tcid.begin(), tcid.end());
  }

  // With no tcid, that of the content.
  uint32_t Receive(const std::string& content, uint16_t port, const std::wstring& save_path,
                   std::string tcid = {}) {
    if (tcid.empty()) tcid = ContentTcid(content);
    recv_init_record record;
    // The id must not be longer than the record's 20-byte array, since the copy takes its length
    // from the string.
    std::copy(tcid.begin(), tcid.end(), record.tcid.begin());
    record.sender_ip = "127.0.0.1";
    record.sender_port = port;
    record.file_size = content.size();
    record.save_path = base::ToNarrow(save_path);
    record.notify_hwnd = HandleToULong(NotifyWindow());
    // Creating the task only records the request, under a new nonzero id. The transfer starts with
    // the two messages below, where init has to come before start.
    const uint32_t task = skiffen_task_mgr::instance().create_task(record);
    EXPECT_NE(task, 0u);
    OnFrame([&] {
      run_task_msg(TM_INIT_RECV, task, 0);
      run_task_msg(TM_START_RECV, task, 0);
    });
    return task;
  }

  const test::TemporaryFolder folder_;
  plugin_host::PluginHost host_;
};

TEST_F(RecvControllerTest, AFileArrivesWholeWithItsBlocksVerified) {
  // Declared before the server that refers to it, and so destroyed after it: a handler still
  // running cannot outlive its script.
  const ScriptedSender sender{test::RandomBytes(600000, 5)};
  test::TcpServer peer([&](test::TcpConnection& connection) { sender.Serve(connection); });
  const std::wstring save_path = folder_ / L"received.bin";
  const uint32_t task = Receive(sender.content, peer.port(), save_path);

  ASSERT_TRUE(test::WaitUntil(Ended));
  EXPECT_EQ(Events().back(), kRecvComplete);
  EXPECT_EQ(g_notified.back().first, task);
  EXPECT_EQ(test::ReadWholeFile(save_path), sender.content);
  // Data is collected in a file with this suffix next to the save path. It must be gone once the
  // task is complete.
  EXPECT_FALSE(base::FileExists(save_path + L".wxq"));
}

TEST_F(RecvControllerTest, TheReceiverSpeaksExactBytesToASenderThatDribbles) {
  using S = ScriptedSender;
  skiffen_setting::instance().set_user_name("carol");
  std::mutex lock;
  std::vector<std::string> frames;
  ScriptedSender sender{test::RandomBytes(20000, 15)};
  sender.dribble = true;
  // Called while the server handles its connection, not on the test's thread, so the list of
  // frames needs the lock.
  sender.on_frame = [&](const std::string& frame) {
    const std::lock_guard hold(lock);
    frames.push_back(frame);
  };
  test::TcpServer peer([&](test::TcpConnection& connection) { sender.Serve(connection); });
  const std::wstring save_path = folder_ / L"dribbled.bin";
  const std::string tcid = ContentTcid(sender.content);
  Receive(sender.content, peer.port(), save_path, tcid);
  ASSERT_TRUE(test::WaitUntil(Ended, std::chrono::minutes(2)));
  EXPECT_EQ(Events().back(), kRecvComplete);
  EXPECT_EQ(test::ReadWholeFile(save_path), sender.content);

  std::string peer_id;
  OnFrame([&] { peer_id = p2p_transfer_layer::local_peer_id(); });
  const std::lock_guard hold(lock);
  // The checks below index the first three frames, so a shorter list must end the test here.
  ASSERT_GE(frames.size(), 3u);
  // The receiving side sends its peer id and no listen port.
  EXPECT_EQ(frames[0],
            S::Frame(S::Le(100, 2) + S::Le(2, 1) + S::Le(20, 4) + tcid +
                     S::Le(sender.content.size(), 8) + S::Le(peer_id.size(), 4) + peer_id +
                     S::Le(4, 4) + S::Le(0, 4) + S::Le(0, 2) + S::Le(5, 4) + "carol"));
  // A data request holds the type 102, one byte of 1, the position in 8 bytes, and 8192 twice in 4
  // bytes each.
  const auto request = [](uint64_t position) {
    return S::Frame(S::Le(102, 2) + S::Le(1, 1) + S::Le(position, 8) + S::Le(8192, 4) +
                    S::Le(8192, 4));
  };
  EXPECT_EQ(frames[1], request(0));
  // The second request follows without waiting for a hash query in between: positions 0 and 8192
  // are asked for back to back.
  EXPECT_EQ(frames[2], request(8192));
  // The first block's hash is asked for once it is written through.
  const auto query = std::ranges::find(frames, S::Frame(S::Le(104, 2) + S::Le(0, 4)));
  // Searched for in the whole list because its place depends on when the disk write finishes.
  EXPECT_NE(query, frames.end());
}

TEST_F(RecvControllerTest, WhenOneOfTwoConnectionsResetsTheOtherFinishesTheFile) {
  std::atomic<bool> both_open = false;
  std::atomic<bool> reset = false;
  ScriptedSender direct{test::RandomBytes(400000, 17)};
  direct.delay_ms = 5;
  // Stores and returns the same answer. The reset waits until the second connection is accepted
  // and at least two requests were served, so the file is neither untouched nor left without
  // another source.
  direct.reset_before = [&](int served) { return reset = both_open && served >= 2; };
  test::TcpServer peer([&](test::TcpConnection& connection) { direct.Serve(connection); });
  const std::wstring save_path = folder_ / L"failover.bin";
  const std::string tcid = ContentTcid(direct.content);
  Receive(direct.content, peer.port(), save_path, tcid);

  // The sender's own connection to the receiver, which carries on alone.
  uint16_t listen_port = 0;
  OnFrame([&] { listen_port = p2p_transfer_layer::listen_port(); });
  auto reverse = test::TcpConnection::Connect(listen_port);
  ASSERT_TRUE(reverse);
  ASSERT_TRUE(reverse->Send(ScriptedSender::SenderHandshake(tcid, direct.content.size())));
  // An answer to a handshake is 13 bytes: a 10-byte header, the type 101 in 2 and a result of 0 in
  // 1.
  ASSERT_EQ(reverse->ReceiveExactly(13),
            ScriptedSender::Frame(ScriptedSender::Le(101, 2) + ScriptedSender::Le(0, 1)));
  // Set only after the handshake was accepted. Any earlier, the direct connection could go while
  // it was still the sole one.
  both_open = true;
  ScriptedSender other{direct.content};
  other.delay_ms = 5;
  std::thread serving([&] { other.Serve(*reverse); });
  const bool ended = test::WaitUntil(Ended, std::chrono::minutes(2));
  // The serving thread may be blocked in a read, so it is interrupted before the join. The wait's
  // result is asserted only afterwards, since returning with an unjoined std::thread would
  // terminate the process.
  reverse->Interrupt();
  serving.join();
  ASSERT_TRUE(ended);
  // Shows that the reset really took place; without it the direct connection might have delivered
  // the whole file and proved nothing.
  EXPECT_TRUE(reset);
  EXPECT_EQ(Events().back(), kRecvComplete);
  EXPECT_EQ(std::ranges::count(Events(), uint32_t{kRecvFailed}), 0);
  EXPECT_EQ(test::ReadWholeFile(save_path), direct.content);
}

TEST_F(RecvControllerTest, ARefusedHandshakeFailsOnceAndMakesNoFile) {
  ScriptedSender sender{test::RandomBytes(1000, 6)};
  sender.handshake_result = 1;
  test::TcpServer peer([&](test::TcpConnection& connection) { sender.Serve(connection); });
  const std::wstring save_path = folder_ / L"refused.bin";
  Receive(sender.content, peer.port(), save_path);

  ASSERT_TRUE(test::WaitUntil(Ended));
  // Pumps on after the first failure so that a second one would be caught by the exact comparison
  // below.
  test::PumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(Events(), std::vector<uint32_t>{kRecvFailed});
  EXPECT_FALSE(base::FileExists(save_path));
  EXPECT_FALSE(base::FileExists(save_path + L".wxq"));
}

TEST_F(RecvControllerTest, EachHostileSenderGivesOneFailureAndNoFile) {
  using Fault = ScriptedSender::Fault;
  const Fault faults[] = {Fault::kWrongHash, Fault::kWrongPosition, Fault::kRefusedData,
                          Fault::kWrongAnswer, Fault::kBadHeader};
  int case_number = 0;
  for (const Fault fault : faults) {
    SCOPED_TRACE(++case_number);
    // Ended looks at the whole list, so the last case's failure would end this case's wait before
    // its transfer had begun.
    g_notified.clear();
    ScriptedSender sender{test::RandomBytes(70000, 20)};
    sender.fault = fault;
    test::TcpServer peer([&](test::TcpConnection& connection) { sender.Serve(connection); });
    const std::wstring save_path = folder_ / (L"hostile" + std::to_wstring(case_number) + L".bin");
    Receive(sender.content, peer.port(), save_path);
    ASSERT_TRUE(test::WaitUntil(Ended));
    test::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Events(), std::vector<uint32_t>{kRecvFailed});
    EXPECT_FALSE(base::FileExists(save_path));
  }
}

TEST_F(RecvControllerTest, APausedTaskResumesAndCompletes) {
  ScriptedSender sender{test::RandomBytes(400000, 21)};
  sender.delay_ms = 5;
  test::TcpServer peer([&](test::TcpConnection& connection) { sender.Serve(connection); });
  const std::wstring save_path = folder_ / L"paused.bin";
  const uint32_t task = Receive(sender.content, peer.port(), save_path);
  // Bytes in the partial file show that the transfer is under way. Until that file exists its size
  // counts as 0.
  ASSERT_TRUE(test::WaitUntil([&] { return base::FileSize(save_path + L".wxq").value_or(0) > 0; }));
  OnFrame([&] { run_task_msg(TM_PAUSE_RECV, task, 0); });
  test::PumpFor(std::chrono::milliseconds(100));
  // A pause is no end: it sends neither a failure nor any other message.
  EXPECT_TRUE(g_notified.empty());
  // Resuming uses the same message as the first start, with no second init.
  OnFrame([&] { run_task_msg(TM_START_RECV, task, 0); });
  ASSERT_TRUE(test::WaitUntil(Ended));
  EXPECT_EQ(Events().back(), kRecvComplete);
  EXPECT_EQ(test::ReadWholeFile(save_path), sender.content);
}

TEST_F(RecvControllerTest, StoppingEverythingMidTransferEndsItQuietly) {
  ScriptedSender sender{test::RandomBytes(400000, 22)};
  sender.delay_ms = 10;
  test::TcpServer peer([&](test::TcpConnection& connection) { sender.Serve(connection); });
  const std::wstring save_path = folder_ / L"stopped.bin";
  Receive(sender.content, peer.port(), save_path);
  ASSERT_TRUE(test::WaitUntil([&] { return base::FileSize(save_path + L".wxq").value_or(0) > 0; }));
  OnFrame([&] { skiffen_task_mgr::instance().stop_all_tasks(); });
  test::PumpFor(std::chrono::milliseconds(200));
  // Unlike a refused or broken transfer, a stopped one reports nothing to its window.
  EXPECT_TRUE(g_notified.empty());
  EXPECT_FALSE(base::FileExists(save_path));
  // Nothing of the task is left: its save path may be used again.
  recv_init_record again;
  again.save_path = base::ToNarrow(save_path);
  EXPECT_NE(skiffen_task_mgr::instance().create_task(again), 0u);
}

TEST_F(RecvControllerTest, AFileAboveOneGibibyteFailsBeforeAnyFileIsMade) {
  // A listener is present so that the failure cannot be put down to an unreachable sender. The
  // size that counts is the one claimed in the record, not this one byte.
  const ScriptedSender sender{"x"};
  test::TcpServer peer([&](test::TcpConnection& connection) { sender.Serve(connection); });
  recv_init_record record;
  record.sender_ip = "127.0.0.1";
  record.sender_port = peer.port();
  // One byte over the limit, the smallest size that must fail.
  record.file_size = kGiB + 1;
  record.save_path = base::ToNarrow(folder_ / L"huge.bin");
  record.notify_hwnd = HandleToULong(NotifyWindow());
  const uint32_t task = skiffen_task_mgr::instance().create_task(record);
  OnFrame([&] {
    run_task_msg(TM_INIT_RECV, task, 0);
    run_task_msg(TM_START_RECV, task, 0);
  });
  ASSERT_TRUE(test::WaitUntil(Ended));
  EXPECT_EQ(Events(), std::vector<uint32_t>{kRecvFailed});
  EXPECT_FALSE(base::FileExists(folder_ / L"huge.bin.wxq"));
}

class SlowDiskTest : public RecvControllerTest {
 protected:
  // Static, because it is passed to the base constructor before this class's own members exist.
  static constexpr uint64_t kWriteRate = 1 << 20;
  SlowDiskTest() : RecvControllerTest(kWriteRate) {}
};

TEST_F(SlowDiskTest, AReceiverAsksNoFurtherAheadOfItsDiskThanItsQueueAllows) {
  const std::wstring save_path = folder_ / L"slow.bin";
  std::atomic<uint64_t> asked = 0;
  std::atomic<uint64_t> most_ahead = 0;
  ScriptedSender sender{test::RandomBytes(3 << 20, 21)};
  sender.on_frame = [&](const std::string& frame) {
    // The type is the low half of the four bytes at offset 10. A data request starts with 102, 0,
    // 1, so the remainder by 0x10000 drops the 1 and the position byte after it and leaves 102.
    if (ScriptedSender::U32(frame, 10) % 0x10000 != 102) return;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // While the partial file does not exist the call fails and the zeroed structure stands, so
    // nothing counts as written.
    GetFileAttributesExW((save_path + L".wxq").c_str(), GetFileExInfoStandard, &data);
    const uint64_t written = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
    // The requested length follows the 10-byte header, the type in 2, one byte and the position in
    // 8: offset 21.
    asked += ScriptedSender::U32(frame, 21);
    // Bytes asked for but not yet on disk. The inner minimum keeps the unsigned difference at 0 if
    // the file is ever longer than what was asked: 8192 asked and 0 written gives 8192, while 8192
    // and 9000 gives 0.
    most_ahead = std::max<uint64_t>(most_ahead, asked - std::min<uint64_t>(asked, written));
  };
  test::TcpServer peer([&](test::TcpConnection& connection) { sender.Serve(connection); });
  Receive(sender.content, peer.port(), save_path);
  ASSERT_TRUE(test::WaitUntil(Ended, std::chrono::minutes(2)));
  EXPECT_EQ(Events().back(), kRecvComplete);
  EXPECT_EQ(test::ReadWholeFile(save_path), sender.content);
  // The queue's answers, the two in flight and the write under way. The loopback is many times
  // faster than this disk, so a receiver that asked on regardless would run megabytes ahead.
  EXPECT_LE(most_ahead, 68u * kRequestLength);
}

// The upload side in the same process: both meet over this host's own transfer layer.
class BothSidesTest : public RecvControllerTest {
 protected:
  // Registers the file under the task id for a receiver of that user name.
  file_key OfferFile(const std::string& content, uint32_t task, const std::string& user) {
    test::WriteWholeFile(folder_ / L"offered.bin", content);
    file_key key;
    // Registration fills in the key, the content id and then the size, which a receiver needs to
    // ask for this file. The 0 stands where a notify window could be given.
    EXPECT_EQ(skiffen_uploader::instance().register_task(base::ToNarrow(folder_ / L"offered.bin"),
                                                         0, task, user, key.first, key.second),
              S_OK);
    return key;
  }

  // Starts a receive task for the file from this host's listen port, or through the relay.
  uint32_t Fetch(const file_key& key, const std::wstring& save_path, uint16_t relay_port = 0,
                 uint16_t sender_port = 0) {
    recv_init_record record;
    OnFrame([&] { record.sender_port = p2p_transfer_layer::listen_port(); });
    // A sender_port of 0 keeps this host's own listen port, so that the receiver connects back
    // into the same process.
    if (sender_port) record.sender_port = sender_port;
    record.sender_ip = "127.0.0.1";
    record.tcid = key.first;
    record.file_size = key.second;
    record.save_path = base::ToNarrow(save_path);
    record.notify_hwnd = HandleToULong(NotifyWindow());
    const uint32_t task = skiffen_task_mgr::instance().create_task(record);
    // The relay parameters are stored before the message that uses them is run.
    if (relay_port)
      skiffen_task_mgr::instance().set_relay_params(task,
                                                    {"127.0.0.1", relay_port, "S", 1, "R", 2});
    OnFrame([&] {
      run_task_msg(TM_INIT_RECV, task, 0);
      run_task_msg(relay_port ? TM_RECV_RELAY : TM_START_RECV, task, 0);
    });
    return task;
  }
};

TEST_F(BothSidesTest, TheUploadSideServesAReceiverThatItExpects) {
  const std::string content = test::RandomBytes(300000, 7);
  // The receiver sends this name in its handshake, and it must be the one the file was registered
  // for.
  skiffen_setting::instance().set_user_name("alice");
  const file_key key = OfferFile(content, 1, "alice");
  EXPECT_EQ(key.second, content.size());
  Fetch(key, folder_ / L"fetched.bin");
  ASSERT_TRUE(test::WaitUntil(Ended));
  EXPECT_EQ(Events().back(), kRecvComplete);
  EXPECT_EQ(test::ReadWholeFile(folder_ / L"fetched.bin"), content);
}

TEST_F(BothSidesTest, TwoReceiversFetchOneFileAtOnce) {
  const std::string content = test::RandomBytes(500000, 9);
  skiffen_setting::instance().set_user_name("alice");
  const file_key key = OfferFile(content, 1, "alice");
  Fetch(key, folder_ / L"first.bin");
  // A different save path, since two tasks may not share one.
  Fetch(key, folder_ / L"second.bin");
  ASSERT_TRUE(
      test::WaitUntil([] { return std::ranges::count(Events(), uint32_t{kRecvComplete}) == 2; }));
  EXPECT_EQ(std::ranges::count(Events(), uint32_t{kRecvFailed}), 0);
  EXPECT_EQ(test::ReadWholeFile(folder_ / L"first.bin"), content);
  EXPECT_EQ(test::ReadWholeFile(folder_ / L"second.bin"), content);
}

// Connects command handlers to plain listeners; the upload side takes them over once connected.
struct Connector : transfer_events {
  void connect_complete(int result, skiffen_p2p_cmd_handler*) override {
    if (result == 0) ++connected;
  }
  void read_cmd_complete(int, p2p_cmd*, skiffen_p2p_cmd_handler*) override {}
  void write_cmd_complete(int, skiffen_p2p_cmd_handler*) override {}
  // Atomic because the test's thread polls it while connects complete elsewhere.
  std::atomic<int> connected = 0;
};

TEST_F(BothSidesTest, AConnectionThatGoesWhileItIsServedHoldsUpNoOtherReceiver) {
  const std::string content = test::RandomBytes(20000, 12);
  const file_key key = OfferFile(content, 1, "alice");
  file_key same;
  // The same file is offered to a second user under task 2, so both receivers are served under one
  // key and by one controller.
  ASSERT_EQ(skiffen_uploader::instance().register_task(base::ToNarrow(folder_ / L"offered.bin"), 0,
                                                       2, "bob", same.first, same.second),
            S_OK);
  // The first frame that reaches each receiver.
  std::mutex lock;
  std::map<uint16_t, std::string> first_frames;
  const auto keep_first = [&](test::TcpConnection& connection, uint16_t port) {
    const std::string header = connection.ReceiveExactly(10);
    // The peer closed before a whole header came, so nothing is recorded for this port. The
    // header's last four bytes, at offset 6, give the length of the rest.
    if (header.size() < 10) return;
    const std::string frame = header + connection.ReceiveExactly(ScriptedSender::U32(header, 6));
    const std::lock_guard hold(lock);
    first_frames[port] = frame;
  };
  // The handlers refer to these variables because a port is known only once its server exists.
  // Both are set before anything connects, so a handler never reads 0.
  uint16_t first_port = 0;
  uint16_t second_port = 0;
  test::TcpServer first([&](test::TcpConnection& c) { keep_first(c, first_port); });
  test::TcpServer second([&](test::TcpConnection& c) { keep_first(c, second_port); });
  first_port = first.port();
  second_port = second.port();

  Connector connector;
  std::unique_ptr<skiffen_p2p_cmd_handler> handlers[2];
  OnFrame([&] {
    for (int i = 0; i < 2; ++i) {
      handlers[i] = std::make_unique<skiffen_p2p_cmd_handler>(&connector);
      ASSERT_EQ(handlers[i]->connect_tcp("127.0.0.1", i == 0 ? first_port : second_port, 0), 0);
    }
  });
  ASSERT_TRUE(test::WaitUntil([&] { return connector.connected == 2; }));

  // The first receiver's request is being served when a relay for its task takes its connection
  // away; the second one's request waits for the file meanwhile.
  skiffen_uploader::instance().set_upload_relay(1,
                                                {"127.0.0.1", test::ClosedPort(), "R", 2, "S", 1});
  // Both requests and the relay message are run in one go on the frame thread, so the second
  // request is already queued when the first connection is taken away.
  OnFrame([&] {
    skiffen_upload_controller* const controller =
        skiffen_uploader::instance().controller_for_file(key);
    // The raw pointers are taken before the loop moves the handlers into the uploader and leaves
    // the array empty.
    skiffen_p2p_cmd_handler* const going = handlers[0].get();
    skiffen_p2p_cmd_handler* const waiting = handlers[1].get();
    for (int i = 0; i < 2; ++i) {
      handlers[i]->set_controller(controller);
      skiffen_uploader::instance().set_outbound(i + 1, std::move(handlers[i]));
    }
    ASSERT_EQ(controller->open_for_file(key.first, key.second), 0);
    cmd_request request;
    // Bytes 8192 to 16383, well inside the 20000-byte file, so the answer is not shortened.
    request.m_file_postion = 8192;
    request.m_file_lenth = 8192;
    controller->read_cmd_complete(0, &request, going);
    controller->read_cmd_complete(0, &request, waiting);
    run_task_msg(TM_UPLOAD_RELAY, 1, 0);
  });
  ASSERT_TRUE(test::WaitUntil([&] {
    const std::lock_guard hold(lock);
    return first_frames.contains(second_port);
  }));
  const std::lock_guard hold(lock);
  // The second receiver gets a full success answer: result 0, position 8192, length 8192 and the
  // data itself.
  EXPECT_EQ(first_frames[second_port],
            ScriptedSender::Frame(ScriptedSender::Le(103, 2) + ScriptedSender::Le(0, 1) +
                                  ScriptedSender::Le(8192, 8) + ScriptedSender::Le(8192, 4) +
                                  content.substr(8192, 8192)));
}

TEST_F(BothSidesTest, TheUploadSideAnswersAScriptedReceiverWithExactBytes) {
  using S = ScriptedSender;
  const std::string content = test::RandomBytes(1000, 14);
  const file_key key = OfferFile(content, 1, "alice");
  uint16_t port = 0;
  OnFrame([&] { port = p2p_transfer_layer::listen_port(); });
  auto receiver = test::TcpConnection::Connect(port);
  ASSERT_TRUE(receiver);
  const std::string tcid(key.first.begin(), key.first.end());
  const std::string handshake =
      S::Frame(S::Le(100, 2) + S::Le(2, 1) + S::Le(20, 4) + tcid + S::Le(key.second, 8) +
               S::Le(0, 4) + S::Le(4, 4) + S::Le(0, 4) + S::Le(0, 2) + S::Le(5, 4) + "alice");
  // The 68 bytes go out one at a time, so the upload side has to put a frame together from
  // fragments before it reads it.
  for (const char byte : handshake) receiver->Send(std::string(1, byte));
  EXPECT_EQ(receiver->ReceiveExactly(13), S::Frame(S::Le(101, 2) + S::Le(0, 1)));

  // Asks for 100 bytes at 990 of a 1000-byte file. Ten remain, so the answer is 10 + 2 + 1 + 8 + 4
  // + 10 = 35 bytes.
  receiver->Send(
      S::Frame(S::Le(102, 2) + S::Le(1, 1) + S::Le(990, 8) + S::Le(100, 4) + S::Le(8192, 4)));
  // Clamped to the file's end.
  EXPECT_EQ(receiver->ReceiveExactly(35), S::Frame(S::Le(103, 2) + S::Le(0, 1) + S::Le(990, 8) +
                                                   S::Le(10, 4) + content.substr(990)));
  receiver->Send(S::Frame(S::Le(104, 2) + S::Le(0, 4)));
  // The 1000 bytes fit in block 0, so its hash is the SHA-1 of the whole content.
  const auto hash = base::Hash(base::HashAlgorithm::kSha1, base::AsBytes(content));
  EXPECT_EQ(receiver->ReceiveExactly(45),
            S::Frame(S::Le(105, 2) + S::Le(0, 1) + S::Le(0, 4) + S::Le(20, 4) +
                     std::string(hash.begin(), hash.end()) + S::Le(0, 4)));
  // Beyond the file's end is refused, never answered as success.
  receiver->Send(
      S::Frame(S::Le(102, 2) + S::Le(1, 1) + S::Le(5000, 8) + S::Le(100, 4) + S::Le(8192, 4)));
  const std::string refusal = receiver->ReceiveExactly(25);
  ASSERT_EQ(refusal.size(), 25u);
  // Byte 12, after the header and the type, is the result. The size is asserted first so that a
  // short answer fails without being indexed.
  EXPECT_NE(refusal[12], 0);
}

TEST_F(BothSidesTest, AReceiverThatNoTaskExpectsIsRefused) {
  // The file is on offer, but for alice. The name alone makes the difference here, as the content
  // id and size are the right ones.
  skiffen_setting::instance().set_user_name("mallory");
  Fetch(OfferFile(test::RandomBytes(5000, 8), 2, "alice"), folder_ / L"stolen.bin");
  ASSERT_TRUE(test::WaitUntil(Ended));
  EXPECT_EQ(Events(), std::vector<uint32_t>{kRecvFailed});
  EXPECT_FALSE(base::FileExists(folder_ / L"stolen.bin"));
}

TEST_F(BothSidesTest, ASenderThatConnectsToTheReceiverDeliversTheFile) {
  const std::string content = test::RandomBytes(200000, 4);
  skiffen_setting::instance().set_user_name("alice");
  const file_key key = OfferFile(content, 1, "alice");
  // The receiver cannot reach the sender; the sender's own connection carries the file once the
  // receiver's retry finds it.
  Fetch(key, folder_ / L"reversed.bin", 0, test::ClosedPort());
  upload_connect_record record;
  record.receiver_ip = "127.0.0.1";
  // Both sides live in one process, so the receiver's listen port is also this host's own.
  OnFrame([&] { record.receiver_port = p2p_transfer_layer::listen_port(); });
  record.task_id = 1;
  skiffen_uploader::instance().set_connect_record(record);
  // The message carries just the task id; address and port come from the record stored above.
  OnFrame([&] { run_task_msg(TM_UPLOAD_CONNECT, 1, 0); });
  ASSERT_TRUE(test::WaitUntil(Ended));
  EXPECT_EQ(Events().back(), kRecvComplete);
  EXPECT_EQ(test::ReadWholeFile(folder_ / L"reversed.bin"), content);
}

TEST_F(BothSidesTest, AnOutboundConnectThatFailsGivesUpSilentlyAndMayBeMadeAgain) {
  const std::string content = test::RandomBytes(3000, 2);
  test::WriteWholeFile(folder_ / L"offered.bin", content);
  file_key key;
  // Registered directly and not through OfferFile, so that a notify window is given and a message
  // about the failed connect would be counted.
  ASSERT_EQ(skiffen_uploader::instance().register_task(base::ToNarrow(folder_ / L"offered.bin"),
                                                       HandleToULong(NotifyWindow()), 1, "alice",
                                                       key.first, key.second),
            S_OK);
  g_upload_notified = 0;
  upload_connect_record record;
  record.receiver_ip = "127.0.0.1";
  record.receiver_port = test::ClosedPort();
  record.task_id = 1;
  skiffen_uploader::instance().set_connect_record(record);
  OnFrame([&] { run_task_msg(TM_UPLOAD_CONNECT, 1, 0); });
  test::PumpFor(std::chrono::seconds(2));
  EXPECT_EQ(g_upload_notified, 0);

  // Once it has given up, a new Connect reaches the receiver with a handshake of the file.
  std::mutex lock;
  std::vector<std::string> frames;
  ScriptedSender listener{};
  listener.on_frame = [&](const std::string& frame) {
    const std::lock_guard hold(lock);
    frames.push_back(frame);
  };
  test::TcpServer receiver([&](test::TcpConnection& connection) { listener.Serve(connection); });
  // The port is now one that listens, but storing the record must not start a connect by itself;
  // the message below does that.
  record.receiver_port = receiver.port();
  skiffen_uploader::instance().set_connect_record(record);
  // The three attempts are over: nothing tries again on its own.
  test::PumpFor(std::chrono::milliseconds(500));
  {
    // The inner scope releases the lock before the connect: the listener takes it to store a
    // frame, and so does the wait below.
    const std::lock_guard hold(lock);
    EXPECT_TRUE(frames.empty());
  }
  OnFrame([&] { run_task_msg(TM_UPLOAD_CONNECT, 1, 0); });
  ASSERT_TRUE(test::WaitUntil([&] {
    const std::lock_guard hold(lock);
    return !frames.empty();
  }));
  const std::lock_guard hold(lock);
  const std::string tcid(key.first.begin(), key.first.end());
  // Right after the header come the type 100 and a 1, the sending side's mark; a receiver's
  // handshake has 2 there.
  EXPECT_EQ(frames[0].substr(10, 3), ScriptedSender::Le(100, 2) + ScriptedSender::Le(1, 1));
  // The id starts at 10 + 2 + 1 + 4 = 17, after its own 4-byte length.
  EXPECT_EQ(frames[0].substr(17, 20), tcid);
}

TEST_F(BothSidesTest, BothSidesMeetThroughARelay) {
  const test::Relay relay(std::chrono::seconds(5));
  const std::string content = test::RandomBytes(300000, 3);
  skiffen_setting::instance().set_user_name("alice");
  const file_key key = OfferFile(content, 1, "alice");
  // The two pairs are in the opposite order to those in Fetch, because each end names itself and
  // the other from its own side.
  skiffen_uploader::instance().set_upload_relay(1, {"127.0.0.1", relay.port(), "R", 2, "S", 1});
  OnFrame([&] { run_task_msg(TM_UPLOAD_RELAY, 1, 0); });
  Fetch(key, folder_ / L"relayed.bin", relay.port());
  ASSERT_TRUE(test::WaitUntil(Ended));
  // Shows that the relay paired the two ends, which a matching file alone would not prove.
  EXPECT_EQ(relay.joined(), 1);
  EXPECT_EQ(Events().back(), kRecvComplete);
  EXPECT_EQ(test::ReadWholeFile(folder_ / L"relayed.bin"), content);
}

}  // namespace
}  // namespace ovix::skiffen
