#include "app/poll/store_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace wendrel::app {
namespace {

void PumpUntil(platform::MessageLoop& loop, const std::function<bool()>& done) {
  auto deadline = platform::Clock::now() + std::chrono::seconds(60);
  while (!done() && platform::Clock::now() < deadline) {
    loop.waitForWork(platform::Clock::now() + std::chrono::milliseconds(20));
    loop.processMessages();
  }
}

TEST(StorePoolTest, JobsOfOneKeyRunOneAtATimeInOrderAndCompleteOnTheLoopThread) {
  platform::MessageLoop loop;
  StorePool pool(loop);
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::vector<int> order;
  const auto loopThread = std::this_thread::get_id();
  bool allOnLoop = true;
  for (int i = 0; i < 12; ++i) {
    pool.Submit(i % 2 ? "odd" : "even", [&, i]() -> StorePool::Completion {
      if (++running > 2) overlapped = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      --running;
      return [&, i] {
        allOnLoop = allOnLoop && std::this_thread::get_id() == loopThread;
        order.push_back(i);
      };
    });
  }
  PumpUntil(loop, [&] { return pool.outstanding() == 0; });
  EXPECT_FALSE(overlapped) << "two jobs of one key ran at once";
  EXPECT_TRUE(allOnLoop);
  ASSERT_EQ(order.size(), 12u);
  std::vector<int> even, odd;
  for (int i : order) (i % 2 ? odd : even).push_back(i);
  EXPECT_EQ(even, (std::vector<int>{0, 2, 4, 6, 8, 10}));
  EXPECT_EQ(odd, (std::vector<int>{1, 3, 5, 7, 9, 11}));
}

// Jobs run together only while what they are expected to build fits the budget; one larger than the budget
// runs alone.
TEST(StorePoolTest, JobsRunTogetherOnlyWithinTheMemoryBudget) {
  platform::MessageLoop loop;
  StorePool pool(loop, 4, 100);
  const struct {
    std::size_t memory;
    int jobs;
    int mostAtOnce;
  } cases[] = {{60, 4, 1}, {25, 8, 4}, {500, 2, 1}, {0, 8, 4}};
  for (const auto& c : cases) {
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    // Jobs that may run together wait for one another, so that a busy machine starting them late cannot make
    // them look one by one; then each stays a while, for more to join than the budget allows.
    const int together = std::min(c.mostAtOnce, 2);
    for (int i = 0; i < c.jobs; ++i)
      pool.Submit(
          "k" + std::to_string(i),
          [&]() -> StorePool::Completion {
            const int now = ++running;
            for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {}
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (peak.load() < together && std::chrono::steady_clock::now() < giveUp)
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --running;
            return {};
          },
          c.memory);
    PumpUntil(loop, [&] { return pool.outstanding() == 0; });
    EXPECT_EQ(pool.outstanding(), 0u) << c.memory;
    EXPECT_LE(peak.load(), c.mostAtOnce) << c.memory;
    EXPECT_GE(peak.load(), together) << c.memory << ": jobs within the budget ran one by one";
  }
}

TEST(StorePoolTest, ShutdownDropsQueuedJobsAndRunsNoCompletion) {
  platform::MessageLoop loop;
  StorePool pool(loop, 1);
  std::atomic<int> ran{0};
  int completed = 0;
  for (int i = 0; i < 50; ++i)
    pool.Submit("k" + std::to_string(i), [&]() -> StorePool::Completion {
      ++ran;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return [&] { ++completed; };
    });
  // Once the first job runs, the rest wait in the queue for a second at least.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ran.load() == 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  pool.Shutdown();
  loop.processMessages();
  EXPECT_LT(ran.load(), 50);
  EXPECT_EQ(completed, 0);
  EXPECT_THROW(pool.Submit("late", [] { return StorePool::Completion(); }), std::logic_error);
}

}  // namespace
}  // namespace wendrel::app
