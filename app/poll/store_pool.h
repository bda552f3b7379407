#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_loop.h"

namespace wendrel::app {

// What the jobs running at once may build between them. A job that needs more than this runs alone.
inline constexpr std::size_t kStoreMemoryBudget = 512u << 20;

// Worker threads for the poll's slow work (normalising, transforming, merging and writing files),
// so that the loop thread stays free for the network and the window. A job runs on a worker and
// answers what is to happen next on the loop thread; that completion runs there, in the order the
// jobs finish. Jobs with the same key (an article file's path) never run at the same time and run in
// the order they were submitted. Jobs start in the order they were submitted while the memory they
// are expected to build together stays within the budget.
class StorePool {
 public:
  using Completion = std::function<void()>;
  using Job = std::function<Completion()>;

  // One worker for each processor the loop thread leaves free, from four to eight.
  static int DefaultThreads();

  explicit StorePool(platform::MessageLoop& loop, int threads = DefaultThreads(),
                     std::size_t memoryBudget = kStoreMemoryBudget);
  // Shuts down.
  ~StorePool();
  StorePool(const StorePool&) = delete;
  StorePool& operator=(const StorePool&) = delete;

  // Queues a job that is expected to build up to memory bytes. A job that raises is a programming error:
  // jobs catch what they expect.
  void Submit(std::string key, Job job, std::size_t memory = 0);
  // Jobs submitted whose completion has not run yet.
  std::size_t outstanding() const { return outstanding_; }

  // Drops the queued jobs, waits for the running ones and joins the threads; no completion runs
  // afterwards. Submit is refused after it.
  void Shutdown();

 private:
  struct Queued {
    std::string key;
    Job job;
    std::size_t memory;
  };

  void Work();
  void CompletionsReady();

  platform::MessageLoop& loop_;
  const std::size_t memoryBudget_;
  platform::WindowId window_ = platform::kNoWindow;
  std::vector<std::thread> threads_;
  std::size_t outstanding_ = 0;  // loop thread only

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  std::set<std::string> runningKeys_;
  std::size_t runningMemory_ = 0;  // what the running jobs are expected to build
  std::vector<Completion> done_;
  bool stopping_ = false;
};

}  // namespace wendrel::app
