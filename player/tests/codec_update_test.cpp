// The codec update against a host that plays Marlet's codec exports, with a real installer.

#include "player/download/codec_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/hash.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "player/download/download_progress.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace ovix::player {
namespace {

using namespace std::chrono_literals;

class FakeHost : public CodecHost {
 public:
  void Log(std::string_view line) override {
    const std::lock_guard lock(mutex);
    lines.emplace_back(line);
  }
  int ServerVersion(const char* name) override {
    asked_server = name;
    return server_version;
  }
  int LocalVersion(const wchar_t* value) override {
    asked_local = value;
    return local_version;
  }
  int CreateTask(const char* name) override {
    created = name;
    return create_result;
  }
  int Progress() override {
    const std::lock_guard lock(mutex);
    if (next < progress.size()) return progress[next++];
    return progress.empty() ? 0 : progress.back();
  }
  std::wstring InstallerPath() override { return installer; }
  void CancelTask() override { ++cancels; }

  bool Logged(std::string_view line) {
    const std::lock_guard lock(mutex);
    return std::ranges::find(lines, line) != lines.end();
  }

  std::mutex mutex;
  std::vector<std::string> lines;
  int server_version = 5;
  int local_version = 0;
  int create_result = 1;
  std::vector<int> progress;
  size_t next = 0;
  std::wstring installer;
  std::string asked_server;
  std::wstring asked_local;
  std::string created;
  std::atomic<int> cancels = 0;
};

// A window that only collects what is posted to it, also while a wait answers the messages.
class Inbox {
 public:
  struct Post {
    UINT message;
    WPARAM serial;
    LPARAM value;
  };

