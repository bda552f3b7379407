// The Winsock-shaped layer itself: error numbers, socket ids and select events one per message.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/winsock.h"
#include "platform/winsock_detail.h"

namespace wendrel::platform {
namespace {

// EAGAIN and EINPROGRESS both map to WSAEWOULDBLOCK, and errno values with no WinSock number of
// their own, including 0, map to WSASYSCALLFAILURE instead of being returned as they are.
TEST(WinsockErrors, ErrnoMapsToWinSockNumbersAndNeverPassesThroughRaw) {
  const std::pair<int, int> cases[] = {
      {EAGAIN, WSAEWOULDBLOCK},    {EINPROGRESS, WSAEWOULDBLOCK},   {ECONNREFUSED, WSAECONNREFUSED},
      {ECONNRESET, WSAECONNRESET}, {ENOTCONN, WSAENOTCONN},         {EMFILE, WSAEMFILE},
      {ETIMEDOUT, WSAETIMEDOUT},   {EHOSTUNREACH, WSAEHOSTUNREACH}, {EIO, WSASYSCALLFAILURE},
      {ENOSPC, WSASYSCALLFAILURE}, {0, WSASYSCALLFAILURE},
  };
  for (const auto& [error, expected] : cases)
    EXPECT_EQ(detail::wsaErrorFromErrno(error), expected) << "errno " << error;

  const std::pair<int, int> lookups[] = {
      {EAI_NONAME, WSAHOST_NOT_FOUND}, {EAI_AGAIN, WSATRY_AGAIN},      {EAI_FAIL, WSANO_RECOVERY},
      {EAI_NODATA, WSANO_DATA},        {EAI_BADFLAGS, WSANO_RECOVERY},
  };
  for (const auto& [status, expected] : lookups)
    EXPECT_EQ(detail::wsaErrorFromLookup(status, 0), expected) << "status " << status;
  // For EAI_SYSTEM the second argument, an errno value, decides the result through the errno
  // mapping.
  EXPECT_EQ(detail::wsaErrorFromLookup(EAI_SYSTEM, ECONNREFUSED), WSAECONNREFUSED);
}

// Before WSAStartup, socket fails with WSANOTINITIALISED. A second WSACleanup after a single
// startup fails, and version 0 is refused.
TEST(WinsockStartup, CallsNeedAStartedLibrary) {
  EXPECT_EQ(platform::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  WSADATA data;
  ASSERT_EQ(WSAStartup(0x0101, &data), 0);
  EXPECT_EQ(data.wVersion, 0x0101);
  const SOCKET s = platform::socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(platform::closesocket(s), 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAStartup(0x0000, &data), WSAVERNOTSUPPORTED);
}

// Starts the library around each test; the result is not checked and no WSADATA is passed.
struct Started : ::testing::Test {
  Started() { WSAStartup(0x0101, nullptr); }
  ~Started() override { WSACleanup(); }
  MessageLoop& loop = MessageLoop::current();
};

// Each new socket gets an id unlike every earlier one, even after the earlier ones are closed. A
// closed id is then unknown to recv and gives WSAENOTSOCK.
TEST_F(Started, SocketIdsAreNeverReused) {
  std::vector<SOCKET> seen;
  for (int i = 0; i < 5; ++i) {
    const SOCKET s = platform::socket(AF_INET, SOCK_STREAM, 0);
    for (const SOCKET earlier : seen) EXPECT_NE(s, earlier);
    seen.push_back(s);
    platform::closesocket(s);
  }
  char byte;
  EXPECT_EQ(platform::recv(seen.front(), &byte, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

// A loopback listener of plain POSIX sockets and a client of the layer, with its select events
// written down as "connect 0", "read 0", "close 0".
struct SelectFixture : Started {
  // A message number above WM_USER, used only for this fixture's select events.
  static constexpr unsigned kMsg = WM_USER + 1;
  int listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  SOCKET client = INVALID_SOCKET;
  std::vector<std::string> events;
  bool readOnEvent = true;
  // Only this fixture's message for this client is recorded. An lparam whose event matches no
  // single entry in kNames is written as "several".
  WindowId window = loop.createWindow([this](unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
    if (msg != kMsg || static_cast<SOCKET>(wparam) != client) return;
    static constexpr std::pair<long, const char*> kNames[] = {
        {FD_READ, "read"}, {FD_WRITE, "write"}, {FD_ACCEPT, "accept"}, {FD_CONNECT, "connect"}, {FD_CLOSE, "close"}};
    std::string name = "several";
    for (const auto& [event, text] : kNames)
      if (WSAGETSELECTEVENT(lparam) == event) name = text;
    events.push_back(name + " " + std::to_string(WSAGETSELECTERROR(lparam)));
    // The handler reads until recv returns 0 or fails, so the data is consumed. Tests set
    // readOnEvent to false to leave unread data on the socket.
    if (WSAGETSELECTEVENT(lparam) == FD_READ && readOnEvent) {
      char buffer[4096];
      while (platform::recv(client, buffer, sizeof buffer, 0) > 0) {}
    }
  });

  // The zeroed address has port 0, so bind takes a free loopback port, and getsockname writes that
  // port back into address for connectClient to dial.
  SelectFixture() {
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd, 4);
    socklen_t length = sizeof address;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
  }
  ~SelectFixture() override {
    if (client != INVALID_SOCKET) platform::closesocket(client);
    ::close(listenFd);
    loop.destroyWindow(window);
  }
  // WSAAsyncSelect is called before connect, so the connect event is asked for before the
  // connection can complete. The connect itself must come back with WSAEWOULDBLOCK. The result is
  // the accepted peer descriptor, or a negative value when the listener is closed.
  int connectClient() {
    client = platform::socket(AF_INET, SOCK_STREAM, 0);
    WSAAsyncSelect(client, window, kMsg, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
    EXPECT_EQ(platform::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    return ::accept(listenFd, nullptr, nullptr);
  }
  // Gives up after 30 s, so a missing event fails the test's expectations instead of hanging it.
  void pumpUntilEvents(std::size_t count) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (events.size() < count && Clock::now() < deadline) {
      loop.waitForWork(Clock::now() + std::chrono::milliseconds(20));
      loop.processMessages();
    }
  }
  // Joins the events with " | ", the form the tests compare against.
  std::string sequence() const {
    std::string joined;
    for (const std::string& e : events) joined += (joined.empty() ? "" : " | ") + e;
    return joined;
  }
};

TEST_F(SelectFixture, EventsComeOnePerMessageConnectFirstCloseLast) {
  const int peer = connectClient();
  ASSERT_GE(peer, 0);
  ASSERT_EQ(::send(peer, "data", 4, 0), 4);
  ::close(peer);
  pumpUntilEvents(3);
  // One more short wait after the third event makes any event after close show up in the sequence.
  loop.waitForWork(Clock::now() + std::chrono::milliseconds(50));
  loop.processMessages();
  EXPECT_EQ(sequence(), "connect 0 | read 0 | close 0");
}

TEST_F(SelectFixture, RefusedConnectEndsWithItsConnectEventAlone) {
  ::close(listenFd);
  // Lets the destructor's close act on -1 instead of the already closed descriptor.
  listenFd = -1;
  // No listener remains, so accept returns a negative value and the connect is refused.
  EXPECT_LT(connectClient(), 0);
  pumpUntilEvents(1);
  loop.waitForWork(Clock::now() + std::chrono::milliseconds(50));
  loop.processMessages();
  // The refused connect ends with one connect event carrying a nonzero error, and no close event
  // follows it.
  EXPECT_EQ(sequence(), "connect 10061");
}

TEST_F(SelectFixture, SendThatWouldBlockArmsTheWriteEvent) {
  readOnEvent = false;
  const int peer = connectClient();
  pumpUntilEvents(1);
  const int small = 4096;
  // A 4096-byte send buffer fills after a few rounds. The loop ends at the first send that returns
  // less than the block, SOCKET_ERROR included, and stops after 1000 rounds.
  platform::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const std::string block(64 * 1024, 'z');
  int sent = 0;
  for (int round = 0; round < 1000; ++round) {
    const int count = platform::send(client, block.data(), static_cast<int>(block.size()), 0);
    if (count < static_cast<int>(block.size())) break;
    sent += count;
  }
  EXPECT_EQ(sequence(), "connect 0") << "no write event before the peer reads";
  char buffer[65536];
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  // The peer reads without blocking between pumps; the write event should arrive only once it has
  // drained some data.
  while (events.size() < 2 && Clock::now() < deadline) {
    ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
    loop.waitForWork(Clock::now() + std::chrono::milliseconds(5));
    loop.processMessages();
  }
  EXPECT_EQ(sequence(), "connect 0 | write 0");
  ::close(peer);
}

}  // namespace
}  // namespace wendrel::platform
