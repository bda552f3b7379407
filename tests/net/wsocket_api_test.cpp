// The socket's rules outside the network events: conversions, error texts, property changes,
// failures reported at once, the background-exception guard and the library's start and stop.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <functional>
#include <memory>

#include "net/socket_errors_detail.h"
#include "net/wsocket.h"
#include "net/wsocket_library_detail.h"
#include "net/wsocket_resolve_detail.h"
#include "tests/net/loopback_peer.h"
#include "tests/net/socket_recorder.h"

namespace wendrel::net {
namespace {

using testing::PeerListener;
using testing::pumpUntil;
using testing::SocketRecorder;

// Runs an action and returns the text of any ESocketException it raises, or "<nothing raised>".
// Other exceptions pass through to the test.
std::string Raised(const std::function<void()>& action) {
  try {
    action();
  } catch (const ESocketException& e) {
    return e.what();
  }
  return "<nothing raised>";
}

TEST(WSocketResolve, ConversionsAndTheirErrors) {
  struct Case {
    std::function<void()> action;
    std::string expected;
  };
  // Each invalid input raises ESocketException with the text shown. Failed lookups carry the
  // number that WSocketErrorDesc maps to "Host not found" (11001) or "No Data" (11004).
  const Case cases[] = {
      {[] { WSocketResolvePort("65536", "tcp"); }, "WSocketResolvePort: Invalid Port."},
      {[] { WSocketResolvePort("4294967377", "tcp"); }, "WSocketResolvePort: Invalid Port."},
      {[] { WSocketResolvePort("", "tcp"); }, "WSocketResolvePort: Invalid Port."},
      {[] { WSocketResolvePort(std::string(32, '1'), "tcp"); }, "WSocketResolvePort: Invalid Port."},
      {[] { WSocketResolvePort("80", ""); }, "WSocketResolvePort: Invalid Proto."},
      {[] { WSocketResolvePort("nosuchservice", "tcp"); },
       "WSocketResolvePort: Cannot convert port 'nosuchservice', Error #11004"},
      {[] { WSocketResolveHost(""); }, "WSocketResolveHost: '' Invalid Hostname."},
      {[] { WSocketResolveHost(std::string(257, 'a')); },
       "WSocketResolveHost: '" + std::string(257, 'a') + "' Invalid Hostname."},
      {[] { WSocketResolveHost("feeds.invalid"); },
       "WSocketResolveHost: Cannot convert host address 'feeds.invalid', Error #11001"},
      {[] { WSocketResolveProto(""); }, "WSocketResolveProto: Invalid Protocol."},
      {[] { WSocketResolveProto("nosuchproto"); },
       "WSocketResolveProto: Cannot convert protocol 'nosuchproto', Error #11004"},
  };
  for (const Case& c : cases) EXPECT_EQ(Raised(c.action), c.expected);

  // 65535 is the highest port accepted. Trailing non-digits are ignored, so "8080x" gives 8080,
  // and a service name such as "http" resolves to its port, 80.
  EXPECT_EQ(WSocketResolvePort("65535", "tcp"), 65535);
  EXPECT_EQ(WSocketResolvePort("8080x", "tcp"), 8080);
  EXPECT_EQ(WSocketResolvePort("http", "tcp"), 80);
  EXPECT_EQ(WSocketResolveProto("tcp"), 6);
  EXPECT_EQ(WSocketResolveProto("17"), 17);
  EXPECT_EQ(WSocketResolveHost(" 127.0.0.1 "), htonl(INADDR_LOOPBACK));
  EXPECT_EQ(WSocketResolveHost("255.255.255.255"), INADDR_NONE);
  EXPECT_EQ(WSocketResolveHost("localhost"), htonl(INADDR_LOOPBACK));
}

TEST(WSocketErrorDesc, FixedTexts) {
  const std::pair<int, const char*> cases[] = {
      {0, "No Error"},
      {10035, "Operation would block"},
      {10054, "Connection reset by peer"},
      {10061, "Connection refused"},
      {10093, "WinSock not initialized"},
      {11001, "Host not found"},
      {11004, "No Data"},
      {10107, "Not a WinSock error"},
      {-1, "Not a WinSock error"},
  };
  // Codes outside the table, negative ones included, fall back to "Not a WinSock error".
  for (const auto& [number, text] : cases) EXPECT_EQ(WSocketErrorDesc(number), text) << number;
}

// A fixture that connects a TWSocket to a loopback PeerListener. connect() attaches the recorder
// before connecting, so the connect events appear in its lines. It fails the test if the state
// never reaches wsConnected.
struct ConnectedSocket : ::testing::Test {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  PeerListener listener;
  TWSocket socket;
  SocketRecorder recorder;
  void connect() {
    recorder.attach(socket);
    testing::connectToLoopback(socket, listener.portText());
    ASSERT_TRUE(pumpUntil(loop, [&] { return socket.State() == wsConnected; }));
  }
};

TEST_F(ConnectedSocket, AddressPortAndProtocolChangeOnlyWhileClosed) {
  connect();
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { socket.SetPort("81"); }, "Cannot change Port if not closed"},
      {[&] { socket.SetAddr("127.0.0.2"); }, "Cannot change Addr if not closed"},
      {[&] { socket.SetLocalPort("1234"); }, "Cannot change LocalPort if not closed"},
      {[&] { socket.SetLocalAddr("127.0.0.1"); }, "Cannot change LocalAddr if not closed"},
      {[&] { socket.SetSendFlags(2); }, "Invalid SendFlags"},
  };
  // Each change to address, port or local endpoint is refused while the socket is connected, each
  // with its own text. SetSendFlags(2) raises "Invalid SendFlags".
  for (const auto& [action, expected] : cases) EXPECT_EQ(Raised(action), expected);
  EXPECT_EQ(Raised([&] { socket.SetPort(listener.portText()); }), "<nothing raised>") << "an equal value is ignored";
}

