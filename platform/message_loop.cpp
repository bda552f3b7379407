#include "platform/message_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <system_error>

namespace wendrel::platform {

namespace {

// epoll data tags of the loop's own descriptors; watch ids count up from 1 and never reach them.
constexpr std::uint64_t kEventFdTag = ~std::uint64_t{0};
constexpr std::uint64_t kTimerFdTag = ~std::uint64_t{0} - 1;

constexpr int kMaxEventsPerPoll = 64;
// While a GUI toolkit is pumped beside us its own descriptors are not in our epoll set, so a nested
// pump sleeps at most this long before giving the toolkit another turn.
constexpr std::chrono::milliseconds kPumpHookSlice{20};

int CheckedFd(int fd, const char* what) {
  if (fd < 0) throw std::system_error(errno, std::generic_category(), what);
  return fd;
}

void AddToEpoll(int epollFd, int fd, std::uint32_t events, std::uint64_t tag) {
  epoll_event event{};
  event.events = events;
  event.data.u64 = tag;
  if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) != 0)
    throw std::system_error(errno, std::generic_category(), "epoll_ctl");
}

}  // namespace

MessageLoop::MessageLoop()
    : owner_(std::this_thread::get_id()),
      epollFd_(CheckedFd(epoll_create1(EPOLL_CLOEXEC), "epoll_create1")),
      eventFd_(CheckedFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd")),
      timerFd_(CheckedFd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK), "timerfd_create")) {
  AddToEpoll(epollFd_, eventFd_, EPOLLIN, kEventFdTag);
  AddToEpoll(epollFd_, timerFd_, EPOLLIN, kTimerFdTag);
}

MessageLoop::~MessageLoop() {
  close(timerFd_);
  close(eventFd_);
  close(epollFd_);
}

MessageLoop& MessageLoop::current() {
  thread_local std::unique_ptr<MessageLoop> loop = std::make_unique<MessageLoop>();
  return *loop;
}

void MessageLoop::AssertLoopThread() const {
  if (std::this_thread::get_id() != owner_) {
    std::fputs("MessageLoop used from a thread that does not own it\n", stderr);
    std::abort();
  }
}

WindowId MessageLoop::createWindow(MessageHandler handler) {
  AssertLoopThread();
  const WindowId id = nextWindow_++;
  windows_.emplace(id, std::make_shared<MessageHandler>(std::move(handler)));
  return id;
}

void MessageLoop::destroyWindow(WindowId window) {
  AssertLoopThread();
  windows_.erase(window);
  for (auto it = timers_.lower_bound({window, 0}); it != timers_.end() && it->first.first == window;)
    it = timers_.erase(it);
}

bool MessageLoop::postMessage(WindowId window, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  AssertLoopThread();
  if (!windows_.count(window)) return false;
  queue_.push_back({window, msg, wparam, lparam});
  SignalWork();
  return true;
}

bool MessageLoop::postNextRound(WindowId window, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  AssertLoopThread();
  if (!windows_.count(window)) return false;
  nextRound_.push_back({window, msg, wparam, lparam});
  SignalWork();
  return true;
}

void MessageLoop::postFromAnyThread(WindowId window, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  {
    std::lock_guard lock(foreignMutex_);
    foreignQueue_.push_back({window, msg, wparam, lparam});
  }
  const std::uint64_t one = 1;
  // The eventfd counter cannot overflow in practice; a failed write only means it is already readable.
  [[maybe_unused]] auto written = write(eventFd_, &one, sizeof one);
}

void MessageLoop::SignalWork() {
  if (wakeSignalled_) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = write(eventFd_, &one, sizeof one);
  wakeSignalled_ = true;
}

void MessageLoop::setTimer(WindowId window, std::uintptr_t timerId, std::chrono::milliseconds interval) {
  AssertLoopThread();
  if (!windows_.count(window)) return;
  interval = std::max(interval, std::chrono::milliseconds{1});
  timers_[{window, timerId}] = Timer{interval, Clock::now() + interval};
  RearmTimerFd();
}

void MessageLoop::killTimer(WindowId window, std::uintptr_t timerId) {
  AssertLoopThread();
  timers_.erase({window, timerId});
  RearmTimerFd();
}

WatchId MessageLoop::watchFd(int fd, std::uint32_t events, FdHandler handler) {
  AssertLoopThread();
  const WatchId id = nextWatch_++;
  AddToEpoll(epollFd_, fd, events, id);
  watches_.emplace(id, std::make_pair(fd, std::make_shared<FdHandler>(std::move(handler))));
  return id;
}

void MessageLoop::modifyFd(WatchId watch, std::uint32_t events) {
  AssertLoopThread();
  auto it = watches_.find(watch);
  if (it == watches_.end()) return;
  epoll_event event{};
  event.events = events;
  event.data.u64 = watch;
  if (epoll_ctl(epollFd_, EPOLL_CTL_MOD, it->second.first, &event) != 0)
    throw std::system_error(errno, std::generic_category(), "epoll_ctl");
}

void MessageLoop::unwatchFd(WatchId watch) {
  AssertLoopThread();
  auto it = watches_.find(watch);
  if (it == watches_.end()) return;
  // The descriptor may already be closed, which removed it from the set; nothing else can fail here.
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, it->second.first, nullptr);
  watches_.erase(it);
}

