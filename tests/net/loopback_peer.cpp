#include "tests/net/loopback_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace wendrel::net::testing {

namespace {

// Port 0 lets the kernel pick a free port when the address is bound.
sockaddr_in Loopback(unsigned short port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

void Check(bool ok, const char* what) {
  // The message carries errno as a number.
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::to_string(errno));
}

}  // namespace

PeerConnection::~PeerConnection() { close(); }

PeerConnection& PeerConnection::operator=(PeerConnection&& other) noexcept {
  if (this != &other) {
    // Closes its own fd before taking the other's, and sets the source to -1 so only one object
    // closes it. Self-assignment is skipped so the fd is not closed and then kept.
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void PeerConnection::sendAll(const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t count = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    // The fd is non-blocking, so EAGAIN means the send buffer is full. The loop then waits up to a
    // second for room and retries. Any other error, or zero sent, throws. MSG_NOSIGNAL turns a
    // closed peer into an error instead of SIGPIPE.
    if (count < 0 && errno == EAGAIN) {
      // The connection is full: the reader takes its part first (on another thread).
      pollfd writable{fd_, POLLOUT, 0};
      ::poll(&writable, 1, 1000);
      continue;
    }
    Check(count > 0, "peer send");
    sent += static_cast<std::size_t>(count);
  }
}

void PeerConnection::sendAndFinish(const std::string& data) {
  int on = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
  sendAll(data);
  shutdownWrite();
}

void PeerConnection::shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

void PeerConnection::reset() {
  // Linger on with a zero time makes close send a reset and drop unsent data.
  linger option{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
  close();
}

void PeerConnection::close() {
  // fd_ is set to -1, so a later close, as in the destructor after reset, does nothing.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string PeerConnection::readAvailable(std::size_t limit) {
  std::string data;
  char buffer[16384];
  while (data.size() < limit) {
    // Reads without waiting, in chunks of up to 16 KiB, never past limit. 0 marks the peer's end
    // and sets eof. A negative result such as EAGAIN just ends the read with what was gathered.
    const ssize_t count = ::recv(fd_, buffer, std::min(sizeof buffer, limit - data.size()), MSG_DONTWAIT);
    if (count == 0) eof_ = true;
    if (count <= 0) break;
    data.append(buffer, static_cast<std::size_t>(count));
  }
  return data;
}

void PeerConnection::setReceiveBuffer(int bytes) { ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }

PeerListener::PeerListener(int backlog) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  Check(fd_ >= 0, "peer socket");
  sockaddr_in address = Loopback(0);
  Check(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "peer bind");
  Check(::listen(fd_, backlog) == 0, "peer listen");
  // getsockname reads back the port the kernel picked for port 0.
  socklen_t length = sizeof address;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

PeerListener::~PeerListener() { ::close(fd_); }

void connectToLoopback(TCustomWSocket& socket, const std::string& port) {
  socket.SetAddr("127.0.0.1");
  socket.SetPort(port);
  socket.Connect();
}

PeerConnection connectToPeer(TCustomWSocket& socket, PeerListener& listener) {
  connectToLoopback(socket, listener.portText());
  return listener.accept();
}

PeerConnection PeerListener::accept() {
  pollfd ready{fd_, POLLIN, 0};
  // Waits up to 2000 ms. On timeout or error, returns an invalid connection.
  if (::poll(&ready, 1, 2000) != 1) return PeerConnection();
  return tryAccept();
}

PeerConnection PeerListener::tryAccept() {
  // A failed accept gives -1, which makes the returned connection invalid.
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  return PeerConnection(fd);
}

unsigned short unusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The socket is closed before returning, so the port is free but not reserved.
  return ntohs(address.sin_port);
}

bool pumpUntil(platform::MessageLoop& loop, const std::function<bool()>& done, int timeoutMs,
               const std::function<void()>& sideWork) {
  const auto deadline = platform::Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Each round processes messages, runs sideWork, then checks done(), so a condition met in the
    // first round returns without waiting.
    loop.processMessages();
    if (sideWork) sideWork();
    if (done()) return true;
    if (platform::Clock::now() >= deadline) return false;
    // With sideWork the loop wakes every 2 ms so it runs often, otherwise every 50 ms. The wait
    // never goes past the deadline.
    const auto slice = platform::Clock::now() + std::chrono::milliseconds(sideWork ? 2 : 50);
    loop.waitForWork(std::min(slice, deadline));
  }
}

void pumpFor(platform::MessageLoop& loop, int milliseconds) {
  // The condition never holds, so this always runs the full time.
  pumpUntil(
      loop, [] { return false; }, milliseconds);
}

}  // namespace wendrel::net::testing