TEST_F(ConnectedSocket, AlreadyInUseEndsThroughTheConnectedEventWithTheError) {
  connect();
  int errors = 0;
  socket.OnError = [&](TCustomWSocket&) { ++errors; };
  // Clearing the lines drops the events of the first connect, so the sequence shows only what the
  // second Connect reports.
  recorder.lines.clear();
  socket.Connect();
  EXPECT_EQ(errors, 1);
  // Connecting a socket that is already connected calls OnError once and reports 10056 through
  // OnSessionConnected. No state line is recorded.
  EXPECT_EQ(recorder.sequence(), "connected 10056");
  EXPECT_EQ(socket.State(), wsConnected) << "the connection in use goes on";
}

TEST(WSocketConnect, SendWhileNotConnectedReportsNotConnected) {
  TWSocket socket;
  // Without an OnError handler the failure raises ESocketException, so Send throws before the
  // inner EXPECT can compare anything.
  EXPECT_EQ(Raised([&] { EXPECT_EQ(socket.Send("x", 1), -1); }),
            "Error 10057 in function Send\r\nSocket is not connected");
  // With an OnError handler set, Send returns -1 instead of raising, and leaves 10057 in
  // LastError.
  socket.OnError = [](TCustomWSocket&) {};
  EXPECT_EQ(socket.Send("x", 1), -1);
  EXPECT_EQ(socket.LastError(), 10057);
  // On a socket that is not connected, GetPeerAddr returns the text "error".
  EXPECT_EQ(socket.GetPeerAddr(), "error");
}

TEST(WSocketConnect, MissingPortOrAddressEndsThroughTheConnectedEvent) {
  TWSocket socket;
  SocketRecorder recorder;
  recorder.attach(socket);
  // Each failure both raises and reports 10022 through the connected event, so the two attempts
  // leave two lines.
  EXPECT_EQ(Raised([&] { socket.Connect(); }), "Connect: No Port Specified");
  socket.SetPort("80");
  EXPECT_EQ(Raised([&] { socket.Connect(); }), "Connect: No IP Address Specified");
  EXPECT_EQ(recorder.sequence(), "connected 10022 | connected 10022");
}

