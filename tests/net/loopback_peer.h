#pragma once

#include <string>

#include "net/custom_wsocket_detail.h"
#include "platform/message_loop.h"

// Plain POSIX peers on 127.0.0.1 for the socket tests, driven from the test's own thread: the
// kernel does the network work while the test pumps the message loop.
namespace wendrel::net::testing {

class PeerConnection {
 public:
  explicit PeerConnection(int fd = -1) : fd_(fd) {}
  ~PeerConnection();
  PeerConnection(PeerConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  PeerConnection& operator=(PeerConnection&& other) noexcept;

  bool valid() const { return fd_ >= 0; }
  // Waits while the connection is full, so a large send needs a reader on another thread.
  void sendAll(const std::string& data);
  // Sends data and the end of the stream together, in one segment where the kernel allows.
  void sendAndFinish(const std::string& data);
  void shutdownWrite();
  // Closes with a reset instead of an orderly end.
  void reset();
  void close();
  // What can be read now without waiting; sets eof once the peer has closed.
  std::string readAvailable(std::size_t limit = 1 << 20);
  bool eof() const { return eof_; }
  void setReceiveBuffer(int bytes);

 private:
  int fd_ = -1;
  bool eof_ = false;
};

class PeerListener {
 public:
  explicit PeerListener(int backlog = 16);
  ~PeerListener();
  unsigned short port() const { return port_; }
  std::string portText() const { return std::to_string(port_); }
  // Waits up to two seconds for a connection.
  PeerConnection accept();
  // Returns a waiting connection or an invalid one, without waiting.
  PeerConnection tryAccept();

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

// Starts socket connecting to 127.0.0.1:port.
void connectToLoopback(TCustomWSocket& socket, const std::string& port);
// Starts socket connecting to the listener and returns the peer end (invalid if none came).
PeerConnection connectToPeer(TCustomWSocket& socket, PeerListener& listener);

// A loopback port on which nobody listens.
unsigned short unusedPort();

// Pumps the loop (and runs sideWork between rounds) until done() holds or the time is up. The default bound
// only ends a test that fails, so it leaves a loaded machine room.
bool pumpUntil(platform::MessageLoop& loop, const std::function<bool()>& done, int timeoutMs = 30000,
               const std::function<void()>& sideWork = {});
// Pumps for a while, for checking that nothing more arrives.
void pumpFor(platform::MessageLoop& loop, int milliseconds);

}  // namespace wendrel::net::testing
