#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace wendrel::platform {

// Message numbers shared by every user of the loop.
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_USER = 0x0400;

// A hidden window: the receiver of posted messages and timer ticks. Ids are never reused.
using WindowId = std::uint64_t;
inline constexpr WindowId kNoWindow = 0;

using MessageHandler = std::function<void(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam)>;

// Readiness callback of a watched descriptor; receives the epoll event bits.
using FdHandler = std::function<void(std::uint32_t events)>;
using WatchId = std::uint64_t;

using Clock = std::chrono::steady_clock;

// One thread's message loop: the stand-in for hidden windows, posted messages and timers.
//
// All posted messages go through one FIFO. Timer ticks are made only when no posted message waits,
// at most one per timer per drain, and a late timer is not caught up (ticks coalesce). Descriptors
// watched with watchFd are polled by the same epoll instance; their callbacks run inside
// processMessages and usually post messages of their own.
//
// Everything except postFromAnyThread must be called on the thread that created the loop.
class MessageLoop {
 public:
  MessageLoop();
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // The loop of the calling thread, created on first use.
  static MessageLoop& current();

  WindowId createWindow(MessageHandler handler);
  // Safe inside the window's own handler; later messages and ticks for it are dropped.
  void destroyWindow(WindowId window);

  // Queues a message; false when the window does not exist.
  bool postMessage(WindowId window, unsigned msg, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
  // Queues a message for the next processMessages, behind everything waiting when that begins: a handler
  // that hands control back in the middle of long work goes on there, so that no call holds the loop long.
  bool postNextRound(WindowId window, unsigned msg, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
  // Thread-safe post for worker threads; delivered on the loop's thread in posting order.
  void postFromAnyThread(WindowId window, unsigned msg, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);

  // Periodic timer identified by (window, timerId); setting it again restarts the countdown.
  void setTimer(WindowId window, std::uintptr_t timerId, std::chrono::milliseconds interval);
  void killTimer(WindowId window, std::uintptr_t timerId);

  WatchId watchFd(int fd, std::uint32_t events, FdHandler handler);
  void modifyFd(WatchId watch, std::uint32_t events);
  void unwatchFd(WatchId watch);

  // Handles every pending message (including those posted meanwhile), then due timers; never blocks.
  void processMessages();
  // True once the running processMessages has taken its slice: a handler in the middle of long work hands
  // control back now and goes on in a later round (postNextRound, or a descriptor that stays ready).
  bool roundOverrun() const { return Clock::now() - roundStarted_ >= kRoundSlice; }
  static constexpr std::chrono::milliseconds kRoundSlice{2};
  // Blocks until work is pending or the deadline passes; true when work is pending.
  bool waitForWork(std::optional<Clock::time_point> deadline = std::nullopt);
  // Pumps (this loop and the pump hook) until done() holds or quit is requested; never spins.
  // Returns done().
  bool pumpUntil(const std::function<bool()>& done);

  // Sticky: once requested, every pump (nested ones too) sees it until clearQuit.
  void quit();
  bool quitRequested() const { return quit_; }
  void clearQuit() { quit_ = false; }

  // Readable whenever work is pending: a GUI toolkit watches it and calls processMessages.
  int pollFd() const { return epollFd_; }

  // Receives every exception that escapes a handler; the loop goes on afterwards.
  void setExceptionHook(std::function<void(std::exception_ptr)> hook) { exceptionHook_ = std::move(hook); }
  // Runs the GUI toolkit's own events while a nested pump waits.
  void setPumpHook(std::function<void()> hook) { pumpHook_ = std::move(hook); }

 private:
  struct Message {
    WindowId window;
    unsigned msg;
    std::uintptr_t wparam;
    std::intptr_t lparam;
  };
  struct Timer {
    std::chrono::milliseconds interval;
    Clock::time_point due;
  };
  using TimerKey = std::pair<WindowId, std::uintptr_t>;

  void AssertLoopThread() const;
  void Dispatch(const Message& message);
  void PollDescriptors(int timeoutMs);
  bool DrainPosted();
  bool FireDueTimers();
  void TakeForeignPosts();
  void RearmTimerFd();
  void ClearWakeups();
  void SignalWork();
  bool HasPendingWork() const;
  std::optional<Clock::time_point> EarliestTimer() const;

  std::thread::id owner_;
  int epollFd_ = -1;
  int eventFd_ = -1;
  int timerFd_ = -1;
  // This thread has made the eventfd readable since it was last read: a further post of its own need not
  // write it again (posts from other threads always write).
  bool wakeSignalled_ = false;

  WindowId nextWindow_ = 1;
  std::unordered_map<WindowId, std::shared_ptr<MessageHandler>> windows_;
  std::deque<Message> queue_;
  std::vector<Message> nextRound_;  // joins the queue when the next processMessages begins
  Clock::time_point roundStarted_;
  std::map<TimerKey, Timer> timers_;
  // The deadline the timerfd is set to; none while it is disarmed.
  std::optional<Clock::time_point> armedDeadline_;

  WatchId nextWatch_ = 1;
  std::unordered_map<WatchId, std::pair<int, std::shared_ptr<FdHandler>>> watches_;

  mutable std::mutex foreignMutex_;
  std::vector<Message> foreignQueue_;

  bool quit_ = false;
  std::function<void(std::exception_ptr)> exceptionHook_;
  std::function<void()> pumpHook_;
};

}  // namespace wendrel::platform