TEST(WSocketConnect, PortAboveTheRangeIsRefusedNeverCut) {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  // 65536 + the listener's port would reach the listener if the number were cut to 16 bits.
  PeerListener listener;
  TWSocket socket;
  SocketRecorder recorder;
  recorder.attach(socket);
  socket.SetAddr("127.0.0.1");
  socket.SetPort(std::to_string(65536 + listener.port()));
  EXPECT_EQ(Raised([&] { socket.Connect(); }), "WSocketResolvePort: Invalid Port.");
  // Pumps the loop so that any queued connect attempt could run before the test checks that the
  // listener received nothing.
  testing::pumpFor(loop, 30);
  EXPECT_EQ(recorder.sequence(), "connected 10022");
  EXPECT_FALSE(listener.tryAccept().valid());
}

TEST(WSocketConnect, NoDescriptorLeftEndsThroughTheConnectedEvent) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own while the limit is reached";
#endif
  TWSocket socket;
  SocketRecorder recorder;
  recorder.attach(socket);
  int errors = 0;
  socket.OnError = [&](TCustomWSocket&) { ++errors; };
  socket.SetAddr("127.0.0.1");
  socket.SetPort("9");
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  const int lowest = dup(0);  // every descriptor from here on would be above the limit
  close(lowest);
  rlimit tight = saved;
  // The soft limit becomes that lowest free number, so every new descriptor is refused. For
  // example, with 0, 1, 2 and 4 open, lowest is 3, and a limit of 3 allows no descriptor of 3 or
  // higher.
  tight.rlim_cur = static_cast<rlim_t>(lowest);
  setrlimit(RLIMIT_NOFILE, &tight);
  socket.Connect();
  // The limit is restored straight after Connect and before any expectation, so a failed check
  // can't leave the process short of descriptors.
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(socket.LastError(), 10024);
  EXPECT_EQ(recorder.sequence(), "connected 10024");
}

TEST_F(ConnectedSocket, ExceptionInMessageHandlingBecomesBackgroundExceptionAndAborts) {
  connect();
  std::string message;
  socket.OnBgException = [&](TCustomWSocket&, const std::exception& e, bool&) { message = e.what(); };
  // The posted message makes the socket's message handling throw. The exception reaches
  // OnBgException with its text, and because the handler doesn't touch canClose, the socket ends
  // up closed.
  platform::MessageLoop::current().postMessage(socket.Handle(), WM_TRIGGER_EXCEPTION);
  ASSERT_TRUE(pumpUntil(loop, [&] { return !message.empty(); }));
  EXPECT_EQ(message, "Test exception in WSocket");
  EXPECT_EQ(socket.State(), wsClosed);
}

TEST_F(ConnectedSocket, BackgroundExceptionHandlerMayKeepTheConnection) {
  connect();
  socket.OnDataAvailable = [](TCustomWSocket&, Word) { throw std::runtime_error("handler failed"); };
  // Setting canClose to false keeps the connection open even though OnDataAvailable threw.
  socket.OnBgException = [](TCustomWSocket&, const std::exception&, bool& canClose) { canClose = false; };
  testing::PeerConnection peer = listener.accept();
  peer.sendAll("x");
  testing::pumpFor(loop, 50);
  EXPECT_EQ(socket.State(), wsConnected);
}

TEST(WSocketLibrary, LastSocketUnloadsAndTheNextOneLoadsAgain) {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  {
    TWSocket first;
    first.DnsLookup("127.0.0.1");
    EXPECT_TRUE(WSocketIsLoaded());
    TWSocket second;
    // With two sockets alive, WSocketGCount is 2.
    EXPECT_EQ(WSocketGCount.load(), 2);
  }
  // Destroying the last socket unloads the library, so direct platform calls then fail with
  // WSANOTINITIALISED.
  EXPECT_FALSE(WSocketIsLoaded());
  EXPECT_EQ(WSocketGCount.load(), 0);
  EXPECT_EQ(platform::socket(AF_INET, SOCK_STREAM, 0), platform::INVALID_SOCKET);
  EXPECT_EQ(platform::WSAGetLastError(), platform::WSANOTINITIALISED);

  PeerListener listener;
  TWSocket again;
  // A new socket loads the library again and connects normally.
  testing::connectToLoopback(again, listener.portText());
  EXPECT_TRUE(WSocketIsLoaded());
  EXPECT_TRUE(pumpUntil(loop, [&] { return again.State() == wsConnected; }));
}

}  // namespace
}  // namespace wendrel::net
