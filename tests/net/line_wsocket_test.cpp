/*
 * Tests TWSocket's line mode against a scripted HTTP peer whose script sends bytes in pieces with
 * pauses. The socket's data handler stores each Receive as one entry until the session closes. It
 * also checks that an invalid SOCKS level is refused through OnError, and that a synchronous wait
 * ends at its timeout.
 */
#include <gtest/gtest.h>

#include "net/wsocket.h"
#include "tests/net/client_recorder.h"
#include "tests/net/peers.h"

namespace wendrel::net {
namespace {

using namespace testpeers;

// A line-mode socket connected to a scripted peer that answers any request with the given bytes.
struct LinePeer {
  ScriptedHttpServer server;
  TWSocket socket;
  std::vector<std::string> lines;
  std::vector<int> limitCounts;
  bool closed = false;

  // The route "*" answers whatever request arrives with the steps, and the request is sent once
  // the session is connected.
  explicit LinePeer(const std::vector<std::string>& steps) {
    server.Route("*", Script(steps));
    socket.SetLineMode(true);
    socket.OnSessionConnected = [this](TCustomWSocket& s, Word) { s.SendStr("GET / HTTP/1.0\r\n\r\n"); };
    socket.OnDataAvailable = [this](TCustomWSocket& s, Word) {
      char buffer[1024];
      // In line mode each Receive is expected to return one whole line, so each positive count
      // becomes one entry.
      const int count = s.Receive(buffer, sizeof buffer);
      if (count > 0) lines.emplace_back(buffer, static_cast<std::size_t>(count));
    };
    socket.OnSessionClosed = [this](TCustomWSocket&, Word) { closed = true; };
    // Only the reported count is recorded, and the bool is left as it is.
    socket.OnLineLimitExceeded = [this](TCustomWSocket&, int count, bool&) { limitCounts.push_back(count); };
  }

  void Run() {
    socket.SetAddr("127.0.0.1");
    socket.SetPort(std::to_string(server.Port()));
    socket.Connect();
    EXPECT_TRUE(PumpUntil([this] { return closed; }));
  }
};

TEST(LineMode, LinesAreHandedOutOneByOneAndTheLastAtClose) {
  // The pause splits "\r\n" across two sends, so the socket must join the halves. "last" has no
  // line end and is expected only when the peer closes.
  LinePeer peer({Send("ab\r"), Sleep(20), Send("\ncd\r\n\r\nlast")});
  peer.Run();
  EXPECT_EQ(peer.lines, (std::vector<std::string>{"ab\r\n", "cd\r\n", "\r\n", "last"}));
}

TEST(LineMode, OtherLineEndsWork) {
  LinePeer peer({Send("one.EN"), Sleep(20), Send("D.two.END.")});
  // LineEnd is set before Run so it applies from the first byte received.
  peer.socket.LineEnd = ".END.";
  peer.Run();
  EXPECT_EQ(peer.lines, (std::vector<std::string>{"one.END.", "two.END."}));
}

TEST(LineMode, LongLineExceedsTheLimit) {
  LinePeer peer({Send(std::string(300, 'x')), Sleep(50), Send("\r\nshort\r\n")});
  peer.socket.LineLimit = 100;
  peer.Run();
  ASSERT_FALSE(peer.limitCounts.empty());
  // The limit is reported with a count above 100. The long line is then dropped, so only the lines
  // after it arrive.
  EXPECT_GT(peer.limitCounts[0], 100);
  EXPECT_EQ(peer.lines, (std::vector<std::string>{"\r\n", "short\r\n"})) << "the long line was not cleared";
}

TEST(LineMode, SettingsAreCheckedLikeTheSocketsOwn) {
  TWSocket socket;
  std::string errors;
  socket.OnError = [&](TCustomWSocket&) { errors += "error "; };
  // The level is stored upper-cased.
  socket.SetSocksLevel("4a");
  EXPECT_EQ(socket.SocksLevel(), "4A");
  // "6" is refused: the old value stays and OnError fires exactly once.
  socket.SetSocksLevel("6");
  EXPECT_EQ(socket.SocksLevel(), "4A");
  EXPECT_EQ(errors, "error ");
}

TEST(SyncSocket, WaitUntilReadyEndsAtItsTimeOut) {
  TWSocket socket;
  socket.Timeout = 50;
  bool flag = false;
  // Nothing sets flag, so the wait ends with kWaitFailed once the 50 Timeout passes.
  EXPECT_EQ(socket.WaitUntilReady(flag), TCustomSyncWSocket::kWaitFailed);
  // Synchronize runs the action, which sets the flag it waits on, and returns 0.
  EXPECT_EQ(socket.Synchronize([&] { flag = true; }, flag), 0);
}

}  // namespace
}  // namespace wendrel::net