  Inbox() {
    static const ATOM kClass = [] {
      const WNDCLASSW window_class{.lpfnWndProc = &Inbox::Receive,
                                   .hInstance = GetModuleHandleW(nullptr),
                                   .lpszClassName = L"CodecUpdateTestInbox"};
      return RegisterClassW(&window_class);
    }();
    window_ = CreateWindowExW(0, MAKEINTATOM(kClass), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Inbox() { DestroyWindow(window_); }
  HWND window() const { return window_; }

  // What has arrived so far.
  const std::vector<Post>& Take() {
    MSG message;
    while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    return posts_;
  }
  bool Has(CodecStep step) {
    return std::ranges::any_of(Take(), [&](const Post& post) {
      return post.message == WM_CODEC_UPDATE_STEP && CodecUpdate::StepOf(post.value) == step;
    });
  }
  bool Reopened() {
    return std::ranges::any_of(Take(),
                               [](const Post& post) { return post.message == WM_CODEC_INSTALLED; });
  }

 private:
  static LRESULT CALLBACK Receive(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* inbox = reinterpret_cast<Inbox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (inbox && (message == WM_CODEC_UPDATE_STEP || message == WM_CODEC_INSTALLED)) {
      inbox->posts_.push_back({message, wparam, lparam});
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  HWND window_ = nullptr;
  std::vector<Post> posts_;
};

class CodecUpdateTest : public testing::Test {
 protected:
  // The test installer under the name that Marlet gives it, in a folder with a blank in its name.
  std::wstring PlaceInstaller(std::string_view vouched_bytes = {}) {
    const std::wstring folder = folder_ / L"with space\\";
    base::CreateFolders(folder);
    const std::wstring path = folder + L"ds_codec1.0.exe";
    const std::string bytes = test::ReadWholeFile(test::FixturePath(L"codec_installer.exe"));
    test::WriteWholeFile(path, bytes);
    const std::string_view vouched =
        vouched_bytes.empty() ? std::string_view(bytes) : vouched_bytes;
    test::WriteWholeFile(
        base::ProgramFolder() + L"Services.ini",
        "[Installers]\r\nds_codec1.0.exe=" +
            base::ToHex(base::Hash(base::HashAlgorithm::kSha256, base::AsBytes(vouched))) + "\r\n");
    host_->installer = path;
    return path;
  }

  CodecUpdate::OfferResult Offer(int kind, bool reopen = false) {
    asked_ = 0;
    return update_.OfferCodecInstall(kind, reopen, [&] {
      ++asked_;
      return agree_;
    });
  }

  test::TemporaryFolder folder_;
  std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
  Inbox inbox_;
  CodecUpdate update_{host_, inbox_.window(), WM_CODEC_UPDATE_STEP};
  bool agree_ = true;
  int asked_ = 0;
};

TEST(DownloadProgressTest, TheBufferedValueFollowsTheKindOfItem) {
  // Ten hours in tenths of a second, nearly downloaded: the product does not fit 32 bits.
  EXPECT_EQ(BufferedValue(MediaFrom::kVideo, 9999, 360'000, 7), 359'964);
  EXPECT_EQ(BufferedValue(MediaFrom::kMtv, 5000, 600, 7), 300);
  EXPECT_EQ(BufferedValue(MediaFrom::kLocal, 5000, 600, 7), 7);
  EXPECT_EQ(BufferedValue(MediaFrom::kMusic, 5000, 600, 7), 7);
  for (const MediaFrom kind : {MediaFrom::kKiv, MediaFrom::kTv, MediaFrom::kRadio,
                               MediaFrom::kMusicSpeed, MediaFrom::kStream})
    EXPECT_EQ(BufferedValue(kind, 5000, 600, 7), 0) << int(kind);
}

TEST(CodecKindTest, NamesTheSixKindsAndNoOther) {
  struct Case {
    int kind;
    const char* name;
    const wchar_t* value;
  };
  const Case cases[] = {
      {1, "unknown", L"version_ds"},  {2, "unknown", L"version_ds"},
      {3, "real", L"version_real"},   {4, "quicktime", L"version_qt"},
      {5, "flash", L"version_flash"}, {6, "flash", L"version_flash"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(CodecKindName(c.kind).value_or(""), c.name) << c.kind;
    EXPECT_STREQ(CodecVersionValue(c.kind).value_or(L""), c.value) << c.kind;
  }
  for (const int kind : {0, 7, -1}) {
    EXPECT_FALSE(CodecKindName(kind)) << kind;
    EXPECT_FALSE(CodecVersionValue(kind)) << kind;
  }
}

TEST_F(CodecUpdateTest, AsksOnlyWhenTheServerHasANewerCodec) {
  struct Case {
    int local;
    int server;
    bool current;
    const char* line;
  };
  const Case cases[] = {
      {0, 4, false, "OVIX: Codec not installed."},
      {3, 3, true, "OVIX: Codec already installed."},
      {5, 4, true, "OVIX: Codec already installed."},
      {0, -1, true, "OVIX: Can't get server codec version, don't install."},
      {0, 0, true, "OVIX: Can't get server codec version, don't install."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.local << " " << c.server);
    host_->local_version = c.local;
    host_->server_version = c.server;
    host_->lines.clear();
    EXPECT_EQ(CheckCodecInstallStatus(3, *host_), c.current);
    EXPECT_TRUE(host_->Logged(c.line));
    EXPECT_EQ(host_->asked_local, L"version_real");
    EXPECT_EQ(host_->asked_server, "real");
  }
}

TEST_F(CodecUpdateTest, FailsWithoutAQuestionWhereNoInstallCanHelp) {
  struct Case {
    const char* what;
    int kind;
    bool reopen;
    int local;
    int failure;
  };
  const Case cases[] = {
      {"the reopen after an install", 2, true, 0, 7},
      {"a kind without a name", 7, false, 0, 5},
      {"a kind without a name", 0, false, 0, 5},
      {"the codec is current", 3, false, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_->local_version = c.local;
    host_->asked_server.clear();
    const auto result = Offer(c.kind, c.reopen);
    EXPECT_EQ(result.offer, CodecUpdate::Offer::kFailed);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(host_->created, "");
    if (c.kind == 7 || c.reopen) {
      EXPECT_EQ(host_->asked_server, "") << "nothing is asked online";
    }
  }

  host_->local_version = 0;
  agree_ = false;
  const auto declined = Offer(1);
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(declined.offer, CodecUpdate::Offer::kFailed);
  EXPECT_EQ(declined.failure, 7);
  EXPECT_EQ(host_->created, "");

  agree_ = true;
  host_->create_result = 0;
  EXPECT_EQ(Offer(1).offer, CodecUpdate::Offer::kEnded);
  EXPECT_EQ(host_->created, "unknown");
  EXPECT_FALSE(update_.running());
}

TEST_F(CodecUpdateTest, DownloadsInstallsTheCheckedFileAndAsksForTheReopen) {
  const std::wstring installer = PlaceInstaller();
  host_->progress = {0, 2500, 9900, 10000};
  ASSERT_EQ(Offer(2).offer, CodecUpdate::Offer::kStarted);
  EXPECT_EQ(host_->created, "unknown");
  ASSERT_TRUE(test::WaitUntil([&] { return inbox_.Reopened(); }));

  std::vector<std::wstring> texts;
  for (const Inbox::Post& post : inbox_.Take()) {
    EXPECT_TRUE(update_.IsCurrent(post.serial));
    if (post.message == WM_CODEC_UPDATE_STEP)
      texts.push_back(
          CodecUpdate::TextOf(CodecUpdate::StepOf(post.value), CodecUpdate::PercentOf(post.value)));
  }
  const std::vector<std::wstring> expected = {L"正在下载解码器 (0%)...", L"正在下载解码器 (25%)...",
                                              L"正在下载解码器 (99%)...", L"正在安装解码器 ...",
                                              L"安装完毕，重新打开文件 ..."};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(inbox_.Take().back().message, UINT(WM_CODEC_INSTALLED));
  // Started as exactly that file, its path quoted.
  EXPECT_EQ(base::FromUtf8(test::ReadWholeFile(installer + L".ran")), L"\"" + installer + L"\"");
  EXPECT_TRUE(test::WaitUntil([&] { return host_->Logged("OVIX: CodecUpdateThread end."); }));

  // Once the update is over, its cancel only lets go of the task.
  update_.CancelCodecUpdate();
  EXPECT_EQ(host_->cancels, 1);
  EXPECT_FALSE(update_.IsCurrent(inbox_.Take().back().serial));
}

TEST_F(CodecUpdateTest, RunsNoInstallerThatFailsItsCheckOrCannotStart) {
  struct Case {
    const char* what;
    std::string vouched;
    std::string bytes;
  };
  const Case cases[] = {
      {"tampered with", "the bytes the server vouched for", ""},
      {"cannot be started", "MZ, but no program", "MZ, but no program"},
      {"no installer", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inbox inbox;
    CodecUpdate update(host_, inbox.window(), WM_CODEC_UPDATE_STEP);
    const std::wstring installer = PlaceInstaller(c.vouched.empty() ? "x" : c.vouched);
    if (!c.bytes.empty()) test::WriteWholeFile(installer, c.bytes);
    if (c.vouched.empty()) host_->installer.clear();
    host_->progress = {10000};
    host_->next = 0;
    ASSERT_EQ(update.OfferCodecInstall(1, false, [] { return true; }).offer,
              CodecUpdate::Offer::kStarted);
    ASSERT_TRUE(test::WaitUntil([&] { return inbox.Has(CodecStep::kInstallFailed); }));
    test::PumpFor(300ms);
    EXPECT_FALSE(inbox.Has(CodecStep::kInstalled));
    EXPECT_FALSE(inbox.Reopened());
    EXPECT_FALSE(base::FileExists(installer + L".ran"));
  }
}

TEST_F(CodecUpdateTest, ACodecThatCannotBeHadClosesTheItemAfterASecond) {
  host_->progress = {0, -1};
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Offer(4).offer, CodecUpdate::Offer::kStarted);
  EXPECT_EQ(host_->created, "quicktime");
  ASSERT_TRUE(test::WaitUntil([&] { return inbox_.Has(CodecStep::kClose); }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1000ms);
  EXPECT_TRUE(inbox_.Has(CodecStep::kNotFound));
  EXPECT_EQ(CodecUpdate::TextOf(CodecStep::kNotFound, 0), L"没有找到相应的解码器");
}

TEST_F(CodecUpdateTest, ACancelStopsTheThreadSilently) {
  struct Case {
    const char* what;
    std::vector<int> progress;
    CodecStep seen;
  };
  const Case cases[] = {
      {"while downloading", {0, 100, 200}, CodecStep::kDownloading},
      {"before the close of a codec that cannot be had", {-1}, CodecStep::kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inbox inbox;
    CodecUpdate update(host_, inbox.window(), WM_CODEC_UPDATE_STEP);
    host_->progress = c.progress;
    host_->next = 0;
    const int cancels = host_->cancels;
    ASSERT_EQ(update.OfferCodecInstall(1, false, [] { return true; }).offer,
              CodecUpdate::Offer::kStarted);
    ASSERT_TRUE(test::WaitUntil([&] { return inbox.Has(c.seen); }));
    const WPARAM serial = inbox.Take().back().serial;
    update.CancelCodecUpdate();
    EXPECT_FALSE(update.running());
    EXPECT_EQ(host_->cancels, cancels + 1);
    EXPECT_FALSE(update.IsCurrent(serial)) << "what it posted before is dropped";
    const size_t posted = inbox.Take().size();
    test::PumpFor(1500ms);
    EXPECT_EQ(inbox.Take().size(), posted);
    EXPECT_FALSE(inbox.Has(CodecStep::kClose));
  }
}

}  // namespace
}  // namespace ovix::player
