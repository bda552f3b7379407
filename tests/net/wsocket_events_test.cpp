// Event sequences of TWSocket against real peers on 127.0.0.1.

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

#include "net/wsocket.h"
#include "tests/net/loopback_peer.h"
#include "tests/net/socket_recorder.h"

namespace wendrel::net {
namespace {

using testing::PeerConnection;
using testing::PeerListener;
using testing::pumpFor;
using testing::pumpUntil;
using testing::SocketRecorder;

constexpr const char* kOpening = "state opened | state connecting | state connected | connected 0";

// One client socket, one loopback listener and the peer end of the connection.
struct Scenario {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  PeerListener listener;
  std::unique_ptr<TWSocket> socket = std::make_unique<TWSocket>();
  SocketRecorder recorder;
  PeerConnection peer;

  void connectTo(const std::string& port) { testing::connectToLoopback(*socket, port); }
  // Connects to the listener and takes the peer end once the client sees the connection.
  void connectToPeer() {
    peer = testing::connectToPeer(*socket, listener);
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(pumpUntil(loop, [&] { return recorder.Has("connected 0"); }));
  }
  bool waitClosed() {
    return pumpUntil(loop, [&] { return recorder.closed() && socket->State() == wsClosed; });
  }
  // Waits, without pumping, until the client's socket holds this many unread bytes, then a little
  // longer for an end of stream sent right behind them.
  void waitUnread(unsigned long bytes) {
    unsigned long waiting = 0;
    for (int i = 0; i < 15'000 && waiting < bytes; ++i) {
      platform::ioctlsocket(socket->HSocket(), FIONREAD, &waiting);
      if (waiting < bytes) usleep(2'000);
    }
    ASSERT_EQ(waiting, bytes);
    usleep(20'000);
  }
};

struct SequenceCase {
  const char* name;
  int readChunk;
  std::function<void(Scenario&)> drive;
  std::string expected;
};

// Tests are named and printed by their case, so that their names stay the same from build to build.
void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

const SequenceCase kSequences[] = {
    {"RefusedConnectPassesConnectedThenCloses", 4096,
     [](Scenario& s) {
       s.connectTo(std::to_string(testing::unusedPort()));
       ASSERT_TRUE(s.waitClosed());
     },
     "state opened | state connecting | state connected | connected 10061 | state closed | closed 0"},
    {"DataAndFinInOneSegmentHandEveryByteBeforeOneClose", 3,
     [](Scenario& s) {
       s.connectToPeer();
       s.peer.sendAndFinish("hello, world");
       ASSERT_TRUE(s.waitClosed());
     },
     std::string(kOpening) + " | data hello, world | closed 0 | state closed"},
    {"ResetInMidTransferReportsConnectionReset", 4096,
     [](Scenario& s) {
       s.connectToPeer();
       s.peer.sendAll("abc");
       ASSERT_TRUE(pumpUntil(s.loop, [&] { return s.recorder.data == "abc"; }));
       s.peer.reset();
       ASSERT_TRUE(s.waitClosed());
     },
     std::string(kOpening) + " | data abc | closed 10054 | state closed"},
    {"LocalCloseReportsOneCloseAndNothingAfter", 4096,
     [](Scenario& s) {
       s.connectToPeer();
       s.socket->Close();
       pumpFor(s.loop, 100);
     },
     std::string(kOpening) + " | state closed | closed 0"},
    {"AbortClosesAtOnceAndThePeerSeesAnOrderlyEnd", 4096,
     [](Scenario& s) {
       s.connectToPeer();
       s.socket->Abort();
       s.recorder.lines.push_back("returned");
       ASSERT_TRUE(pumpUntil(
           s.loop, [&] { return s.peer.eof(); }, 60000, [&] { s.peer.readAvailable(); }));
     },
     std::string(kOpening) + " | state closed | closed 0 | returned"},
    {"CloseDelayedClosesFromTheLoop", 4096,
     [](Scenario& s) {
       s.connectToPeer();
       s.socket->CloseDelayed();
       s.recorder.lines.push_back("returned");
       ASSERT_TRUE(s.waitClosed());
     },
     std::string(kOpening) + " | returned | state closed | closed 0"},
    {"SendOfSmallDataReportsDataSentFromTheLoop", 4096,
     [](Scenario& s) {
       s.connectToPeer();
       s.socket->SendStr("ping");
       s.recorder.lines.push_back("returned");
       ASSERT_TRUE(pumpUntil(s.loop, [&] { return s.recorder.Has("sent 0"); }));
       std::string got;
       ASSERT_TRUE(pumpUntil(
           s.loop, [&] { return got == "ping"; }, 60000, [&] { got += s.peer.readAvailable(); }));
     },
     std::string(kOpening) + " | returned | sent 0"},
};

class EventSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(EventSequence, MatchesExpected) {
  const SequenceCase& c = GetParam();
  Scenario scenario;
  scenario.recorder.attach(*scenario.socket, c.readChunk);
  c.drive(scenario);
  EXPECT_EQ(scenario.recorder.sequence(), c.expected) << "case " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Loopback, EventSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Posts a marker to a window of its own, so that a test acts between the platform posting a
// socket's events and their dispatch (a processMessages call polls first, then drains in order).
struct Interposer {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  std::function<void()> action;
  platform::WindowId window = loop.createWindow([this](unsigned, std::uintptr_t, std::intptr_t) { action(); });
  ~Interposer() { loop.destroyWindow(window); }
  void runBeforeQueuedEvents(std::function<void()> what) {
    action = std::move(what);
    loop.postMessage(window, platform::WM_USER);
  }
};

TEST(WSocketReconnect, ReconnectAfterCloseGetsNoStaleEvent) {
  Scenario s;
  s.recorder.attach(*s.socket);
  s.connectToPeer();
  const TSocket firstHandle = s.socket->HSocket();
  PeerListener second;
  PeerConnection secondPeer;

  s.peer.sendAndFinish("stale");
  s.waitUnread(5);
  Interposer interposer;
  interposer.runBeforeQueuedEvents([&] {
    s.socket->Close();
    s.recorder.lines.clear();
    s.connectTo(second.portText());
  });
  s.loop.processMessages();
  secondPeer = second.accept();
  ASSERT_TRUE(pumpUntil(s.loop, [&] { return s.recorder.Has("connected 0"); }));
  secondPeer.sendAll("fresh");
  ASSERT_TRUE(pumpUntil(s.loop, [&] { return s.recorder.data == "fresh"; }));
  pumpFor(s.loop, 50);

  EXPECT_NE(s.socket->HSocket(), firstHandle);
  EXPECT_EQ(s.recorder.sequence(), std::string(kOpening) + " | data fresh");
}

TEST(WSocketPause, CloseArrivingWhilePausedIsDeliveredOnResume) {
  Scenario s;
  s.recorder.attach(*s.socket);
  s.connectToPeer();
  s.peer.sendAndFinish("tail");
  s.waitUnread(4);
  Interposer interposer;
  interposer.runBeforeQueuedEvents([&] { s.socket->Pause(); });
  s.loop.processMessages();  // the data and close events meet a paused socket
  pumpFor(s.loop, 50);
  ASSERT_FALSE(s.recorder.closed()) << s.recorder.sequence();

  s.socket->Resume();
  ASSERT_TRUE(s.waitClosed()) << s.recorder.sequence();
  EXPECT_EQ(s.recorder.sequence(), std::string(kOpening) + " | data tail | closed 0 | state closed");
}

TEST(WSocketPause, NothingArrivesWhilePausedAndAllOfItAfterResume) {
  Scenario s;
  s.recorder.attach(*s.socket);
  s.connectToPeer();
  s.socket->Pause();
  s.peer.sendAndFinish("later");
  pumpFor(s.loop, 100);
  EXPECT_EQ(s.recorder.sequence(), kOpening);
  s.socket->Resume();
  ASSERT_TRUE(s.waitClosed());
  EXPECT_EQ(s.recorder.sequence(), std::string(kOpening) + " | data later | closed 0 | state closed");
}

// A read that pauses the socket inside the last reads (those of the close) leaves the rest and the close for
// Resume: nothing is handed out while paused, and the close never comes before the data.
TEST(WSocketPause, PauseInsideTheReadsOfTheCloseHoldsTheRestAndTheCloseUntilResume) {
  Scenario s;
  s.socket->ComponentOptions = wsoNoReceiveLoop;  // the read event takes one block, the close the rest
  s.recorder.attach(*s.socket, 2);
  s.connectToPeer();
  const TDataAvailable record = s.socket->OnDataAvailable;
  s.socket->OnDataAvailable = [&](TCustomWSocket& sender, Word error) {
    record(sender, error);
    if (s.recorder.data == "abcd") sender.Pause();
  };
  s.peer.sendAndFinish("abcdefgh");
  s.waitUnread(8);
  pumpFor(s.loop, 100);
  EXPECT_EQ(s.recorder.data, "abcd");
  EXPECT_FALSE(s.recorder.closed()) << s.recorder.sequence();
  s.socket->Resume();
  ASSERT_TRUE(s.waitClosed());
  EXPECT_EQ(s.recorder.sequence(), std::string(kOpening) + " | data abcdefgh | closed 0 | state closed");
}

// A large body that keeps arriving, its end behind it, is handed out over many rounds of the loop, each
// taking a bounded part, and the close comes once, after the last byte.
TEST(WSocketReceiveLoop, ALargeBodyIsHandedOutABoundedPartPerRoundBeforeItsClose) {
  // A read event and the reads of the close may meet in one round, each stopping at 1 MiB at the latest.
  constexpr std::size_t kRoundLimit = 3 << 20;
  Scenario s;
  s.recorder.attach(*s.socket, 8192);
  s.connectToPeer();
  std::string body(16 << 20, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 23);
  std::thread sender([&] { s.peer.sendAndFinish(body); });
  std::size_t largestRound = 0;
  const bool closed = pumpUntil(
      s.loop, [&] { return s.recorder.closed(); }, 60000,
      [&, before = std::size_t{0}]() mutable {
        largestRound = std::max(largestRound, s.recorder.data.size() - before);
        before = s.recorder.data.size();
      });
  sender.join();
  ASSERT_TRUE(closed);
  EXPECT_LE(largestRound, kRoundLimit);
  EXPECT_TRUE(s.recorder.data == body) << s.recorder.data.size() << " of " << body.size() << " bytes";
  EXPECT_TRUE(s.recorder.sequence().ends_with(" | closed 0 | state closed")) << s.recorder.lines.back();
}

TEST(WSocketReceiveLoop, HandlerThatReadsNothingIsNotCalledAgainAndAgain) {
  Scenario s;
  s.recorder.attach(*s.socket, 0);
  s.connectToPeer();
  s.peer.sendAll("unread");
  ASSERT_TRUE(pumpUntil(s.loop, [&] { return s.recorder.dataEvents > 0; }));
  pumpFor(s.loop, 50);
  EXPECT_EQ(s.recorder.dataEvents, 1);
  EXPECT_EQ(s.socket->RcvdCount(), 6);
}

TEST(WSocketReceiveLoop, NoReceiveLoopOptionStillHandsOutEverythingBeforeClose) {
  Scenario s;
  s.socket->ComponentOptions = wsoNoReceiveLoop;
  s.recorder.attach(*s.socket, 2);
  s.connectToPeer();
  s.peer.sendAndFinish("abcdefgh");
  ASSERT_TRUE(s.waitClosed());
  EXPECT_EQ(s.recorder.data, "abcdefgh");
}

// An owner may free the socket in any of its events; nothing may touch it afterwards
// (AddressSanitizer watches the sanitizer build).
struct FreeInEventCase {
  const char* name;
  std::function<void(TWSocket&, std::function<void()>)> arm;
  std::function<void(Scenario&)> drive;
};

// Tests are named and printed by their case, so that their names stay the same from build to build.
void PrintTo(const FreeInEventCase& c, std::ostream* out) { *out << c.name; }

const FreeInEventCase kFreeInEvent[] = {
    {"SessionConnected",
     [](TWSocket& s, std::function<void()> free) { s.OnSessionConnected = [free](auto&, Word) { free(); }; },
     [](Scenario& s) { s.connectTo(s.listener.portText()); }},
    {"RefusedSessionConnected",
     [](TWSocket& s, std::function<void()> free) { s.OnSessionConnected = [free](auto&, Word) { free(); }; },
     [](Scenario& s) { s.connectTo(std::to_string(testing::unusedPort())); }},
    {"DataAvailable",
     [](TWSocket& s, std::function<void()> free) { s.OnDataAvailable = [free](auto&, Word) { free(); }; },
     [](Scenario& s) {
       s.peer = testing::connectToPeer(*s.socket, s.listener);
       s.peer.sendAndFinish("x");
     }},
    {"SessionClosed",
     [](TWSocket& s, std::function<void()> free) { s.OnSessionClosed = [free](auto&, Word) { free(); }; },
     [](Scenario& s) {
       s.peer = testing::connectToPeer(*s.socket, s.listener);
       s.peer.sendAndFinish("bye");
     }},
    {"DataSent",
     [](TWSocket& s, std::function<void()> free) {
       s.OnSessionConnected = [](TCustomWSocket& sender, Word) { sender.SendStr("request"); };
       s.OnDataSent = [free](auto&, Word) { free(); };
     },
     [](Scenario& s) { s.connectTo(s.listener.portText()); }},
    {"ChangeStateToClosed",
     [](TWSocket& s, std::function<void()> free) {
       s.OnChangeState = [free](auto&, TSocketState, TSocketState now) {
         if (now == wsClosed) free();
       };
     },
     [](Scenario& s) {
       s.peer = testing::connectToPeer(*s.socket, s.listener);
       s.peer.reset();
     }},
    {"DnsLookupDone",
     [](TWSocket& s, std::function<void()> free) { s.OnDnsLookupDone = [free](auto&, Word) { free(); }; },
     [](Scenario& s) { s.socket->DnsLookup("localhost"); }},
};

class FreedInsideOwnEvent : public ::testing::TestWithParam<FreeInEventCase> {};

TEST_P(FreedInsideOwnEvent, IsNeverTouchedAfterwards) {
  const FreeInEventCase& c = GetParam();
  Scenario s;
  bool freed = false;
  // The handler's own captures die with the socket, so nothing is touched after the reset.
  c.arm(*s.socket, [&] {
    freed = true;
    s.socket.reset();
  });
  c.drive(s);
  EXPECT_TRUE(pumpUntil(s.loop, [&] { return freed; })) << "case " << c.name;
  pumpFor(s.loop, 30);
}

INSTANTIATE_TEST_SUITE_P(Loopback, FreedInsideOwnEvent, ::testing::ValuesIn(kFreeInEvent),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace wendrel::net
