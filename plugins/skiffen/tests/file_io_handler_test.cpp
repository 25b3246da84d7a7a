#include <gtest/gtest.h>

#include <mutex>

#include "common/base/bytes.h"
#include "common/base/text.h"
#include "platform/plugin_host/plugin_host.h"
#include "plugins/skiffen/comwrapper/com_instance_factory.h"
#include "plugins/skiffen/file_utility.h"
#include "plugins/skiffen/skiffen_file_io_handler.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace ovix::skiffen {
namespace {

struct Heard {
  std::string kind;
  int result;
  uint64_t value;    // the position, or the block index
  std::string data;  // the bytes read, or the hash
  bool during_call;
};

class Recorder : public transfer_events {
 public:
  void connect_complete(int, skiffen_p2p_cmd_handler*) override {}
  void read_cmd_complete(int, p2p_cmd*, skiffen_p2p_cmd_handler*) override {}
  void write_cmd_complete(int, skiffen_p2p_cmd_handler*) override {}
  void write_file_complete(int result, uint64_t position, uint32_t length) override {
    Add({"write", result, position, std::to_string(length), in_call});
  }
  void read_file_complete(int result, uint64_t position, std::span<const uint8_t> data) override {
    Add({"read", result, position, std::string(data.begin(), data.end()), in_call});
  }
  void tcid_cacul_complete(int result, const cid_bytes& hash, uint32_t index) override {
    Add({"hash", result, index, std::string(hash.begin(), hash.end()), in_call});
  }

  // The next report, within the deadline.
  Heard Next() {
    const size_t seen = taken_;
    EXPECT_TRUE(test::WaitUntil([&] { return count() > seen; }));
    const std::lock_guard hold(lock_);
    return heard_.size() > seen ? heard_[taken_++] : Heard{};
  }

  bool in_call = false;

 private:
  size_t count() {
    const std::lock_guard hold(lock_);
    return heard_.size();
  }
  void Add(Heard heard) {
    const std::lock_guard hold(lock_);
    heard_.push_back(std::move(heard));
  }

  std::mutex lock_;
  std::vector<Heard> heard_;
  size_t taken_ = 0;
};

std::string Sha1(std::string_view bytes) {
  const cid_bytes hash = sha1_of_buffer(base::AsBytes(bytes));
  return {hash.begin(), hash.end()};
}

class FileIoHandlerTest : public testing::Test {
 protected:
  FileIoHandlerTest() {
    host_.Load();
    OnFrame([&] {
      ComInstanceFactory::create(host_.host());
      handler_ = std::make_unique<skiffen_file_io_handler>(&recorder_);
    });
  }
  ~FileIoHandlerTest() override {
    OnFrame([&] {
      handler_.reset();
      ComInstanceFactory::destroy_for_testing();
    });
  }

  // On the frame thread, noting which reports come inside the call.
  template <class Body>
  void OnFrame(Body body) {
    ASSERT_TRUE(host_.frame().Run([&] {
      recorder_.in_call = true;
      body();
      recorder_.in_call = false;
    }));
  }

  std::string Path(std::wstring_view name) const { return base::ToNarrow(folder_ / name); }

  const test::TemporaryFolder folder_;
  plugin_host::PluginHost host_{{.folder = folder_.path(), .plugins = {}}};
  Recorder recorder_;
  std::unique_ptr<skiffen_file_io_handler> handler_;
};

TEST_F(FileIoHandlerTest, WrittenBlocksAreHashedOnceAndTheLastCoversItsOwnBytes) {
  const std::string content = test::RandomBytes(600000, 9);
  OnFrame([&] {
    EXPECT_EQ(handler_->open_file(Path(L"new.bin"), kOpenExisting, content.size()),
              kFileOpenFailed);
    ASSERT_EQ(handler_->open_file(Path(L"new.bin"), kCreateAlways, content.size()), 0);
    EXPECT_EQ(handler_->block_count(), 3u);
    handler_->write_at(524288, base::AsBytes(content).subspan(524288));
  });
  Heard written = recorder_.Next();
  EXPECT_EQ(written.kind, "write");
  EXPECT_EQ(written.value, 524288u);
  EXPECT_EQ(written.data, std::to_string(600000 - 524288));
  EXPECT_FALSE(written.during_call);
  OnFrame([&] { handler_->write_at(0, base::AsBytes(content).first(524288)); });
  EXPECT_EQ(recorder_.Next().result, 0);

  OnFrame([&] { EXPECT_EQ(handler_->hash_block(2), 0); });
  Heard last = recorder_.Next();
  EXPECT_EQ(last.data, Sha1(std::string_view(content).substr(524288)));
  EXPECT_FALSE(last.during_call);
  OnFrame([&] { EXPECT_EQ(handler_->hash_block(0), 0); });
  const Heard first = recorder_.Next();
  EXPECT_EQ(first.data, Sha1(std::string_view(content).substr(0, 262144)));

  // From the cache, within the call; then the hash of the hashes in block order; then a refusal.
  OnFrame([&] {
    EXPECT_EQ(handler_->hash_block(2), 0);
    EXPECT_EQ(handler_->hash_block(kHashOfBlockHashes), 0);
    EXPECT_EQ(handler_->hash_block(3), 1);
  });
  const Heard cached = recorder_.Next();
  EXPECT_TRUE(cached.during_call);
  EXPECT_EQ(cached.data, last.data);
  EXPECT_EQ(recorder_.Next().data, Sha1(first.data + last.data));
  const Heard refused = recorder_.Next();
  EXPECT_EQ(refused.result, 1);
  EXPECT_EQ(refused.data, std::string(20, '\0'));

  OnFrame([&] { handler_->close_file(); });
  EXPECT_EQ(test::ReadWholeFile(folder_ / L"new.bin"), content);
}

TEST_F(FileIoHandlerTest, ReadsComeBackAndEmptyFilesDoNotOpen) {
  test::WriteWholeFile(folder_ / L"empty.bin", "");
  test::WriteWholeFile(folder_ / L"data.bin", "0123456789");
  OnFrame([&] {
    EXPECT_EQ(handler_->open_file(Path(L"empty.bin"), kOpenExisting, 0), kFileOpenFailed);
    EXPECT_THROW(handler_->read_at(0, 1), file_exception) << "left closed";
    ASSERT_EQ(handler_->open_file(Path(L"data.bin"), kReadOnly, 0), 0);
    EXPECT_EQ(handler_->file_size(), 10u);
    handler_->read_at(4, 3);
  });
  const Heard read = recorder_.Next();
  EXPECT_EQ(read.kind, "read");
  EXPECT_EQ(read.value, 4u);
  EXPECT_EQ(read.data, "456");
  OnFrame([&] {
    // Read-only: the host refuses the write when it runs, and says so.
    handler_->write_at(0, base::AsBytes("x"));
  });
  EXPECT_NE(recorder_.Next().result, 0);
  EXPECT_EQ(test::ReadWholeFile(folder_ / L"data.bin"), "0123456789");
}

}  // namespace
}  // namespace ovix::skiffen