void MessageLoop::Dispatch(const Message& message) {
  auto it = windows_.find(message.window);
  if (it == windows_.end()) return;  // destroyed after the post
  // Holding the handler keeps it alive if the window is destroyed inside it.
  const std::shared_ptr<MessageHandler> handler = it->second;
  try {
    (*handler)(message.msg, message.wparam, message.lparam);
  } catch (...) {
    if (exceptionHook_) {
      exceptionHook_(std::current_exception());
    } else {
      std::fputs("MessageLoop: unhandled exception in a message handler\n", stderr);
    }
  }
}

void MessageLoop::PollDescriptors(int timeoutMs) {
  epoll_event events[kMaxEventsPerPoll];
  const int count = epoll_wait(epollFd_, events, kMaxEventsPerPoll, timeoutMs);
  for (int i = 0; i < count; ++i) {
    const std::uint64_t tag = events[i].data.u64;
    if (tag == kEventFdTag || tag == kTimerFdTag) continue;
    auto it = watches_.find(tag);
    if (it == watches_.end()) continue;  // unwatched by an earlier callback of this poll
    const std::shared_ptr<FdHandler> handler = it->second.second;
    try {
      (*handler)(events[i].events);
    } catch (...) {
      if (exceptionHook_) exceptionHook_(std::current_exception());
    }
  }
}

void MessageLoop::TakeForeignPosts() {
  std::vector<Message> taken;
  {
    std::lock_guard lock(foreignMutex_);
    taken.swap(foreignQueue_);
  }
  for (const Message& message : taken) queue_.push_back(message);
}

void MessageLoop::ClearWakeups() {
  std::uint64_t count;
  [[maybe_unused]] auto got = read(eventFd_, &count, sizeof count);
  wakeSignalled_ = false;
}

bool MessageLoop::DrainPosted() {
  bool any = false;
  while (!queue_.empty()) {
    const Message message = queue_.front();
    queue_.pop_front();
    Dispatch(message);
    any = true;
  }
  return any;
}

bool MessageLoop::FireDueTimers() {
  // Each timer ticks at most once per call, and only while no posted message waits; a tick that
  // comes late is not repeated for the intervals it missed.
  std::set<TimerKey> fired;
  bool any = false;
  for (;;) {
    DrainPosted();
    const auto now = Clock::now();
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due > now || fired.count(it->first)) continue;
      if (due == timers_.end() || it->second.due < due->second.due) due = it;
    }
    if (due == timers_.end()) return any;
    const TimerKey key = due->first;
    due->second.due = now + due->second.interval;
    fired.insert(key);
    any = true;
    Dispatch({key.first, WM_TIMER, key.second, 0});
  }
}

void MessageLoop::processMessages() {
  AssertLoopThread();
  roundStarted_ = Clock::now();
  PollDescriptors(0);
  // Reset the wake-up before taking the foreign posts, so a post racing with us re-arms it.
  ClearWakeups();
  TakeForeignPosts();
  for (const Message& message : nextRound_) queue_.push_back(message);
  nextRound_.clear();
  DrainPosted();
  FireDueTimers();
  // A post from another thread during the drain wrote the eventfd after it was read above, so the
  // next wait wakes for it; reading it again here would only cost a second system call.
  RearmTimerFd();
}

std::optional<Clock::time_point> MessageLoop::EarliestTimer() const {
  std::optional<Clock::time_point> earliest;
  for (const auto& [key, timer] : timers_)
    if (!earliest || timer.due < *earliest) earliest = timer.due;
  return earliest;
}

void MessageLoop::RearmTimerFd() {
  const std::optional<Clock::time_point> earliest = EarliestTimer();
  // The timerfd already waits for this deadline. One that has passed is set again all the same: that
  // also clears the expiry, which would otherwise keep the descriptor readable.
  if (earliest == armedDeadline_ && (!earliest || *earliest > Clock::now())) return;
  armedDeadline_ = earliest;
  itimerspec expiry{};
  if (earliest) {
    const auto since = earliest->time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    expiry.it_value.tv_sec = seconds.count();
    expiry.it_value.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
    if (expiry.it_value.tv_sec == 0 && expiry.it_value.tv_nsec == 0) expiry.it_value.tv_nsec = 1;  // 0 would disarm
  }
  timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &expiry, nullptr);
}

bool MessageLoop::HasPendingWork() const {
  if (!queue_.empty() || !nextRound_.empty()) return true;
  if (auto earliest = EarliestTimer(); earliest && *earliest <= Clock::now()) return true;
  std::lock_guard lock(foreignMutex_);
  return !foreignQueue_.empty();
}

bool MessageLoop::waitForWork(std::optional<Clock::time_point> deadline) {
  AssertLoopThread();
  for (;;) {
    if (HasPendingWork()) return true;
    int timeoutMs = -1;
    if (deadline) {
      const auto left = *deadline - Clock::now();
      if (left <= Clock::duration::zero()) return false;
      timeoutMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    RearmTimerFd();
    epoll_event events[kMaxEventsPerPoll];
    const int count = epoll_wait(epollFd_, events, kMaxEventsPerPoll, timeoutMs);
    if (count > 0) return true;
    if (count < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "epoll_wait");
  }
}

bool MessageLoop::pumpUntil(const std::function<bool()>& done) {
  AssertLoopThread();
  for (;;) {
    processMessages();
    if (pumpHook_) pumpHook_();
    if (done()) return true;
    if (quit_) return false;
    if (pumpHook_) {
      waitForWork(Clock::now() + kPumpHookSlice);
    } else {
      waitForWork();
    }
  }
}

void MessageLoop::quit() {
  AssertLoopThread();
  quit_ = true;
  SignalWork();
}

}  // namespace wendrel::platform
