/*
 * Tests a single-threaded loop in which windows, named by WindowId, receive posted messages and
 * timer ticks, and which also watches file descriptors and exposes a pollable descriptor. The
 * parameterised cases each run a scenario against a fresh loop; the windows append "<tag><n> " to
 * a shared log, n being the offset from WM_USER or 0 for a tick, and the whole log must equal the
 * expected string. Together the cases show that a drain delivers posted messages in posting order
 * before due ticks. The wait tests measure this thread's CPU time to tell a sleeping waitForWork
 * from a spinning one, and use a second loop watching pollFd() to see when the first has work.
 */
#include "platform/message_loop.h"

#include <gtest/gtest.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace wendrel::platform {
namespace {

using namespace std::chrono_literals;

// Each case drives a fresh loop and appends what its windows saw to a log, which must read as expected.
struct LoopCase {
  const char* name;
  void (*scenario)(MessageLoop& loop, std::string& log);
  const char* expected;
};

// A window that logs "<tag><msg>" for every message and runs an optional reaction.
WindowId LoggingWindow(MessageLoop& loop, std::string& log, char tag, std::function<void(unsigned)> react = nullptr) {
  // The handler holds log by reference, so the log must outlive the window, and it ignores the
  // timer id and both parameters, so ticks from different timers log alike.
  return loop.createWindow([&log, tag, react](unsigned msg, std::uintptr_t, std::intptr_t) {
    log += tag;
    log += std::to_string(msg == WM_TIMER ? 0 : msg - WM_USER);
    log += ' ';
    if (react) react(msg);
  });
}

// Sleeping lets timers fall due before the next processMessages, which then delivers the overdue
// ticks.
void SleepFor(std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }

const LoopCase kCases[] = {
    {"OrderAcrossWindowsIsPostingOrder",
     [](MessageLoop& loop, std::string& log) {
       WindowId a = LoggingWindow(loop, log, 'a');
       WindowId b = LoggingWindow(loop, log, 'b');
       loop.postMessage(a, WM_USER + 1);
       loop.postMessage(b, WM_USER + 2);
       loop.postMessage(a, WM_USER + 3);
       loop.processMessages();
     },
     "a1 b2 a3 "},
    {"PostDuringDispatchIsHandledInTheSameDrainAfterEarlierPosts",
     [](MessageLoop& loop, std::string& log) {
       // b9 is posted while a1 is being handled, so it joins the queue behind a2 and the same
       // drain delivers it.
       WindowId b = LoggingWindow(loop, log, 'b');
       WindowId a = LoggingWindow(loop, log, 'a', [&loop, b](unsigned msg) {
         if (msg == WM_USER + 1) loop.postMessage(b, WM_USER + 9);
       });
       loop.postMessage(a, WM_USER + 1);
       loop.postMessage(a, WM_USER + 2);
       loop.processMessages();
     },
     "a1 a2 b9 "},
    {"PostForTheNextRoundWaitsForTheNextProcessMessagesAndWakesIt",
     [](MessageLoop& loop, std::string& log) {
       // The next-round post keeps b9 out of the current drain, yet waitForWork with a deadline of
       // now still counts it as work; the next drain delivers a3 first even though it was posted
       // later, so held messages run after the regular queue.
       WindowId b = LoggingWindow(loop, log, 'b');
       WindowId a = LoggingWindow(loop, log, 'a', [&loop, b](unsigned msg) {
         if (msg == WM_USER + 1) loop.postNextRound(b, WM_USER + 9);
       });
       loop.postMessage(a, WM_USER + 1);
       loop.postMessage(a, WM_USER + 2);
       loop.processMessages();
       log += "| ";
       log += loop.waitForWork(Clock::now()) ? "woken " : "asleep ";
       loop.postMessage(a, WM_USER + 3);
       loop.processMessages();
     },
     "a1 a2 | woken a3 b9 "},
    {"DestroyInsideOwnHandlerDropsLaterMessages",
     [](MessageLoop& loop, std::string& log) {
       // a is assigned only after createWindow returns, so the reaction captures it by reference
       // to see the real id.
       WindowId a = 0;
       a = LoggingWindow(loop, log, 'a', [&loop, &a](unsigned) { loop.destroyWindow(a); });
       WindowId b = LoggingWindow(loop, log, 'b');
       loop.postMessage(a, WM_USER + 1);
       loop.postMessage(a, WM_USER + 2);
       loop.postMessage(b, WM_USER + 3);
       loop.processMessages();
       log += loop.postMessage(a, WM_USER + 4) ? "posted" : "refused";
     },
     "a1 b3 refused"},
    {"WindowIdsAreNeverReused",
     [](MessageLoop& loop, std::string& log) {
       // Destroying a discards its queued a1 and its id, so b gets a new id and the log shows
       // nothing from a.
       WindowId a = LoggingWindow(loop, log, 'a');
       loop.postMessage(a, WM_USER + 1);
       loop.destroyWindow(a);
       WindowId b = LoggingWindow(loop, log, 'b');
       log += a == b ? "reused " : "fresh ";
       loop.processMessages();
     },
     "fresh "},
    {"TimerTicksOnlyAfterPostedMessages",
     [](MessageLoop& loop, std::string& log) {
       // The tick fell due before either post, but it is delivered after them.
       WindowId a = LoggingWindow(loop, log, 'a');
       loop.setTimer(a, 7, 1ms);
       SleepFor(5ms);
       loop.postMessage(a, WM_USER + 1);
       loop.postMessage(a, WM_USER + 2);
       loop.processMessages();
     },
     "a1 a2 a0 "},
    {"LateTicksCoalesceIntoOne",
     [](MessageLoop& loop, std::string& log) {
       WindowId a = LoggingWindow(loop, log, 'a');
       loop.setTimer(a, 1, 50ms);
       // After 250ms with a 50ms interval, a single tick stands for all five missed ones.
       SleepFor(250ms);  // five intervals missed
       const auto drained = Clock::now();
       loop.processMessages();
       log += "| ";
       // Missed ticks are not made up: the next one comes a whole interval after the late one. A busy
       // machine can only make it later.
       loop.pumpUntil([&log] { return log.ends_with("a0 "); });
       log += Clock::now() - drained >= 50ms ? "a whole interval later" : "at once";
     },
     "a0 | a0 a whole interval later"},
    {"TimerPostingAMessageLetsItRunBeforeTheNextTick",
     [](MessageLoop& loop, std::string& log) {
       WindowId b = LoggingWindow(loop, log, 'b');
       // a's tick posts b5, which runs before b's own tick, already due, so a message posted from
       // a tick goes ahead of the remaining ticks.
       WindowId a = LoggingWindow(loop, log, 'a', [&loop, b](unsigned msg) {
         if (msg == WM_TIMER) loop.postMessage(b, WM_USER + 5);
       });
       loop.setTimer(a, 1, 1ms);
       loop.setTimer(b, 2, 2ms);
       SleepFor(5ms);
       loop.processMessages();
     },
     "a0 b5 b0 "},
    {"KilledTimerLosesItsPendingTick",
     [](MessageLoop& loop, std::string& log) {
       // killTimer also removes a tick that is already due but not yet delivered.
       WindowId a = LoggingWindow(loop, log, 'a');
       loop.setTimer(a, 1, 1ms);
       SleepFor(5ms);
       loop.killTimer(a, 1);
       loop.processMessages();
     },
     ""},
    {"RearmingRestartsTheCountdown",
     [](MessageLoop& loop, std::string& log) {
       WindowId a = LoggingWindow(loop, log, 'a');
       // Without the rearm, the first arming would fire at 300ms, 100ms after the rearm; the check
       // requires at least 300ms after it.
       loop.setTimer(a, 1, 300ms);
       SleepFor(200ms);
       const auto rearmed = Clock::now();
       loop.setTimer(a, 1, 300ms);
       // Counted from the first arming the tick would come 100 ms after the second.
       loop.pumpUntil([&log] { return !log.empty(); });
       log += Clock::now() - rearmed >= 300ms ? "a whole interval after the rearming" : "early";
     },
     "a0 a whole interval after the rearming"},
    {"DestroyedWindowLosesItsTimers",
     [](MessageLoop& loop, std::string& log) {
       // Destroying the window drops its due tick as well.
       WindowId a = LoggingWindow(loop, log, 'a');
       loop.setTimer(a, 1, 1ms);
       SleepFor(5ms);
       loop.destroyWindow(a);
       loop.processMessages();
     },
     ""},
    {"ExceptionGoesToTheHookAndTheLoopGoesOn",
     [](MessageLoop& loop, std::string& log) {
       // The hook rethrows to read the message; "a1 " is logged before the throw because
       // LoggingWindow logs before it reacts.
       loop.setExceptionHook([&log](std::exception_ptr error) {
         try {
           std::rethrow_exception(error);
         } catch (const std::exception& e) {
           log += std::string("caught:") + e.what() + ' ';
         }
       });
       WindowId a = LoggingWindow(loop, log, 'a', [](unsigned msg) {
         if (msg == WM_USER + 1) throw std::runtime_error("boom");
       });
       loop.postMessage(a, WM_USER + 1);
       loop.postMessage(a, WM_USER + 2);
       loop.processMessages();
     },
     "a1 caught:boom a2 "},
    {"NestedProcessMessagesContinuesTheQueue",
     [](MessageLoop& loop, std::string& log) {
       // The nested drain delivers a2 and a3 while a1 is still being handled, leaving nothing for
       // the outer one.
       WindowId a = LoggingWindow(loop, log, 'a', [&loop, &log](unsigned msg) {
         if (msg != WM_USER + 1) return;
         log += "[ ";
         loop.processMessages();
         log += "] ";
       });
       loop.postMessage(a, WM_USER + 1);
       loop.postMessage(a, WM_USER + 2);
       loop.postMessage(a, WM_USER + 3);
       loop.processMessages();
     },
     "a1 [ a2 a3 ] "},
    {"QuitIsSeenByANestedPump",
     [](MessageLoop& loop, std::string& log) {
       WindowId a = 0;
       // quit, called from a2, ends the inner pump with false ("quit"), and the flag is not
       // cleared by that pump, so the outer pump returns too and quitRequested stays true.
       a = LoggingWindow(loop, log, 'a', [&loop, &log, &a](unsigned msg) {
         if (msg == WM_USER + 1) {
           loop.postMessage(a, WM_USER + 2);
           const bool done = loop.pumpUntil([] { return false; });
           log += done ? "done " : "quit ";
         } else if (msg == WM_USER + 2) {
           loop.quit();
         }
       });
       loop.postMessage(a, WM_USER + 1);
       loop.pumpUntil([] { return false; });
       log += loop.quitRequested() ? "sticky" : "cleared";
     },
     "a1 a2 quit sticky"},
    {"PumpUntilReturnsWhenTheConditionHolds",
     [](MessageLoop& loop, std::string& log) {
       bool ready = false;
       // The 5ms tick sets ready, and pumpUntil returns true once its condition holds.
       WindowId a = LoggingWindow(loop, log, 'a', [&ready](unsigned) { ready = true; });
       loop.setTimer(a, 1, 5ms);
       log += loop.pumpUntil([&ready] { return ready; }) ? "ready" : "quit";
     },
     "a0 ready"},
};

// Lets gtest print a parameter by its case name instead of its raw bytes.
void PrintTo(const LoopCase& loopCase, std::ostream* out) { *out << loopCase.name; }

class MessageLoopCases : public ::testing::TestWithParam<LoopCase> {};

TEST_P(MessageLoopCases, LogsExpectedSequence) {
  MessageLoop loop;
  std::string log;
  GetParam().scenario(loop, log);
  EXPECT_EQ(log, GetParam().expected);
}

// Each case's name becomes its test name, so the names must be unique and made only of characters
// gtest accepts.
INSTANTIATE_TEST_SUITE_P(Loop, MessageLoopCases, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A spinning wait burns about as much CPU as the wall time it waits; a sleeping one next to nothing.
// The bound leaves room for scheduling noise on a loaded machine.
constexpr auto kSleepWait = 300ms;
// A spinning wait of 300ms would use about 0.3s of CPU; a sleeping one stays well under 0.1s.
constexpr double kSpinBoundSeconds = 0.1;

// RUSAGE_THREAD counts only the calling thread, so the poster thread's work is left out; user and
// system time are added together.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The post from the other thread ends the wait well before the 30s deadline; the message itself is
// delivered by the following processMessages, not by the wait.
TEST(MessageLoopWait, WakesOnAPostFromAnotherThread) {
  MessageLoop loop;
  std::string log;
  WindowId a = LoggingWindow(loop, log, 'a');
  std::thread poster([&] {
    SleepFor(kSleepWait);
    loop.postFromAnyThread(a, WM_USER + 4);
  });
  const double cpuBefore = CpuSeconds();
  EXPECT_TRUE(loop.waitForWork(Clock::now() + 30s));
  const double cpuUsed = CpuSeconds() - cpuBefore;
  poster.join();
  loop.processMessages();
  EXPECT_EQ(log, "a4 ");
  EXPECT_LT(cpuUsed, kSpinBoundSeconds) << "waitForWork must sleep, not spin";
}

TEST(MessageLoopWait, WakesForADueTimerAndSleepsMeanwhile) {
  MessageLoop loop;
  std::string log;
  WindowId a = LoggingWindow(loop, log, 'a');
  loop.setTimer(a, 1, kSleepWait);
  const double cpuBefore = CpuSeconds();
  EXPECT_TRUE(loop.waitForWork(Clock::now() + 30s));
  const double cpuUsed = CpuSeconds() - cpuBefore;
  loop.processMessages();
  EXPECT_EQ(log, "a0 ");
  EXPECT_LT(cpuUsed, kSpinBoundSeconds);
}

// With no windows and no timers, the wait runs to the deadline and returns false.
TEST(MessageLoopWait, ReturnsFalseAtTheDeadlineWithoutWork) {
  MessageLoop loop;
  const double cpuBefore = CpuSeconds();
  EXPECT_FALSE(loop.waitForWork(Clock::now() + kSleepWait));
  EXPECT_LT(CpuSeconds() - cpuBefore, kSpinBoundSeconds);
}

TEST(MessageLoopWait, PollFdIsReadableExactlyWhileWorkIsPending) {
  MessageLoop loop;
  std::string log;
  WindowId a = LoggingWindow(loop, log, 'a');
  // A second loop watches this loop's pollFd for EPOLLIN, and one drain of that probe shows
  // whether the descriptor is readable at that moment.
  auto readable = [&loop] {
    MessageLoop probe;  // any epoll set can watch another epoll descriptor
    bool ready = false;
    WatchId watch = probe.watchFd(loop.pollFd(), EPOLLIN, [&ready](std::uint32_t) { ready = true; });
    probe.processMessages();
    probe.unwatchFd(watch);
    return ready;
  };
  EXPECT_FALSE(readable());
  loop.postMessage(a, WM_USER + 1);
  EXPECT_TRUE(readable());
  loop.processMessages();
  EXPECT_FALSE(readable());
  // Several posts wake the loop once; the first post after the work was taken wakes it again.
  loop.postMessage(a, WM_USER + 2);
  loop.postMessage(a, WM_USER + 3);
  loop.processMessages();
  EXPECT_FALSE(readable());
  loop.postMessage(a, WM_USER + 4);
  EXPECT_TRUE(readable());
  loop.processMessages();
  // A timer that has fallen due also makes the descriptor readable.
  loop.setTimer(a, 1, 1ms);
  SleepFor(10ms);
  EXPECT_TRUE(readable());
  loop.processMessages();
  EXPECT_EQ(log, "a1 a2 a3 a4 a0 ");
}

TEST(MessageLoopWait, PollFdFollowsTheEarliestTimerAndPostsMadeDuringADrain) {
  MessageLoop loop;
  std::string log;
  WindowId a = LoggingWindow(loop, log, 'a');
  auto readable = [&loop] {
    MessageLoop probe;
    bool ready = false;
    WatchId watch = probe.watchFd(loop.pollFd(), EPOLLIN, [&ready](std::uint32_t) { ready = true; });
    probe.processMessages();
    probe.unwatchFd(watch);
    return ready;
  };
  // A later timer leaves the earliest deadline where it was; the earlier one still wakes the loop.
  loop.setTimer(a, 1, 30ms);
  loop.setTimer(a, 2, 1h);
  SleepFor(40ms);
  EXPECT_TRUE(readable());
  loop.processMessages();
  EXPECT_EQ(log, "a0 ");
  // Killing the earliest timer moves the deadline out: nothing wakes the loop when it would have come.
  loop.killTimer(a, 1);
  SleepFor(40ms);
  EXPECT_FALSE(readable());
  loop.killTimer(a, 2);

  // A post from another thread while messages are handled wakes the next wait.
  WindowId relay = loop.createWindow([&](unsigned, std::uintptr_t, std::intptr_t) {
    // The thread is joined inside the handler, so the post lands while processMessages is still
    // running; the drain must not swallow its wake-up, and a2 arrives in the next drain.
    std::thread([&] { loop.postFromAnyThread(a, WM_USER + 2); }).join();
  });
  loop.postMessage(relay, WM_USER);
  loop.processMessages();
  EXPECT_TRUE(readable());
  EXPECT_TRUE(loop.waitForWork(Clock::now() + 30s));
  loop.processMessages();
  EXPECT_EQ(log, "a0 a2 ");
  EXPECT_FALSE(readable());
}

TEST(MessageLoopFds, ReadinessCallbackRunsInsideProcessMessages) {
  MessageLoop loop;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  int calls = 0;
  // The callback reads the byte it was woken for, which empties the pipe again.
  WatchId watch = loop.watchFd(pipeFds[0], EPOLLIN, [&](std::uint32_t events) {
    ++calls;
    EXPECT_TRUE(events & EPOLLIN);
    char byte;
    ASSERT_EQ(read(pipeFds[0], &byte, 1), 1);
  });
  // Nothing is readable yet, so this drain calls nothing.
  loop.processMessages();
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
  // The written byte ends the wait, but the callback runs only in the processMessages that
  // follows.
  EXPECT_TRUE(loop.waitForWork(Clock::now() + 30s));
  loop.processMessages();
  EXPECT_EQ(calls, 1);
  loop.unwatchFd(watch);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

}  // namespace
}  // namespace wendrel::platform
