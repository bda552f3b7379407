// Bulk transfer, listening and many connections at once, over 127.0.0.1.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
#include <memory>

#include <thread>
#include <vector>

#include "net/wsocket.h"
#include "net/wsocket_library_detail.h"
#include "tests/net/loopback_peer.h"
#include "tests/net/socket_recorder.h"

namespace wendrel::net {
namespace {

using testing::connectToPeer;
using testing::PeerConnection;
using testing::PeerListener;
using testing::pumpFor;
using testing::pumpUntil;
using testing::SocketRecorder;

// Byte i is (i*131 + i/7) mod 256; for example, i = 7 gives 917 + 1 = 918, and 918 & 0xFF = 150.
// Moving 256 bytes on changes the i/7 term by 36 or 37, so the data never repeats every 256 bytes,
// and a block that is shifted, dropped or repeated fails the comparison.
std::string Patterned(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return data;
}

TEST(WSocketTransfer, LargeSendToSlowReaderArrivesIntactWithOneDataSent) {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  PeerListener listener;
  TWSocket socket;
  SocketRecorder recorder;
  recorder.attach(socket);
  PeerConnection peer = connectToPeer(socket, listener);
  // Set right after the connect, so the peer's kernel side absorbs only a small part of the
  // megabyte.
  peer.setReceiveBuffer(16 * 1024);
  ASSERT_TRUE(pumpUntil(loop, [&] { return recorder.Has("connected 0"); }));
  // Small kernel buffers on both sides, so most of the payload waits in the socket's own queue.
  const int sendBuffer = 16 * 1024;
  // With a 16 KiB send buffer, Send can hand the kernel only a small part of the payload at once.
  platform::setsockopt(socket.HSocket(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);

  const std::string payload = Patterned(1024 * 1024);  // many times what the kernel buffers hold
  // Send takes the whole payload and reports its full size even though most of it stays queued in
  // the socket. That is why AllSent is still false.
  ASSERT_EQ(socket.Send(payload.data(), static_cast<int>(payload.size())), static_cast<int>(payload.size()));
  EXPECT_FALSE(socket.AllSent()) << "the slow reader leaves the queue waiting";
  std::string received;
  // The reader takes at most 64 KiB per round.
  ASSERT_TRUE(pumpUntil(
      loop, [&] { return received.size() == payload.size() && recorder.Has("sent 0"); }, 60000,
      [&] { received += peer.readAvailable(64 * 1024); }))
      << "received " << received.size() << " of " << payload.size();
  // Extra rounds would reveal a second "sent 0" if the queue drained in more than one report.
  pumpFor(loop, 30);
  EXPECT_TRUE(received == payload) << "the bytes arrived changed";
  // The whole megabyte produces exactly one data-sent event.
  EXPECT_EQ(recorder.sequence(), "state opened | state connecting | state connected | connected 0 | sent 0");
}

TEST(WSocketTransfer, MoreThanTwoGiBOnOneConnectionAreCountedWhole) {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  // A blocking peer that writes as fast as the socket reads.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the system choose a port; getsockname reads it back into address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  // 2049 MiB = 2^31 + 2^20 bytes, more than an int can hold. ReadCount must report it whole, as
  // the int64 comparison at the end expects.
  constexpr long long kTotal = (2049LL << 20);  // just over 2 GiB
  std::thread sender([&] {
    // The thread blocks in accept until the socket below connects. It then writes 1 MiB blocks,
    // trimming the last one to the remaining bytes, and stops on the first failed write.
    const int peer = ::accept(listener, nullptr, nullptr);
    const std::string block(1 << 20, 'b');
    for (long long sent = 0; sent < kTotal;) {
      ssize_t n = ::write(peer, block.data(),
                          static_cast<std::size_t>(std::min(static_cast<long long>(block.size()), kTotal - sent)));
      if (n <= 0) break;
      sent += n;
    }
    ::close(peer);
  });
  TWSocket socket;
  std::vector<char> buffer(1 << 20);
  long long received = 0;
  std::int64_t counted = 0;
  socket.OnDataAvailable = [&](TCustomWSocket& reader, Word) {
    // Reads at most 1 MiB per event. received counts only the bytes actually returned.
    int got = reader.Receive(buffer.data(), static_cast<int>(buffer.size()));
    if (got > 0) received += got;
    // Taken here: the peer's close may be handled in the same turn and starts a new count.
    counted = reader.ReadCount();
  };
  // Connects to the port that getsockname put into address.
  testing::connectToLoopback(socket, std::to_string(ntohs(address.sin_port)));
  const bool all = pumpUntil(
      loop, [&] { return received == kTotal; }, 120000);
  // The listener stays open until the writer thread has finished.
  sender.join();
  ::close(listener);
  ASSERT_TRUE(all) << "received " << received;
  // The count taken at the last data event must equal every byte sent.
  EXPECT_EQ(counted, kTotal);
}

TEST(WSocketListen, ListenAcceptAndDupServeAPeer) {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  TWSocket server;
  TWSocket client;
  SocketRecorder serverLog;
  SocketRecorder clientLog;
  serverLog.attach(server);
  clientLog.attach(client);
  // Accepts the pending connection and hands its handle to client through Dup. The server keeps
  // listening, and client serves the peer from then on.
  server.OnSessionAvailable = [&](TCustomWSocket& sender, Word error) {
    serverLog.lines.push_back("available " + std::to_string(error));
    client.Dup(sender.Accept());
  };
  client.OnDataAvailable = [&](TCustomWSocket& sender, Word) {
    const std::string got = sender.ReceiveStr();
    if (!got.empty()) clientLog.lines.push_back("data " + got);
    if (got == "ping") sender.SendStr("pong");
  };
  server.SetAddr("127.0.0.1");
  // Port "0" lets the system choose; GetXPort reads back the port that was bound.
  server.SetPort("0");
  server.Listen();
  ASSERT_EQ(server.State(), wsListening);
  const std::string port = server.GetXPort();
  ASSERT_NE(port, "error");

  // A plain blocking connect completes as soon as the kernel queues the connection, before the
  // loop has run the accept.
  PeerConnection peer = [&] {
    // A plain client connection to the listening socket.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return PeerConnection(fd);
  }();
  // The client becomes connected only through Dup inside the server's event.
  ASSERT_TRUE(pumpUntil(loop, [&] { return client.State() == wsConnected; }));
  EXPECT_EQ(client.GetPeerAddr(), "127.0.0.1");
  peer.sendAll("ping");
  std::string reply;
  ASSERT_TRUE(pumpUntil(
      loop, [&] { return reply == "pong"; }, 60000, [&] { reply += peer.readAvailable(); }));
  peer.close();
  ASSERT_TRUE(pumpUntil(loop, [&] { return clientLog.closed(); }));

  // The server reports only its listening states and the one accept. The Dup'd client starts at
  // "state connected", with no opened or connecting step.
  EXPECT_EQ(serverLog.sequence(), "state bound | state listening | available 0");
  EXPECT_EQ(clientLog.sequence(), "state connected | data ping | sent 0 | closed 0 | state closed");
}

TEST(WSocketMany, TwoHundredConnectionsAtOnceEachGetTheirOwnEcho) {
  constexpr int kConnections = 200;
  platform::MessageLoop& loop = platform::MessageLoop::current();
  // The backlog has room for all 200 connects before any is accepted.
  PeerListener listener(kConnections + 16);
  std::vector<std::unique_ptr<TWSocket>> sockets;
  std::vector<std::string> received(kConnections);
  int closedCount = 0;
  for (int i = 0; i < kConnections; ++i) {
    auto socket = std::make_unique<TWSocket>();
    socket->SetAddr("127.0.0.1");
    socket->SetPort(listener.portText());
    // On connect, each socket sends one line that carries its own index.
    socket->OnSessionConnected = [i](TCustomWSocket& sender, Word error) {
      if (error == 0) sender.SendStr("client " + std::to_string(i) + "\n");
    };
    // Appends whatever arrives, since an echo may come in more than one event.
    socket->OnDataAvailable = [&received, i](TCustomWSocket& sender, Word) {
      received[static_cast<std::size_t>(i)] += sender.ReceiveStr();
    };
    socket->OnSessionClosed = [&closedCount](TCustomWSocket&, Word) { ++closedCount; };
    socket->Connect();
    sockets.push_back(std::move(socket));
  }
  // The peer side echoes every line back and closes.
  std::vector<PeerConnection> peers;
  std::vector<std::string> pending;
  // Runs between rounds of the loop. It accepts every pending connection and collects each peer's
  // bytes. Once a full line ending in '\n' has arrived, it sends the line back and closes that
  // peer. Peers that are no longer valid are skipped.
  const auto echo = [&] {
    for (PeerConnection next = listener.tryAccept(); next.valid(); next = listener.tryAccept()) {
      peers.push_back(std::move(next));
      pending.emplace_back();
    }
    for (std::size_t p = 0; p < peers.size(); ++p) {
      if (!peers[p].valid()) continue;
      pending[p] += peers[p].readAvailable();
      if (!pending[p].empty() && pending[p].back() == '\n') {
        peers[p].sendAll(pending[p]);
        peers[p].close();
      }
    }
  };
  ASSERT_TRUE(pumpUntil(
      loop, [&] { return closedCount == kConnections; }, 60000, echo))
      << closedCount << " of " << kConnections << " closed";
  for (std::size_t i = 0; i < received.size(); ++i) EXPECT_EQ(received[i], "client " + std::to_string(i) + "\n");
}

TEST(WSocketDatagram, ListenAndConnectExchangeDatagrams) {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  TWSocket server;
  SocketRecorder serverLog;
  serverLog.attach(server);
  std::string toServer;
  sockaddr_in from{};
  // ReceiveFrom fills in the sender's address and its length, which SendTo below reuses.
  int fromLength = sizeof from;
  server.OnDataAvailable = [&](TCustomWSocket& sender, Word) {
    char buffer[64];
    const int got = sender.ReceiveFrom(buffer, sizeof buffer, from, fromLength);
    if (got > 0) toServer.assign(buffer, static_cast<std::size_t>(got));
  };
  // For "udp", Listen completes at once, through bound and listening to connected, with no event
  // to wait for.
  server.SetProto("udp");
  server.SetAddr("127.0.0.1");
  server.SetPort("0");
  server.Listen();
  EXPECT_EQ(serverLog.sequence(), "state bound | state listening | state connected | connected 0");

  TWSocket client;
  SocketRecorder clientLog;
  clientLog.attach(client);
  client.SetProto("udp");
  client.SetAddr("127.0.0.1");
  client.SetPort(server.GetXPort());
  client.Connect();
  EXPECT_EQ(clientLog.sequence(), "state opened | state connected | connected 0") << "no network event to wait for";
  client.SendStr("datagram");
  ASSERT_TRUE(pumpUntil(loop, [&] { return toServer == "datagram"; }));
  // The server sees the datagram come from the client's own local port.
  EXPECT_EQ(std::to_string(ntohs(from.sin_port)), client.GetXPort());

  // Sends the answer back to the address the datagram came from.
  EXPECT_EQ(server.SendTo(from, fromLength, "answer", 6), 6);
  ASSERT_TRUE(pumpUntil(loop, [&] { return clientLog.data == "answer"; }));
}

TEST(WSocketTransfer, FlushWaitsUntilTheQueueIsInTheKernelAndCloseLosesNothing) {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  PeerListener listener;
  TWSocket socket;
  PeerConnection peer = connectToPeer(socket, listener);
  ASSERT_TRUE(pumpUntil(loop, [&] { return socket.State() == wsConnected; }));
  const int sendBuffer = 16 * 1024;
  platform::setsockopt(socket.HSocket(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);

  peer.setReceiveBuffer(16 * 1024);
  const std::string payload = Patterned(1024 * 1024);
  std::string received;
  // A separate thread, because Flush below blocks the test thread. It reads 8 KiB with 200 µs
  // pauses until the end of the stream.
  std::thread reader([&] {
    // A slow reader: small reads with pauses, until the end of the stream.
    while (!peer.eof() && received.size() <= payload.size()) {
      received += peer.readAvailable(8 * 1024);
      usleep(200);
    }
  });
  socket.Send(payload.data(), static_cast<int>(payload.size()));
  // Flush returns only after the socket's own queue has been handed to the kernel, so AllSent
  // holds right after it.
  socket.Flush();
  EXPECT_TRUE(socket.AllSent());
  // Close after Flush; the reader must still get every byte before the end of the stream.
  socket.Close();
  reader.join();
  EXPECT_EQ(received.size(), payload.size());
  EXPECT_TRUE(received == payload) << "the bytes arrived changed";
}

TEST(WSocketTransfer, CloseRightAfterDataSentLosesNothingTheReaderHasNotYetTaken) {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  PeerListener listener;
  TWSocket socket;
  bool sent = false;
  // Closes as soon as the socket's queue is empty. At that point much of the 8 MiB still sits in
  // the kernel buffers, unread by the peer.
  socket.OnDataSent = [&](TCustomWSocket& sender, Word) {
    sent = true;
    sender.Close();
  };
  PeerConnection peer = connectToPeer(socket, listener);
  ASSERT_TRUE(pumpUntil(loop, [&] { return socket.State() == wsConnected; }));
  // A slow reader: most of the payload still waits in the kernel's buffers when Close runs.
  const std::string payload = Patterned(8 * 1024 * 1024);
  std::string received;
  const auto read = [&] { received += peer.readAvailable(64 * 1024); };
  socket.Send(payload.data(), static_cast<int>(payload.size()));
  ASSERT_TRUE(pumpUntil(
      loop, [&] { return sent && socket.State() == wsClosed; }, 60000, read));
  // Keeps reading after the close until the end of the stream, then checks that every byte
  // arrived.
  ASSERT_TRUE(pumpUntil(
      loop, [&] { return peer.eof(); }, 60000, read))
      << "received " << received.size() << " of " << payload.size();
  EXPECT_EQ(received.size(), payload.size());
  EXPECT_TRUE(received == payload) << "the bytes arrived changed";
}

TEST(WSocketTransfer, CloseWithALingerTimeNeverBlocksTheThread) {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  PeerListener listener;
  TWSocket socket;
  // A 30-second linger would make a blocking close wait for the stuck reader.
  socket.LingerTimeout = 30;  // seconds
  PeerConnection peer = connectToPeer(socket, listener);
  // A small receive buffer and a peer that never reads keep most of the payload undelivered.
  peer.setReceiveBuffer(4 * 1024);
  ASSERT_TRUE(pumpUntil(loop, [&] { return socket.State() == wsConnected; }));
  // A reader that takes nothing, and more data than the kernel can hand over meanwhile.
  const std::string payload = Patterned(1024 * 1024);
  socket.Send(payload.data(), static_cast<int>(payload.size()));
  const auto started = std::chrono::steady_clock::now();
  socket.Close();
  // Waiting for the reader would take the whole linger time.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15)) << "Close waited for the reader";
}

TEST(WSocketRelease, ReleasedSocketFreesItselfFromTheLoop) {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  // A second live socket, so the count falls from 2 to 1 when the released socket is freed.
  TWSocket keepsLibraryLoaded;
  // Release hands the object's ownership to itself.
  TWSocket* released = std::make_unique<TWSocket>().release();
  EXPECT_EQ(WSocketGCount.load(), 2);
  released->Release();
  // Release frees the object from a later round of the loop, which the pumping here drives.
  ASSERT_TRUE(pumpUntil(loop, [] { return WSocketGCount.load() == 1; }));
}

}  // namespace
}  // namespace wendrel::net
