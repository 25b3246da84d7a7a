#include "plugins/skiffen/recv_handler_dispatcher.h"

#include <gtest/gtest.h>

#include "plugins/skiffen/block_size.h"

namespace ovix::skiffen {
namespace {

class FakeClock : public transfer_clock {
 public:
  uint64_t ticks() const override { return ticks_; }
  int64_t seconds() const override { return static_cast<int64_t>(ticks_ / 1000); }
  void Advance(uint64_t ms) { ticks_ += ms; }

 private:
  // Past 32 bits, where a 32-bit tick count would have wrapped.
  uint64_t ticks_ = 0x1'0000'0000ull * 3;
};

struct Action {
  recv_action code;
  uint64_t position = 0;
  uint32_t length = 0;
  uint32_t block = 0;
};

Action Next(recv_handler_dispatcher& dispatcher) {
  Action action{ACTION_NONE};
  action.code = dispatcher.next_action(action.position, action.length, action.block);
  return action;
}

// Requests until the dispatcher has nothing more to ask, writing nothing.
std::vector<uint32_t> RequestLengths(recv_handler_dispatcher& dispatcher) {
  std::vector<uint32_t> lengths;
  for (Action action = Next(dispatcher); action.code == ACTION_REQUEST; action = Next(dispatcher))
    lengths.push_back(action.length);
  return lengths;
}

TEST(RecvDispatcherTest, ASmallFileIsRequestedHashedAndCompleted) {
  FakeClock clock;
  recv_handler_dispatcher dispatcher(clock);
  ASSERT_EQ(dispatcher.set_file_size(20000), 0);
  EXPECT_EQ(dispatcher.block_count(), 1u);
  EXPECT_EQ(RequestLengths(dispatcher), (std::vector<uint32_t>{8192, 8192, 3616}));
  EXPECT_EQ(Next(dispatcher).code, ACTION_NONE);

  dispatcher.data_written(0, 8192);
  dispatcher.data_written(8192, 8192);
  EXPECT_EQ(Next(dispatcher).code, ACTION_NONE);
  dispatcher.data_written(16384, 3616);
  const Action query = Next(dispatcher);
  EXPECT_EQ(query.code, ACTION_GET_BCID);
  EXPECT_EQ(query.block, 0u);
  EXPECT_EQ(Next(dispatcher).code, ACTION_NONE) << "one query at a time";

  const cid_bytes hash{1, 2, 3};
  dispatcher.block_verified(0, hash);
  EXPECT_TRUE(dispatcher.check_block_hash(hash, 0));
  EXPECT_FALSE(dispatcher.check_block_hash(cid_bytes{}, 0));
  EXPECT_EQ(Next(dispatcher).code, ACTION_FINAL_STATUS);
  EXPECT_EQ(Next(dispatcher).code, ACTION_FINAL_STATUS);
  dispatcher.status_answered();
  EXPECT_EQ(Next(dispatcher).code, ACTION_COMPLETE);
}

TEST(RecvDispatcherTest, EachBlockIsQueriedOnceItIsWrittenThrough) {
  FakeClock clock;
  recv_handler_dispatcher dispatcher(clock);
  ASSERT_EQ(dispatcher.set_file_size(600000), 0);
  EXPECT_EQ(dispatcher.block_count(), 3u);
  const uint64_t block = 256 * kKiB;

  uint32_t queried = 0;
  uint64_t written = 0;
  for (Action action = Next(dispatcher); action.code != ACTION_FINAL_STATUS;
       action = Next(dispatcher)) {
    if (action.code == ACTION_REQUEST) {
      ASSERT_EQ(action.position, written);
      dispatcher.data_written(action.position, action.length);
      written += action.length;
    } else {
      ASSERT_EQ(action.code, ACTION_GET_BCID);
      ASSERT_EQ(action.block, queried);
      // Queried as soon as the block is through, and not before.
      const uint64_t through = std::min<uint64_t>((queried + 1) * block, 600000);
      EXPECT_GE(written, through);
      EXPECT_LT(written, through + kRequestLength);
      dispatcher.block_verified(queried++, cid_bytes{});
    }
  }
  EXPECT_EQ(queried, 3u);
}

TEST(RecvDispatcherTest, RangesOutOfOrderJoinOnceTheGapCloses) {
  FakeClock clock;
  recv_handler_dispatcher dispatcher(clock);
  ASSERT_EQ(dispatcher.set_file_size(100000), 0);
  dispatcher.data_written(16384, 8192);
  dispatcher.data_written(8192, 8192);
  EXPECT_EQ(dispatcher.finished_position(), 0u);
  EXPECT_EQ(dispatcher.out_of_order_count(), 2u);
  dispatcher.data_written(0, 8192);
  EXPECT_EQ(dispatcher.finished_position(), 24576u);
  EXPECT_EQ(dispatcher.out_of_order_count(), 0u);

  // A reset of the connections asks again from the finished position.
  RequestLengths(dispatcher);
  dispatcher.data_written(40960, 8192);
  dispatcher.reset_requests();
  EXPECT_EQ(dispatcher.out_of_order_count(), 0u);
  EXPECT_EQ(Next(dispatcher).position, 24576u);
}

TEST(RecvDispatcherTest, BrokenRangesAreLogicErrors) {
  FakeClock clock;
  recv_handler_dispatcher dispatcher(clock);
  ASSERT_EQ(dispatcher.set_file_size(100000), 0);
  dispatcher.data_written(0, 8192);
  dispatcher.data_written(16384, 8192);
  EXPECT_THROW(dispatcher.data_written(0, 10), std::logic_error) << "behind the finished position";
  EXPECT_THROW(dispatcher.data_written(16384, 10), std::logic_error) << "same position";
  EXPECT_THROW(dispatcher.data_written(10000, 8192), std::logic_error) << "overlaps the next";
  EXPECT_THROW(dispatcher.block_verified(1, cid_bytes{}), std::logic_error) << "out of turn";
}

TEST(RecvDispatcherTest, SizesAboveOneGibibyteAreRefused) {
  const struct {
    uint64_t size;
    int result;
  } cases[] = {
      {kGiB, 0},
      {kGiB + 1, -1},
      {4 * kGiB, -1},
      {4 * kGiB + 5, -1},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    recv_handler_dispatcher dispatcher(clock);
    EXPECT_EQ(dispatcher.set_file_size(c.size), c.result) << c.size;
    EXPECT_EQ(dispatcher.block_count() == 0, c.result != 0) << c.size;
  }
  FakeClock clock;
  recv_handler_dispatcher dispatcher(clock);
  ASSERT_EQ(dispatcher.set_file_size(10), 0);
  EXPECT_EQ(dispatcher.set_file_size(20), -1);
  EXPECT_EQ(dispatcher.file_size(), 10u);
  EXPECT_EQ(dispatcher.set_file_size(20, true), 0);
  EXPECT_EQ(dispatcher.file_size(), 20u);
}

TEST(RecvDispatcherTest, AStatusFallsDueAfterFiveSecondsWithTheLaggingPercent) {
  FakeClock clock;
  recv_handler_dispatcher dispatcher(clock);
  ASSERT_EQ(dispatcher.set_file_size(81920), 0);
  RequestLengths(dispatcher);
  dispatcher.data_written(0, 8192);
  clock.Advance(6000);
  dispatcher.data_written(8192, 8192);
  EXPECT_EQ(Next(dispatcher).code, ACTION_STATUS);
  uint32_t percent = 0;
  uint32_t speed = 0;
  dispatcher.get_status(percent, speed);
  EXPECT_EQ(percent, 10u) << "the range just written is not counted yet";
  EXPECT_EQ(Next(dispatcher).code, ACTION_NONE) << "once per period";

  // A peer that wants no more statuses gets none.
  dispatcher.set_send_status(false);
  clock.Advance(6000);
  dispatcher.data_written(16384, 8192);
  EXPECT_EQ(Next(dispatcher).code, ACTION_NONE);
  EXPECT_THROW(dispatcher.get_status(percent, speed), std::logic_error);
}

TEST(RateMeterTest, TheRateCoversTheBucketsSinceTheStartUpToFiveSeconds) {
  FakeClock clock;
  rate_meter meter(50, 100, clock);
  meter.add(1000);
  EXPECT_EQ(meter.bytes_per_second(), 10000u) << "one bucket of 100 ms";
  clock.Advance(1000);
  EXPECT_EQ(meter.bytes_per_second(), 1000u * 1000 / 1100);
  meter.add(2000);
  EXPECT_EQ(meter.bytes_per_second(), 3000u * 1000 / 1100);
  clock.Advance(4100);
  EXPECT_EQ(meter.bytes_per_second(), 2000u * 1000 / 5000) << "the first bucket has aged out";
  clock.Advance(60000);
  EXPECT_EQ(meter.bytes_per_second(), 0u);
}

}  // namespace
}  // namespace ovix::skiffen
