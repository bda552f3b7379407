#include "app/poll/store_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace wendrel::app {

namespace {
constexpr unsigned kCompletionsReady = platform::WM_USER + 1;
constexpr int kWorkerNiceness = 10;
// Fewer workers would leave a poll's storing behind its fetching on any machine; more would multiply
// the memory of big feeds stored at once. Half the processors leaves the others free for the loop thread
// and the programs the user is running, so that fetching keeps pace while feeds are stored.
constexpr int kMinThreads = 4;
constexpr int kMaxThreads = 8;
}  // namespace

int StorePool::DefaultThreads() {
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors / 2, kMinThreads, kMaxThreads);
}

StorePool::StorePool(platform::MessageLoop& loop, int threads, std::size_t memoryBudget)
    : loop_(loop), memoryBudget_(memoryBudget) {
  window_ = loop_.createWindow([this](unsigned msg, std::uintptr_t, std::intptr_t) {
    if (msg == kCompletionsReady) CompletionsReady();
  });
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

StorePool::~StorePool() { Shutdown(); }

void StorePool::Submit(std::string key, Job job, std::size_t memory) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) throw std::logic_error("The store pool has shut down");
    queue_.push_back({std::move(key), std::move(job), memory});
  }
  ++outstanding_;
  wake_.notify_one();
}

void StorePool::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  {
    std::lock_guard lock(mutex_);
    done_.clear();
  }
  outstanding_ = 0;
  loop_.destroyWindow(window_);
}

void StorePool::Work() {
  // Storing yields to the loop thread, which keeps the network and the window moving.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNiceness);
  std::unique_lock lock(mutex_);
  for (;;) {
    auto next = queue_.end();
    wake_.wait(lock, [&] {
      if (stopping_) return true;
      next = queue_.begin();
      while (next != queue_.end() && runningKeys_.contains(next->key)) ++next;
      // The next job waits for room rather than let later ones pass it for ever; alone it always runs.
      return next != queue_.end() && (runningMemory_ == 0 || runningMemory_ + next->memory <= memoryBudget_);
    });
    if (stopping_) return;
    Queued queued = std::move(*next);
    queue_.erase(next);
    runningKeys_.insert(queued.key);
    runningMemory_ += queued.memory;
    lock.unlock();
    Completion completion = queued.job();
    lock.lock();
    runningKeys_.erase(queued.key);
    runningMemory_ -= queued.memory;
    if (stopping_) return;
    // One message runs every completion waiting; another is posted only once those are taken.
    const bool messagePending = !done_.empty();
    done_.push_back(std::move(completion));
    // A job of the same key may be waiting for this one.
    wake_.notify_all();
    if (!messagePending) loop_.postFromAnyThread(window_, kCompletionsReady);
  }
}

void StorePool::CompletionsReady() {
  std::vector<Completion> ready;
  {
    std::lock_guard lock(mutex_);
    ready.swap(done_);
  }
  for (Completion& completion : ready) {
    --outstanding_;
    if (completion) completion();
  }
}

}  // namespace wendrel::app
